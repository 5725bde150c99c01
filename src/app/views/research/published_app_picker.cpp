// Search, rows and closing of the published-app picker.
#include "views/research/published_app_picker.h"

#include "l10n/app_localizations_context.h"
#include "state/portfolio/portfolio_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"
#include "views/research/research_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace qv {

namespace {

// A tracked entry of the portfolio: name, store app id and a chevron; a press chooses it.
class TrackedAppRow final : public QvPressableWidget {
 public:
  // The row starts out pressable; rebuildRows calls setBusy straight after building it, so a row
  // created during an operation does not stay pressable.
  TrackedAppRow(const PortfolioItemBo& item, std::function<void()> onPressed, QWidget* parent)
      : QvPressableWidget(QAccessible::Button, parent), m_onPressed(std::move(onPressed)) {
    setObjectName(QStringLiteral("pickerTrackedRow"));
    setAccessibleName(item.name);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(createQvTextLabel(tokens::labelLarge, item.name, this));
    texts->addWidget(createQvTextLabel(tokens::bodySmall, item.storeAppId.value_or(QString()), this));
    auto* row = new QHBoxLayout(this);
    // The right margin of 36 keeps the texts clear of the chevron, which is no child widget:
    // paintEvent draws it by hand from width() - 30 to width() - 12.
    row->setContentsMargins(12, 8, 36, 8);
    row->addLayout(texts, 1);
    setPressable(true);
  }

  void setBusy(bool busy) { setPressable(!busy); }

 protected:
  bool canPress() const override { return isEnabled(); }
  void press() override {
    // A copy: choosing closes the dialog, which deletes this row.
    if (const auto onPressed = m_onPressed) onPressed();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus gets the same fill as the pointer, so the row that a key press would choose
    // can be seen.
    if (isHovered() || hasFocus()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(tokens::hoverFill);
      painter.drawRoundedRect(QRectF(rect()), tokens::radiusMedium, tokens::radiusMedium);
    }
    // Dividing by 2.0 keeps the half pixel when centring: a row 51 high puts the 18 high icon at
    // 16.5.
    paintQvIcon(painter, QvIcon::chevronRight, QRectF(width() - 30, (height() - 18) / 2.0, 18, 18),
                tokens::secondaryText);
  }

 private:
  std::function<void()> m_onPressed;
};

// A store app found by the search, with the button that tracks it and uses it.
QWidget* searchResultRow(const AppSearchResultBo& result, bool busy, std::function<void()> onAdd, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("pickerResultRow"));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(createQvTextLabel(tokens::labelLarge, result.title, row));
  // The second line falls back from the developer to the store app id, and stays empty when the
  // result has neither.
  texts->addWidget(
      createQvTextLabel(tokens::bodySmall, result.developerName.value_or(result.storeAppId.value_or(QString())), row));
  // `busy` only sets how the button starts. While the rows stay in place, rebuildRows finds it
  // again among the list's children and updates its enabled flag.
  auto* add = new QvButton({.label = QStringLiteral("Añadir y usar"),
                            .tone = QvButtonTone::primary,
                            .size = QvButtonSize::medium,
                            .variant = QvButtonVariant::text,
                            .enabled = !busy,
                            .onPressed = std::move(onAdd)},
                           row);
  add->setObjectName(QStringLiteral("pickerAddButton"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 8, 12, 8);
  layout->addLayout(texts, 1);
  layout->addWidget(add);
  return row;
}

}  // namespace

// A running search does not count as busy, so the user can go on typing and press rows while
// results load. The picker's controls, addTracked and the dismissal of the dialog all depend on
// this one answer.
bool portfolioBusy(const PortfolioCubit& cubit) {
  return cubit.state().operationStatus == PortfolioOperationStatus::loading || cubit.state().refreshing;
}

