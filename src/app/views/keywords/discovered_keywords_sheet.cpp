// Layout and rendering of the discovered-keywords sheet, and the button that opens it.
#include "views/keywords/discovered_keywords_sheet.h"

#include "core/utc_time.h"
#include "state/auth/global_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/discovered_keywords_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/difficulty_progress.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_bottom_sheet.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_layout_items.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/experience/guarded_action.h"
#include "views/navigation/view_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

using DiscoveredStatus = DiscoveredKeywordsStatus;

constexpr QColor kDiscoveredErrorColor{0xC9, 0x36, 0x36};
// Used for a missing popularity as well as a missing difficulty, so an absent value is never shown
// as a zero.
const QString kDiscoveredNotCalculated = QStringLiteral("Aún no calculada");
// Column widths of the table: keyword, rank, popularity, difficulty, actions.
constexpr int kDiscoveredColumnWidths[] = {DiscoveredKeywordsSheet::kKeywordWidth, 80, 140,
                                           DiscoveredKeywordsSheet::kDifficultyWidth, 170};
// The table width, the header and the rows all use this gap; the columns line up only while the
// three share it.
constexpr int kDiscoveredColumnGap = 16;

// Sums the columns with one gap each and starts from 16, the 8 px margins on both sides of a row:
// 16 + (240 + 80 + 140 + 125 + 170) + 5 × 16 = 851. A changed row margin has to be changed here
// too.
int discoveredTableWidth() {
  int width = 16;
  for (const int column : kDiscoveredColumnWidths) width += column + kDiscoveredColumnGap;
  return width;
}

// A numeric cell: right-aligned in its column.
QLabel* discoveredNumberCell(const QString& text, int column, QWidget* parent) {
  // `column` indexes the width table without a check, so it has to lie between 0 and 4; the rows
  // pass 1 for the rank and 2 for the popularity.
  QLabel* label = createQvTextLabel(tokens::bodyMedium, text, parent);
  label->setFixedWidth(kDiscoveredColumnWidths[column]);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// The holder of `T` above `from` when it was already made; never makes a lazy one.
template <typename T>
T* discoveredCreatedHolder(const QWidget* from) {
  // Climbs from `from` itself through its parents. The nearest scope that provides `T` decides:
  // the walk ends there, with whatever `findCreated` gives for it, and outer scopes are not asked.
  for (const QWidget* widget = from; widget; widget = widget->parentWidget()) {
    if (ViewScope* scope = ViewScope::existing(widget); scope && scope->provides(typeid(T)))
      return static_cast<T*>(scope->findCreated(typeid(T)));
  }
  return nullptr;
}

}  // namespace

// --- the sheet ---