// The cubit is looked up from `parent` during construction, so it has to be provided there before
// the picker is created. It is kept as a QPointer because the picker does not own it.
PublishedAppPicker::PublishedAppPicker(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(&read<PortfolioCubit>(parent)) {
  setObjectName(QStringLiteral("publishedAppPicker"));
  // With a fixed height, the error line and the progress bar take their space from the scroll
  // area, the only stretching item of the column, and the dialog keeps its size.
  setFixedHeight(kHeight);
  QLabel* title = createQvTextLabel(tokens::headlineMedium, QStringLiteral("Elegir app publicada"), this);
  QLabel* market = createQvTextLabel(
      tokens::bodySmall, QStringLiteral("Mercado: ") + m_params.storefront.toUpper() + QStringLiteral(" · iOS"), this);
  market->setObjectName(QStringLiteral("pickerMarket"));
  m_query = new QLineEdit(m_params.initialQuery.value_or(QString()), this);
  m_query->setObjectName(QStringLiteral("pickerQuery"));
  m_query->setPlaceholderText(QStringLiteral("Nombre, desarrollador, URL o Apple ID"));
  m_query->setAccessibleName(QStringLiteral("Nombre, desarrollador, URL o Apple ID"));
  m_query->setMinimumHeight(36);
  QLabel* hint = createQvTextLabel(tokens::bodySmall,
                            QStringLiteral("Selecciona una app de tu portfolio o busca otra. «Añadir y usar» la "
                                           "incorporará a tu portfolio."),
                            this);
  hint->setWordWrap(true);
  m_error = createQvTextLabel(tokens::bodyMedium, tokens::danger, this);
  m_error->setObjectName(QStringLiteral("pickerError"));
  // Plain text stops QLabel from detecting markup in a message and rendering it as rich text.
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);
  m_progress = new QvProgressBar({}, this);
  m_list = new QWidget();
  m_list->setObjectName(QStringLiteral("pickerList"));
  m_rows = new QVBoxLayout(m_list);
  m_rows->setContentsMargins(0, 0, 0, 0);
  m_rows->setSpacing(2);
  // This stretch keeps the rows at the top. It has to remain the last item of the layout:
  // rebuildRows inserts before it and clears down to a count of one.
  m_rows->addStretch(1);
  auto* scroll = new ResearchScrollArea(m_list, this);
  m_cancel = new QvButton({.label = QStringLiteral("Cancelar"),
                           .tone = QvButtonTone::ghost,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed = [this] { close(std::nullopt); }},
                          this);
  m_cancel->setObjectName(QStringLiteral("pickerCancel"));

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  actions->addWidget(m_cancel);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(title);
  column->addWidget(market);
  column->addWidget(m_query);
  column->addWidget(hint);
  column->addWidget(m_error);
  column->addWidget(m_progress);
  column->addWidget(scroll, 1);
  column->addLayout(actions);

  // Rendering at once matters even if the cubit emits nothing: the text decides whether the list
  // shows tracked apps or search results.
  connect(m_query, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (m_cubit) m_cubit->searchApps(text, m_params.storefront);
    render();
  });
  // Return repeats the search for unchanged text, which textChanged cannot do. The mode of the
  // list stays the same, so no render is needed here.
  connect(m_query, &QLineEdit::returnPressed, this, [this] {
    if (m_cubit) m_cubit->searchApps(m_query->text(), m_params.storefront);
  });
  connect(m_cubit, &CubitBase::changed, this, [this] { render(); });
  // The initial query was set in the field's constructor, before textChanged was connected, so its
  // search has to be started by hand.
  if (!m_query->text().isEmpty()) m_cubit->searchApps(m_query->text(), m_params.storefront);
  render();
  m_query->setFocus(Qt::OtherFocusReason);
}

void PublishedAppPicker::render() {
  if (!m_cubit || m_cubit->isClosed()) return;
  const PortfolioState& state = m_cubit->state();
  const bool busy = portfolioBusy(*m_cubit);
  m_query->setEnabled(!busy);
  m_cancel->setEnabled(!busy);
  // This line shows only the state's general error. Failures of the search appear inside the list,
  // through searchFailureText.
  m_error->setVisible(state.error.has_value());
  m_error->setText(state.error ? state.error->message() : QString());
  // The bar also runs during a search, while the field and the cancel button are disabled only
  // when the portfolio is busy.
  m_progress->setVisible(busy || state.searchStatus == PortfolioSearchStatus::loading);
  rebuildRows(busy);
}

void PublishedAppPicker::rebuildRows(bool busy) {
  const PortfolioState& state = m_cubit->state();
  // A query of spaces alone counts as no query, so the tracked apps stay listed.
  const bool searching = !m_query->text().trimmed().isEmpty();
  // Rows are rebuilt only when what they show changed: a press on one of them emits states while
  // its handler still runs.
  QStringList keyParts{searching ? QStringLiteral("search") : QStringLiteral("tracked")};
  const std::optional<QString> failure = searching ? searchFailureText(state) : std::nullopt;
  if (searching) {
    // The flag separates a search that found nothing ("1") from one still loading with no results
    // ("0"). Without it both would give the same key and the text for no results would not appear.
    keyParts << QString::number(int(state.searchStatus == PortfolioSearchStatus::empty)) << failure.value_or(QString());
    for (const auto& result : state.searchResults)
      keyParts << result.searchKey() << result.title << result.developerName.value_or(QString());
  } else {
    // These are the values a tracked row shows, plus its identity. Anything new that the row
    // displays has to join the key, or a change to it leaves the old row standing.
    for (const auto& item : state.overview.items)
      if (item.type == PortfolioItemType::tracked) keyParts << item.uuid << item.name << item.storeAppId.value_or(QString());
  }
  // The separator, a control character, keeps neighbouring parts apart: "ab", "c" and "a", "bc"
  // would otherwise give the same key.
  const QString key = keyParts.join(QChar(0x1F));
  // The key starts with "search" or "tracked", so it never equals the initial empty m_rowsKey and
  // the first call builds the rows. With an equal key only the enabled states are refreshed.
  if (key == m_rowsKey) {
    for (auto* row : m_list->findChildren<TrackedAppRow*>()) row->setBusy(busy);
    for (auto* button : m_list->findChildren<QvButton*>()) {
      QvButton::Params params = button->params();
      // The retry button has a second condition besides busy; without the check on its name, this
      // loop would enable it for a refused text.
      params.enabled = !busy && (button->objectName() != QLatin1String("pickerRetry") || retryable(state));
      button->setParams(std::move(params));
    }
    return;
  }
  // Stored before building, because the search branches below return early and must leave the key
  // up to date too.
  m_rowsKey = key;
  // Stops at one item, the trailing stretch.
  while (m_rows->count() > 1) {
    QLayoutItem* item = m_rows->takeAt(0);
    if (QWidget* widget = item->widget()) {
      // Deletion waits for the event loop because a handler of this very row may still be running.
      // Hiding it now keeps the old row from showing beside the new ones until then.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands the layout item to the caller, and deleting it does not delete the widget it
    // held.
    delete item;
  }
  // Counts the inserted rows and is also the next position, so rows keep the order of the state
  // and stay ahead of the stretch. Zero at the end means that no tracked app exists.
  int at = 0;
  const auto insert = [&](QWidget* widget) { m_rows->insertWidget(at++, widget); };
  if (searching) {
    // A failure takes the place of the results, even if the state still holds some from before.
    if (failure) {
      insert(searchFailure(*failure, retryable(state), busy));
      return;
    }
    if (state.searchStatus == PortfolioSearchStatus::empty) {
      QLabel* empty =
          createQvTextLabel(tokens::bodyMedium, QStringLiteral("No se encontraron aplicaciones. Prueba otro término."), m_list);
      empty->setObjectName(QStringLiteral("pickerEmpty"));
      insert(empty);
    }
    // The handler keeps its own copy of the result, since the list in the state may be replaced
    // before the button is pressed.
    for (const auto& result : state.searchResults)
      insert(searchResultRow(result, busy, [this, result] { addTracked(result); }, m_list));
    return;
  }
  for (const auto& item : state.overview.items) {
    if (item.type != PortfolioItemType::tracked) continue;
    // A tracked app is already a portfolio entry, so choosing it closes the dialog directly with a
    // copy of the item, without any call to the backend.
    auto* row = new TrackedAppRow(item, [this, item] { close(item); }, m_list);
    row->setBusy(busy);
    insert(row);
  }
  if (at == 0) {
    QLabel* start = createQvTextLabel(tokens::bodyMedium, QStringLiteral("Busca una app para comenzar."), m_list);
    start->setObjectName(QStringLiteral("pickerEmpty"));
    insert(start);
  }
}

// The order decides the text: a refused query speaks only when there is no refresh error, then the
// refresh error comes before the local one, and a failed status without either gets the general
// sentence.
std::optional<QString> PublishedAppPicker::searchFailureText(const PortfolioState& state) const {
  if (state.searchStatus != PortfolioSearchStatus::error) return std::nullopt;
  // A query refused before anything was sent says what a valid one is: the text is the holder's
  // own. Failures of the calls say what went wrong in the user's language.
  if (!state.refreshSearchError && state.localSearchError && state.localSearchError->code() == AppErrorCode::validation)
    return state.localSearchError->message();
  if (state.refreshSearchError) return localizedError(this, *state.refreshSearchError);
  if (state.localSearchError) return localizedError(this, *state.localSearchError);
  return QStringLiteral("No hemos podido completar la búsqueda.");
}

bool PublishedAppPicker::retryable(const PortfolioState& state) {
  // A refused text is not retried: it has to change first.
  return !(state.localSearchError && state.localSearchError->code() == AppErrorCode::validation);
}

QWidget* PublishedAppPicker::searchFailure(const QString& text, bool retryable, bool busy) {
  auto* box = new QWidget(m_list);
  box->setObjectName(QStringLiteral("pickerSearchFailure"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(8);
  QLabel* message = createQvTextLabel(tokens::bodyMedium, tokens::danger, box);
  message->setObjectName(QStringLiteral("pickerSearchError"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setText(text);
  // The handler captures a guarded pointer to the cubit and not the picker, so it does nothing
  // once the cubit has gone.
  const QPointer<PortfolioCubit> cubit = m_cubit;
  auto* retry = new QvButton({.label = QStringLiteral("Reintentar"),
                              .tone = QvButtonTone::secondary,
                              .size = QvButtonSize::small,
                              .variant = QvButtonVariant::text,
                              .enabled = retryable && !busy,
                              .onPressed =
                                  [cubit] {
                                    // Nothing waits for this task; what it changes in the cubit's
                                    // state reaches the list through render.
                                    if (cubit) detach(cubit->retrySearchRefresh());
                                  }},
                             box);
  retry->setObjectName(QStringLiteral("pickerRetry"));
  column->addWidget(message);
  column->addWidget(retry, 0, Qt::AlignLeft);
  return box;
}

void PublishedAppPicker::addTracked(AppSearchResultBo result) {
  // A press that arrives while an operation or refresh runs is dropped, not queued.
  if (!m_cubit || portfolioBusy(*m_cubit)) return;
  // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
  // coroutine's frame, while captures would die with the temporary lambda at the end of this
  // statement, before the answer arrives.
  detach([](QPointer<PublishedAppPicker> self, QPointer<PortfolioCubit> cubit,
            AppSearchResultBo result) -> Task<void> {
    const std::optional<PortfolioItemBo> item = co_await cubit->addTrackedApp(std::move(result));
    // The dialog may have gone while the backend answered; then the answer is only dropped.
    if (item && self) self->close(item);
  }(QPointer<PublishedAppPicker>(this), m_cubit, std::move(result)));
}

// Cancelling, choosing a tracked app and adding a new one all end here; an empty `item` means
// cancelled.
void PublishedAppPicker::close(std::optional<PortfolioItemBo> item) {
  // A copy: the answer closes the dialog and deletes this view.
  if (const auto onClose = m_params.onClose) onClose(std::move(item));
}

namespace {

// Shared by the dialog's close handler and the waiting coroutine, so the choice outlives the
// picker. `item` stays empty unless the handler stores one, which makes a plain dismissal read as
// a cancel.
struct PickerAnswer {
  std::optional<PortfolioItemBo> item;
  QPointer<QvModalPresenter> presenter;
};

// Kept out of the coroutine: GCC 12 mishandles braced initialisers inside coroutine bodies.
QvModalPresenter* presentPicker(QWidget* context, PortfolioCubit* cubit, const QString& storefront,
                                const std::optional<QString>& initialQuery,
                                const std::shared_ptr<PickerAnswer>& answer) {
  // The dialog lives in the overlay layer, outside the opener's tree: it gets the holder here.
  auto* scope = new QWidget();
  // Has to come before the picker is built on `scope`, because the picker's constructor reads the
  // cubit from its parent.
  provideBorrowed<PortfolioCubit>(scope, cubit);
  auto* layout = new QVBoxLayout(scope);
  layout->setContentsMargins(0, 0, 0, 0);
  const QPointer<PortfolioCubit> guard(cubit);
  auto* picker = new PublishedAppPicker({.storefront = storefront,
                                         .initialQuery = initialQuery,
                                         .onClose =
                                             [answer](std::optional<PortfolioItemBo> item) {
                                               // The item is stored before the modal closes:
                                               // closing ends the wait in showPublishedAppPicker,
                                               // which then reads it.
                                               answer->item = std::move(item);
                                               if (QvModalPresenter* presenter = answer->presenter)
                                                 presenter->closeModal();
                                             }},
                                        scope);
  layout->addWidget(picker);
  // The presenter can be recorded only now, since it needs the finished content, and the close
  // handler finds it through `answer`. Dismissal is refused while the portfolio is busy, but
  // allowed once the cubit is gone or closed, so the dialog cannot get stuck.
  answer->presenter = QvModalPresenter::present(
      context, {.content = scope,
                .width = PublishedAppPicker::kWidth + 40,
                .canDismiss = [guard] { return !guard || guard->isClosed() || !portfolioBusy(*guard); }});
  // The constructor asked for focus before the picker was placed in the presenter, so it is
  // requested again here.
  picker->queryField()->setFocus(Qt::OtherFocusReason);
  return answer->presenter;
}

}  // namespace

Task<std::optional<PortfolioItemBo>> showPublishedAppPicker(QWidget* context, QString storefront,
                                                            std::optional<QString> initialQuery) {
  QPointer<PortfolioCubit> cubit(&read<PortfolioCubit>(context));
  // The search is opened before the picker exists, because the picker's constructor may already
  // start searching for the initial query.
  cubit->openSearch();
  auto answer = std::make_shared<PickerAnswer>();
  QvModalPresenter* presenter = presentPicker(context, cubit, storefront, initialQuery, answer);
  co_await presenter->waitClosed();
  // The cubit may have been destroyed or closed while the dialog was open, hence both checks after
  // the wait.
  if (cubit && !cubit->isClosed()) cubit->closeSearch();
  co_return answer->item;
}

}  // namespace qv