DiscoveredKeywordsSheet::DiscoveredKeywordsSheet(std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_onClose(std::move(onClose)), m_cubit(&read<DiscoveredKeywordsCubit>(parent)) {
  // The holder is read from `parent` in the initialiser list, so it has to be provided on the
  // parent or above it before the sheet is built.
  setObjectName(QStringLiteral("discovered-keywords-sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  QLabel* note = createQvTextLabel(
      tokens::bodySmall,
      QStringLiteral("Orden fijo: mejor posición primero y, a igualdad de posición, mayor popularidad."), this);
  note->setWordWrap(true);
  column->addWidget(note);
  m_count = createQvTextLabel(tokens::bodyMedium, this);
  m_count->setObjectName(QStringLiteral("discovered-keywords-count"));
  column->addWidget(m_count);
  // The count and error lines start without text; `render()` fills and shows them according to the
  // state.
  m_error = createQvTextLabel(tokens::bodyMedium, kDiscoveredErrorColor, this);
  m_error->setObjectName(QStringLiteral("discovered-keywords-error"));
  m_error->setWordWrap(true);
  column->addWidget(m_error);

  // A stack of four pages, of which one is shown: loading, retry, empty text and table. `render()`
  // picks the page from the status.
  auto* main = new QWidget(this);
  m_main = new QStackedLayout(main);
  m_loading = new QWidget(main);
  m_loading->setObjectName(QStringLiteral("discovered-keywords-loading"));
  auto* loadingLayout = new QVBoxLayout(m_loading);
  loadingLayout->addWidget(new QvActivityIndicator(32, 2, m_loading), 0, Qt::AlignCenter);
  m_main->addWidget(m_loading);

  // The button callbacks hold this guarded pointer instead of `this`, because the footer buttons
  // are handed to another widget and a press must do nothing once the sheet is gone.
  const QPointer<DiscoveredKeywordsSheet> self(this);
  m_retryRoom = new QWidget(main);
  auto* retryLayout = new QVBoxLayout(m_retryRoom);
  m_retry = new QvButton({.label = QStringLiteral("Reintentar"),
                          .tone = QvButtonTone::primary,
                          .size = QvButtonSize::medium,
                          .variant = QvButtonVariant::text,
                          .onPressed =
                              [self] {
                                // The load is detached, so the press returns at once; its outcome
                                // comes back through the holder's `changed` signal and a new
                                // render.
                                if (self && self->m_cubit) detach(self->m_cubit->load());
                              }},
                         m_retryRoom);
  m_retry->setObjectName(QStringLiteral("discovered-keywords-retry"));
  retryLayout->addWidget(m_retry, 0, Qt::AlignCenter);
  m_main->addWidget(m_retryRoom);

  m_empty = createQvTextLabel(tokens::bodyMedium, QStringLiteral("No hay keywords descubiertas para este mercado."), main);
  m_empty->setObjectName(QStringLiteral("discovered-keywords-empty"));
  m_empty->setAlignment(Qt::AlignCenter);
  m_main->addWidget(m_empty);

  // The table scrolls both ways once it is larger than the body.
  auto* scroll = new QScrollArea(main);
  scroll->setObjectName(QStringLiteral("discovered-keywords-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 6) + qvThinScrollBarStyle(Qt::Horizontal, 6));
  // Made without a parent because `setWidget` below hands it to the scroll area, which then owns
  // it.
  m_tableRoom = new QWidget();
  m_tableLayout = new QVBoxLayout(m_tableRoom);
  m_tableLayout->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(m_tableRoom);
  // Has to follow `setWidget`, which turns the widget's own background fill on; set earlier, it
  // would be undone and the fill would cover the sheet's background.
  m_tableRoom->setAutoFillBackground(false);
  m_tableScroll = scroll;
  m_main->addWidget(scroll);
  column->addWidget(main, 1);

  // The footer's actions, handed to the bottom sheet.
  m_pager = new QWidget();
  // The pager has no parent until the bottom sheet takes it over through `takeActions()`.
  m_pager->setObjectName(QStringLiteral("discovered-keywords-pager"));
  auto* pagerLayout = new QHBoxLayout(m_pager);
  pagerLayout->setContentsMargins(0, 0, 0, 0);
  pagerLayout->setSpacing(12);
  // Made without a press handler, as is "Siguiente": the handler depends on the page on screen, so
  // each render sets a new one.
  m_previous = new QvButton({.label = QStringLiteral("Anterior"),
                             .tone = QvButtonTone::ghost,
                             .size = QvButtonSize::medium,
                             .variant = QvButtonVariant::text},
                            m_pager);
  m_previous->setObjectName(QStringLiteral("discovered-keywords-previous"));
  m_pageLabel = createQvTextLabel(tokens::bodyMedium, m_pager);
  m_pageLabel->setObjectName(QStringLiteral("discovered-keywords-page"));
  m_pageLabel->setMinimumWidth(110);
  m_pageLabel->setAlignment(Qt::AlignCenter);
  m_next = new QvButton({.label = QStringLiteral("Siguiente"),
                         .tone = QvButtonTone::ghost,
                         .size = QvButtonSize::medium,
                         .variant = QvButtonVariant::text},
                        m_pager);
  m_next->setObjectName(QStringLiteral("discovered-keywords-next"));
  pagerLayout->addWidget(m_previous);
  pagerLayout->addWidget(m_pageLabel);
  pagerLayout->addWidget(m_next);
  m_close = new QvButton({.label = QStringLiteral("Cerrar"),
                          .tone = QvButtonTone::primary,
                          .size = QvButtonSize::medium,
                          .variant = QvButtonVariant::text,
                          .onPressed =
                              [self] {
                                // The callback is copied before the call. Closing may destroy the
                                // sheet and with it `m_onClose`, and the copy keeps the running
                                // function alive.
                                if (!self) return;
                                if (const auto close = self->m_onClose) close();
                              }});
  m_close->setObjectName(QStringLiteral("discovered-keywords-close"));

  // Connected before the first render; from here on each change is drawn through the queue, while
  // the state of this moment is drawn directly below.
  if (m_cubit) connect(m_cubit, &CubitBase::changed, this, &DiscoveredKeywordsSheet::queueRender);
  render();
}

// The caller becomes responsible for both widgets, which have no parent yet. The sheet keeps its
// plain pointers to them and updates them in each render, so they must stay alive as long as the
// sheet can render.
std::vector<QWidget*> DiscoveredKeywordsSheet::takeActions() { return {m_pager, m_close}; }

// The width is that of the whole table, 851, so the sheet asks for room to show it without
// sideways scrolling. The height is the current one, since `followWindow` fixes it and the content
// has no say.
QSize DiscoveredKeywordsSheet::sizeHint() const { return {discoveredTableWidth(), height()}; }

// The filter leaves the former window before the new one is stored, so the sheet reacts to one
// window at a time. A null window ends the following and keeps the last height.
void DiscoveredKeywordsSheet::followWindow(QWidget* window) {
  if (m_window) m_window->removeEventFilter(this);
  m_window = window;
  if (!window) return;
  window->installEventFilter(this);
  // Truncated to whole pixels: a window 770 high gives 500.5 and so a body of 500.
  setFixedHeight(int(window->height() * kBodyHeightFraction));
}

// Qt delivers a resize event after the geometry has changed, so the window's height read here is
// already the new one. The event is passed on, not consumed, and the window still handles it.
bool DiscoveredKeywordsSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::Resize)
    setFixedHeight(int(m_window->height() * kBodyHeightFraction));
  return QWidget::eventFilter(watched, event);
}

int DiscoveredKeywordsSheet::pageCount(int count) {
  // Integer division rounded up by adding the page size less one. With 30 to a page, 60 keywords
  // give 89 / 30 = 2 and 61 give 90 / 30 = 3; none gives 0, which the next line raises to 1.
  const int pages = (count + DiscoveredKeywordsCubit::kPageSize - 1) / DiscoveredKeywordsCubit::kPageSize;
  return std::max(1, pages);
}

QString DiscoveredKeywordsSheet::countLine(const DiscoveredKeywordsState& state) {
  // Without a page there is neither a count nor a date; the label is hidden in that case too.
  if (!state.page) return QString();
  // `left(10)` keeps the first ten characters of the timestamp text, which is the day without the
  // time.
  return QString::number(state.page->count) + QStringLiteral(" keywords · Datos al ") +
         utcTimestampText(state.page->dataAsOf).left(10) + QStringLiteral(" UTC");
}

QList<QvButton*> DiscoveredKeywordsSheet::rowButtons() const {
  QList<QvButton*> buttons;
  // Searched in the widget tree on each call, because every render builds new buttons. The
  // pointers returned are good only until the next render.
  for (QvButton* button : m_tableRoom->findChildren<QvButton*>(QStringLiteral("discovered-keywords-track")))
    if (!button->isHidden()) buttons << button;
  return buttons;
}

void DiscoveredKeywordsSheet::queueRender() {
  // Several changes before the next turn lead to one render, which reads the state as it is by
  // then.
  if (m_renderQueued) return;
  m_renderQueued = true;
  // Queued rather than direct: a press on a row button can change the state, and a direct render
  // would retire that button while its handler is still running. Qt drops the pending call if the
  // sheet is destroyed first.
  QMetaObject::invokeMethod(this, &DiscoveredKeywordsSheet::render, Qt::QueuedConnection);
}

// A render already queued is not taken back; it runs later and draws the state once more.
void DiscoveredKeywordsSheet::renderNow() { render(); }

void DiscoveredKeywordsSheet::render() {
  // Cleared first, so that a change arriving from here on can queue another render.
  m_renderQueued = false;
  if (!m_cubit) return;
  const DiscoveredKeywordsState& state = m_cubit->state();
  const bool tracking = state.trackingUuid.has_value();
  // A running load or tracking request turns paging and tracking off; closing is tied to tracking
  // alone further down.
  const bool busy = state.status == DiscoveredStatus::loading || tracking;

  m_count->setVisible(state.page.has_value());
  m_count->setText(countLine(state));
  m_error->setVisible(state.error.has_value());
  m_error->setText(state.error ? state.error->message() : QString());

  // The former table and its stretch go first, otherwise the new table would be added below the
  // old one.
  retireQvLayoutItems(m_tableLayout);
  // The order matters: loading and error win over a page that is still held, so a page change
  // shows the spinner instead of the old rows. A missing page and a page without items both end in
  // the empty text.
  if (state.status == DiscoveredStatus::loading) {
    m_main->setCurrentWidget(m_loading);
  } else if (state.status == DiscoveredStatus::error) {
    m_main->setCurrentWidget(m_retryRoom);
  } else if (state.page && !state.page->items.isEmpty()) {
    m_tableLayout->addWidget(buildTable(state));
    m_tableLayout->addStretch(1);
    m_main->setCurrentWidget(m_tableScroll);
  } else {
    m_main->setCurrentWidget(m_empty);
  }

  // The footer. Without a page the pager stays out of sight.
  m_pager->setVisible(state.page.has_value());
  // The page number and a guarded holder are captured by value. A press therefore moves from the
  // page that was drawn, and does nothing once the holder is gone.
  const QPointer<DiscoveredKeywordsCubit> cubit = m_cubit;
  const int page = state.page ? state.page->page : 1;
  const int count = state.page ? state.page->count : 0;
  // The parameters are read, changed and set back, so the label, tone and size given in the
  // constructor stay as they are.
  QvButton::Params previous = m_previous->params();
  previous.enabled = !busy && page > 1;
  previous.onPressed = [cubit, page] {
    if (cubit) detach(cubit->load(page - 1));
  };
  m_previous->setParams(previous);
  m_pageLabel->setText(QStringLiteral("Página ") + QString::number(page) + QStringLiteral(" de ") +
                       QString::number(pageCount(count)));
  QvButton::Params next = m_next->params();
  // There is a next page while the pages up to this one hold fewer than `count` keywords. With 61,
  // page 2 gives 60 < 61 and is on, page 3 gives 90 and is off. The cast makes the product 64-bit,
  // beyond the range of an overflow in `int`.
  next.enabled = !busy && static_cast<qint64>(page) * DiscoveredKeywordsCubit::kPageSize < count;
  next.onPressed = [cubit, page] {
    if (cubit) detach(cubit->load(page + 1));
  };
  m_next->setParams(next);
  QvButton::Params close = m_close->params();
  // Closing stays possible during a load but not during tracking, the same rule `canDismiss`
  // applies to the presenter.
  close.enabled = !tracking;
  m_close->setParams(close);
}

// Reads `state.page` without a check; `render()` calls it only with a page that has items.
QWidget* DiscoveredKeywordsSheet::buildTable(const DiscoveredKeywordsState& state) {
  auto* table = new QWidget(m_tableRoom);
  table->setObjectName(QStringLiteral("discovered-keywords-table"));
  // Keeps the columns at full width in a narrow body, where the scroll area then scrolls sideways.
  table->setMinimumWidth(discoveredTableWidth());
  auto* rows = new QVBoxLayout(table);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  auto* header = new QWidget(table);
  auto* headerLayout = new QHBoxLayout(header);
  // The same margins and spacing as in the rows below, which together with the fixed widths puts
  // each heading over its cells.
  headerLayout->setContentsMargins(8, 6, 8, 6);
  headerLayout->setSpacing(kDiscoveredColumnGap);
  const QString labels[] = {QStringLiteral("Keyword"), QStringLiteral("Rank"), QStringLiteral("Popularidad"),
                            QStringLiteral("Dificultad"), QStringLiteral("Acciones")};
  for (int column = 0; column < 5; ++column) {
    QLabel* label = createQvTextLabel(tokens::labelLarge, tokens::secondaryText, header);
    label->setText(labels[column]);
    label->setFixedWidth(kDiscoveredColumnWidths[column]);
    // Rank and popularity are right-aligned in the rows, so their headings are as well.
    if (column == 1 || column == 2) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerLayout->addWidget(label);
  }
  // The stretch takes the spare width of a wide body and keeps the columns together on the left;
  // each row ends in one too.
  headerLayout->addStretch(1);
  rows->addWidget(header);

  // One tracking request disables the button of each row, not only of its own.
  const bool busy = state.status == DiscoveredStatus::loading || state.trackingUuid.has_value();
  const QPointer<DiscoveredKeywordsCubit> cubit = m_cubit;
  for (const DiscoveredKeywordBo& keyword : state.page->items) {
    auto* row = new QWidget(table);
    row->setObjectName(QStringLiteral("discovered-keywords-row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(kDiscoveredColumnGap);

    QLabel* text = createQvTextLabel(tokens::bodyMedium, row);
    text->setObjectName(QStringLiteral("discovered-keywords-keyword"));
    text->setWordWrap(true);
    text->setFixedWidth(kKeywordWidth);
    // Wrapped text beyond two lines is clipped by this height. The elision below cuts the text at
    // two cell widths less two average characters: with 7 px characters that is 480 - 14 = 466 px,
    // which leaves some room for a first line that wraps early.
    text->setMaximumHeight(2 * text->fontMetrics().lineSpacing());
    // Two lines at most: the text is cut to what two lines of the cell hold.
    text->setText(text->fontMetrics().elidedText(keyword.keyword, Qt::ElideRight,
                                                 2 * kKeywordWidth - text->fontMetrics().averageCharWidth() * 2));
    text->setToolTip(qvPlainToolTip(keyword.keyword));
    layout->addWidget(text);
    layout->addWidget(discoveredNumberCell(QString::number(keyword.position), 1, row));
    layout->addWidget(discoveredNumberCell(
        keyword.popularity ? QString::number(*keyword.popularity) : kDiscoveredNotCalculated, 2, row));
    if (keyword.difficulty) {
      auto* difficulty = new DifficultyProgress(*keyword.difficulty, row);
      difficulty->setFixedWidth(kDifficultyWidth);
      layout->addWidget(difficulty);
    } else {
      QLabel* missing = createQvTextLabel(tokens::bodyMedium, kDiscoveredNotCalculated, row);
      missing->setFixedWidth(kDifficultyWidth);
      layout->addWidget(missing);
    }

    const bool tracked = state.isTracked(keyword);
    // A tracked keyword gets the check icon and a disabled button. The loading mark appears on the
    // row whose uuid equals `trackingUuid`; the other rows are just disabled meanwhile.
    auto* button = new QvButton({.label = tracked ? QStringLiteral("Ya rastreada") : QStringLiteral("Rastrear"),
                                 .tone = QvButtonTone::primary,
                                 .size = QvButtonSize::medium,
                                 .variant = QvButtonVariant::text,
                                 .icon = tracked ? QvIcon::check : QvIcon::add,
                                 .loading = state.trackingUuid == keyword.keywordUuid,
                                 .enabled = !tracked && !busy,
                                 .onPressed =
                                     [cubit, keyword] {
                                       // The keyword is held by value, since the items of the
                                       // state can be replaced before the press.
                                       if (cubit) detach(cubit->track(keyword));
                                     }},
                                row);
    button->setObjectName(QStringLiteral("discovered-keywords-track"));
    auto* actionCell = new QWidget(row);
    actionCell->setFixedWidth(kDiscoveredColumnWidths[4]);
    auto* actionLayout = new QHBoxLayout(actionCell);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->addWidget(button);
    actionLayout->addStretch(1);
    layout->addWidget(actionCell);
    layout->addStretch(1);
    rows->addWidget(row);
  }
  return table;
}

// --- the button ---

namespace {

// Kept out of the coroutine: GCC 12 mishandles braced initialisers inside coroutine bodies.
QvModalPresenter* presentDiscoveredKeywordsSheet(QWidget* anchor, DiscoveredKeywordsCubit* cubit) {
  // The sheet lives in the overlay layer, outside the opener's tree: it gets the holder here.
  auto* scope = new QWidget();
  // Has to come before the sheet is built, whose constructor reads the holder from `scope`. It is
  // only borrowed: the `shared_ptr` in `openSheet()` keeps it alive.
  provideBorrowed<DiscoveredKeywordsCubit>(scope, cubit);
  auto* layout = new QVBoxLayout(scope);
  layout->setContentsMargins(0, 0, 0, 0);
  // The close callback is needed before the presenter exists. Both share this box, which is filled
  // once `presentSheet` returns; until then, and after the presenter has gone, a press on "Cerrar"
  // does nothing.
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  auto* body = new DiscoveredKeywordsSheet(
      [presenter] {
        if (*presenter) (*presenter)->closeModal();
      },
      scope);
  layout->addWidget(body);
  // Sets the body's height from the opener's window before the bottom sheet is made around it.
  body->followWindow(anchor->window());
  auto* sheet = new QvBottomSheet({.title = QStringLiteral("Palabras clave descubiertas"),
                                   .child = scope,
                                   .actions = body->takeActions(),
                                   .width = DiscoveredKeywordsSheet::kWidth});
  sheet->setObjectName(QStringLiteral("discoveredKeywordsSheet"));
  // Dismissal is refused only while the holder is alive, open and tracking a keyword. A missing or
  // closed holder never keeps the sheet on screen.
  const QPointer<DiscoveredKeywordsCubit> guard(cubit);
  *presenter = QvModalPresenter::presentSheet(
      anchor, sheet,
      {.content = nullptr,
       .width = DiscoveredKeywordsSheet::kWidth,
       .canDismiss = [guard] { return !guard || guard->isClosed() || !guard->state().trackingUuid; }});
  // Keys typed while nothing inside has the focus still reach the sheet, and Escape rises from
  // there to the presenter.
  sheet->setFocusPolicy(Qt::StrongFocus);
  sheet->setFocus(Qt::OtherFocusReason);
  return *presenter;
}

}  // namespace

DiscoveredKeywordsButton::DiscoveredKeywordsButton(QString contextUuid, QWidget* parent)
    : QWidget(parent), m_contextUuid(std::move(contextUuid)) {
  setObjectName(QStringLiteral("discoveredKeywordsButton"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const QPointer<DiscoveredKeywordsButton> self(this);
  m_button = new QvIconButton({.icon = QvIcon::listBulleted,
                               .tooltip = QStringLiteral("Ver keywords descubiertas"),
                               .onPressed =
                                   [self] {
                                     if (self) detach(self->openSheet());
                                   }},
                              this);
  layout->addWidget(m_button);
}

// The flag stops a second `openSheet()` and the disabled button shows the same to the user; both
// change here so that they cannot differ.
void DiscoveredKeywordsButton::setOpening(bool opening) {
  m_opening = opening;
  m_button->setEnabled(!opening);
}

Task<void> DiscoveredKeywordsButton::openSheet() {
  // `openSheet()` is public and can be called without the button, so being disabled is not enough
  // to prevent a second sheet.
  if (m_opening) co_return;
  setOpening(true);
  // The button can be destroyed during each wait below, so `self` is checked after a wait before
  // any member is touched.
  const QPointer<DiscoveredKeywordsButton> self(this);
  // Copied because `setContextUuid` may change the member while the sheet is open; the refresh at
  // the end compares against the context that was opened.
  const QString contextUuid = m_contextUuid;

  bool allowed = false;
  // The callback sets `allowed` only if the guard lets the action through. Capturing it by
  // reference works because the local lives in this coroutine's frame, which waits for the guard
  // to finish.
  auto guard = runGuardedAction(QPointer<QObject>(this), lookup<ExperienceCubit>(this), PremiumFeature::addKeyword,
                                QStringLiteral("discovered_keywords"), [&allowed] { allowed = true; });
  co_await std::move(guard);
  if (!self) co_return;
  const GlobalCubit* global = lookup<GlobalCubit>(this);
  const DiscoveredKeywordsSource* source = lookup<DiscoveredKeywordsSource>(this);
  std::shared_ptr<DiscoveredKeywordsCubit> cubit;
  if (allowed && source) cubit = source->make(contextUuid, global ? global->state().ownerKey() : QStringLiteral("unknown"));
  // Reached when the action was not allowed, when no source is provided above, or when the source
  // made nothing. The button has to be enabled again before leaving.
  if (!cubit) {
    setOpening(false);
    co_return;
  }
  // Started without waiting, so the sheet appears at once and shows the progress of the load.
  detach(cubit->load());

  // A coroutine cannot wait inside a `catch` block, and the holder has to be closed in any case.
  // The exception is kept here and thrown again after the clean-up.
  std::exception_ptr failure;
  try {
    QvModalPresenter* presenter = presentDiscoveredKeywordsSheet(this, cubit.get());
    auto closed = presenter->waitClosed();
    co_await std::move(closed);
  } catch (...) {
    failure = std::current_exception();
  }
  // Read before the holder is closed. Closing comes next even if the button has gone, since this
  // function made the holder.
  const bool tracked = !cubit->state().trackedUuids.isEmpty();
  cubit->close();
  if (tracked && self) {
    // Only a keyword table that already exists is refreshed; one made for this purpose would have
    // nothing on screen to update.
    const QPointer<KeywordsCubit> keywords = discoveredCreatedHolder<KeywordsCubit>(this);
    // If the table has moved to another market context in the meantime, the tracked keywords are
    // not part of what it shows and the refresh is skipped.
    if (keywords && !keywords->isClosed() && keywords->state().contextUuid == contextUuid) {
      auto refreshing = keywords->refreshAfterAdding();
      co_await std::move(refreshing);
    }
  }
  // Checked again because the refresh was another wait. The button stays disabled until that
  // refresh is done.
  if (self) self->setOpening(false);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qv
