// Layout and rendering of the keyword discovery dialog, and its opener.
#include "views/keyword_dashboard/keyword_discovery_dialog.h"

#include "state/insights/market_insights_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/keyword_discovery_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_layout_items.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"
#include "views/experience/guarded_action.h"
#include "views/navigation/view_scope.h"
#include "views/research/published_app_picker.h"
#include "views/research/research_dialog_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace qv {

namespace {

using DiscoveryStatus = KeywordDiscoveryStatus;

constexpr QColor kDiscoveryNoticeColor{0x20, 0xA4, 0x64};
constexpr QColor kDiscoveryErrorColor{0xC9, 0x36, 0x36};
// Stands for a popularity or difficulty that has no value, so that a real 0 stays distinguishable
// from a missing figure.
const QString kDiscoveryMissing = QStringLiteral("N/D");
const QString kDiscoveryRangeHint = QStringLiteral("0–100");
// Column widths of the results: tick box, keyword, popularity, difficulty, evidence.
constexpr int kDiscoveryColumnWidths[] = {40, 330, 120, 120, 150};

// A captioned text field of the filter form with the range hint under it, hidden while valid.
QWidget* discoveryField(const QString& caption, QLineEdit** field, QLabel** hint, QWidget* parent) {
  // Hands back three widgets: the box as the result, and the line edit and its hint through
  // `field` and `hint`. Both out pointers must be valid, as they are written without a check. The
  // box owns the two, so the caller keeps plain pointers.
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(createQvTextLabel(tokens::labelMedium, caption, box));
  *field = new QLineEdit(box);
  (*field)->setAccessibleName(caption);
  (*field)->setFixedWidth(KeywordDiscoveryDialog::kFieldWidth);
  (*field)->setMinimumHeight(36);
  column->addWidget(*field);
  *hint = createQvTextLabel(tokens::bodySmall, kDiscoveryErrorColor, box);
  (*hint)->setText(kDiscoveryRangeHint);
  // The hint's room is kept while it is hidden, so the form does not move when it shows.
  QSizePolicy keep = (*hint)->sizePolicy();
  // Without this the layout would give the hint's line back on hiding, and the form and the
  // results below it would jump on each failed "Aplicar".
  keep.setRetainSizeWhenHidden(true);
  (*hint)->setSizePolicy(keep);
  (*hint)->setVisible(false);
  column->addWidget(*hint);
  return box;
}

// A control of the filter form under a caption, so the form's controls line up; an empty caption
// keeps the room of one.
QWidget* discoveryCaptioned(const QString& caption, QWidget* control, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // A blank string stands in for an empty caption so that the label still has the height of one
  // line. The "Aplicar" button uses this to line up with the captioned fields beside it.
  QLabel* label = createQvTextLabel(tokens::labelMedium, caption.isEmpty() ? QStringLiteral(" ") : caption, box);
  column->addWidget(label);
  control->setParent(box);
  column->addWidget(control);
  // The room of a field's range hint, so every control of the line stands at the same height.
  column->addSpacing(tokens::bodySmall.lineHeight + 4);
  return box;
}

// `column` indexes kDiscoveryColumnWidths and must be from 0 to 4. Header labels and row cells
// take their widths from the same table, which is what keeps the columns aligned although each row
// is a layout of its own.
QLabel* discoveryCell(const QString& text, int column, QWidget* parent) {
  QLabel* label = createQvTextLabel(tokens::bodyMedium, text, parent);
  label->setFixedWidth(kDiscoveryColumnWidths[column]);
  return label;
}

}  // namespace

// Builds the fixed widgets once and leaves their changing texts, enabled states and page handlers
// to render(). `parent` must already stand under a KeywordDiscoveryCubit, because read() looks it
// up from there during construction, before this widget is of use for the lookup.
KeywordDiscoveryDialog::KeywordDiscoveryDialog(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(&read<KeywordDiscoveryCubit>(parent)) {
  setObjectName(QStringLiteral("keyword-discovery-dialog"));
  setFixedWidth(kContentWidth);
  // The button and field handlers hold this weak pointer instead of `this`, so a handler that runs
  // after the dialog is gone does nothing.
  const QPointer<KeywordDiscoveryDialog> self(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(createQvTextLabel(tokens::headlineLarge, QStringLiteral("Descubrir keywords"), this));

  // The content area: everything between the title and the actions.
  auto* content = new QWidget(this);
  // The height is fixed so that the dialog keeps its size while notices, errors and rows come and
  // go. The results area has the stretch and absorbs the difference.
  content->setFixedHeight(kContentHeight);
  auto* body = new QVBoxLayout(content);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(10);
  m_source = createQvTextLabel(tokens::bodyMedium, content);
  m_source->setObjectName(QStringLiteral("keyword-discovery-source"));
  m_source->setWordWrap(true);
  body->addWidget(m_source);
  m_explanation = createQvTextLabel(tokens::bodySmall, content);
  m_explanation->setObjectName(QStringLiteral("keyword-discovery-explanation"));
  m_explanation->setWordWrap(true);
  body->addWidget(m_explanation);

  // The filter form, wrapping when narrow.
  auto* form = new QWidget(content);
  form->setObjectName(QStringLiteral("keyword-discovery-form"));
  auto* wrap = new QvWrapLayout(12, form);
  wrap->setContentsMargins(0, 0, 0, 0);
  wrap->addWidget(discoveryField(QStringLiteral("Popularidad mínima"), &m_popularity, &m_popularityHint, form));
  wrap->addWidget(discoveryField(QStringLiteral("Dificultad máxima"), &m_difficulty, &m_difficultyHint, form));
  m_popularity->setObjectName(QStringLiteral("keyword-discovery-popularity"));
  m_difficulty->setObjectName(QStringLiteral("keyword-discovery-difficulty"));
  // Editing a field takes back its hint until the next "Aplicar".
  connect(m_popularity, &QLineEdit::textEdited, this, [self] {
    if (self) self->m_popularityHint->setVisible(false);
  });
  connect(m_difficulty, &QLineEdit::textEdited, this, [self] {
    if (self) self->m_difficultyHint->setVisible(false);
  });
  // Choosing an order only records it in m_chosenOrdering and writes it back into the selector's
  // params. No request is made here: the order is sent with the two limits when apply() runs.
  m_ordering = new QvDropdownSelector<QString>(
      {.values = std::vector<QString>(kKeywordDiscoveryOrderings.begin(), kKeywordDiscoveryOrderings.end()),
       .value = m_chosenOrdering,
       .onChanged =
           [self](const QString& ordering) {
             if (!self) return;
             self->m_chosenOrdering = ordering;
             QvDropdownSelector<QString>::Params params = self->m_ordering->params();
             params.value = ordering;
             self->m_ordering->setParams(std::move(params));
           },
       .labelOf = &KeywordDiscoveryDialog::orderingLabel,
       .expand = true},
      form);
  m_ordering->setObjectName(QStringLiteral("keyword-discovery-ordering"));
  m_ordering->setAccessibleName(QStringLiteral("Orden"));
  m_ordering->setFixedWidth(kOrderingWidth);
  wrap->addWidget(discoveryCaptioned(QStringLiteral("Orden"), m_ordering, form));
  m_apply = new QvButton({.label = QStringLiteral("Aplicar"),
                          .tone = QvButtonTone::secondary,
                          .size = QvButtonSize::medium,
                          .variant = QvButtonVariant::text,
                          .onPressed =
                              [self] {
                                if (self) self->apply();
                              }},
                         form);
  m_apply->setObjectName(QStringLiteral("keyword-discovery-apply"));
  wrap->addWidget(discoveryCaptioned(QString(), m_apply, form));
  body->addWidget(form);

  // The progress bar, the notice and the error row are created here with no state. The render() at
  // the end of the constructor decides which of them are visible.
  m_progress = new QvProgressBar({}, content);
  m_progress->setObjectName(QStringLiteral("keyword-discovery-progress"));
  body->addWidget(m_progress);
  m_notice = createQvTextLabel(tokens::bodyMedium, kDiscoveryNoticeColor, content);
  m_notice->setObjectName(QStringLiteral("keyword-discovery-notice"));
  body->addWidget(m_notice);
  auto* errorRow = new QHBoxLayout();
  m_error = createQvTextLabel(tokens::bodyMedium, kDiscoveryErrorColor, content);
  m_error->setObjectName(QStringLiteral("keyword-discovery-error"));
  m_error->setWordWrap(true);
  errorRow->addWidget(m_error, 1);
  // It has no handler yet. render() supplies one on each pass, since the page to ask for again
  // depends on the state.
  m_retry = new QvButton({.label = QStringLiteral("Reintentar"),
                          .tone = QvButtonTone::secondary,
                          .size = QvButtonSize::small,
                          .variant = QvButtonVariant::text},
                         content);
  m_retry->setObjectName(QStringLiteral("keyword-discovery-retry"));
  errorRow->addWidget(m_retry);
  body->addLayout(errorRow);

  // The results scroll both ways.
  auto* scroll = new QScrollArea(content);
  scroll->setObjectName(QStringLiteral("keyword-discovery-results"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 6) + qvThinScrollBarStyle(Qt::Horizontal, 6));
  auto* results = new QWidget();
  m_results = new QVBoxLayout(results);
  m_results->setContentsMargins(0, 0, 0, 0);
  m_results->setSpacing(0);
  // setWidget turns on the widget's background filling, so switching it off has to come after this
  // call. Done the other way round, the results would paint their own background over the
  // dialog's.
  scroll->setWidget(results);
  results->setAutoFillBackground(false);
  // The stretch gives the results whatever height the form, messages and pager leave free within
  // the fixed content height.
  body->addWidget(scroll, 1);

  m_pager = new QWidget(content);
  auto* pager = new QHBoxLayout(m_pager);
  pager->setContentsMargins(0, 0, 0, 0);
  m_pageLine = createQvTextLabel(tokens::bodySmall, m_pager);
  m_pageLine->setObjectName(QStringLiteral("keyword-discovery-page"));
  pager->addWidget(m_pageLine, 1);
  m_previous = new QvIconButton({.icon = QvIcon::chevronLeft, .tooltip = QStringLiteral("Anterior")}, m_pager);
  m_previous->setObjectName(QStringLiteral("keyword-discovery-previous"));
  pager->addWidget(m_previous);
  m_next = new QvIconButton({.icon = QvIcon::chevronRight, .tooltip = QStringLiteral("Siguiente")}, m_pager);
  m_next->setObjectName(QStringLiteral("keyword-discovery-next"));
  pager->addWidget(m_next);
  body->addWidget(m_pager);
  column->addWidget(content);

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  // Closing goes through the onClose callback because the dialog does not know the modal that
  // holds it. The handler calls a copy of the callback, so the function stays alive even if
  // closing destroys the dialog and its params.
  m_close = new QvButton({.label = QStringLiteral("Cerrar"),
                          .tone = QvButtonTone::ghost,
                          .size = QvButtonSize::medium,
                          .variant = QvButtonVariant::text,
                          .onPressed =
                              [self] {
                                if (!self) return;
                                if (const auto close = self->m_params.onClose) close();
                              }},
                         this);
  m_close->setObjectName(QStringLiteral("keyword-discovery-close"));
  actions->addWidget(m_close);
  // Created without a label, since its text carries the number of selected keywords and is written
  // by render().
  m_add = new QvButton({.tone = QvButtonTone::primary,
                        .size = QvButtonSize::medium,
                        .variant = QvButtonVariant::text,
                        .onPressed =
                            [self] {
                              if (self) self->addSelected();
                            }},
                       this);
  m_add->setObjectName(QStringLiteral("keyword-discovery-add"));
  actions->addWidget(m_add);
  column->addLayout(actions);

  // State changes go through queueRender(), while the first drawing is made directly, so the
  // dialog does not appear with empty labels. The connection is tied to this widget and ends with
  // it.
  if (m_cubit) connect(m_cubit, &CubitBase::changed, this, &KeywordDiscoveryDialog::queueRender);
  render();
}

// Accepts an empty or blank field, which means no limit, or a whole number from 0 to 100. " 40 "
// passes because it is trimmed, while "12.5" fails in toInt and "101" fails the range.
bool KeywordDiscoveryDialog::validPopularity(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return true;
  bool ok = false;
  const int value = trimmed.toInt(&ok);
  return ok && value >= 0 && value <= 100;
}

bool KeywordDiscoveryDialog::validDifficulty(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return true;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  return ok && !std::isnan(value) && value >= 0.0 && value <= 100.0;
}

// The keys are the ordering values sent to the cubit, where a leading minus goes with the
// descending choice: "-popularity" is the highest first and "popularity" the lowest first. A key
// with no label here is shown as it stands, so a new ordering still gets a visible entry.
QString KeywordDiscoveryDialog::orderingLabel(const QString& ordering) {
  if (ordering == QStringLiteral("-frequency")) return QStringLiteral("Más evidencia");
  if (ordering == QStringLiteral("-popularity")) return QStringLiteral("Mayor popularidad");
  if (ordering == QStringLiteral("popularity")) return QStringLiteral("Menor popularidad");
  if (ordering == QStringLiteral("difficulty")) return QStringLiteral("Menor dificultad");
  if (ordering == QStringLiteral("keyword")) return QStringLiteral("Keyword A–Z");
  return ordering;
}

// Joins the count with where the evidence came from. A frequency of 12 with sources gives "12 ·
// Metadata", and without them "12 · SERP".
QString KeywordDiscoveryDialog::evidenceText(int frequency, bool hasSources) {
  return QString::number(frequency) + QStringLiteral(" · ") +
         (hasSources ? QStringLiteral("Metadata") : QStringLiteral("SERP"));
}

// Sends the form to the cubit once both fields are valid. It returns early while the cubit is
// busy, so the check holds even if a press gets through before render() has disabled the button.
void KeywordDiscoveryDialog::apply() {
  if (!m_cubit) return;
  const KeywordDiscoveryState& state = m_cubit->state();
  if (state.busy()) return;
  const bool popularityOk = validPopularity(m_popularity->text());
  const bool difficultyOk = validDifficulty(m_difficulty->text());
  // Both hints are set before the early return, so two wrong fields are marked together. With
  // popularity "120" and difficulty "35.5" only the first hint shows and nothing is sent.
  m_popularityHint->setVisible(!popularityOk);
  m_difficultyHint->setVisible(!difficultyOk);
  if (!popularityOk || !difficultyOk) return;
  // An empty field stays without a value instead of becoming 0, because 0 is itself a valid limit.
  // The conversions need no check of their own: the same trimmed texts have just passed
  // validation.
  std::optional<int> popularity;
  if (!m_popularity->text().trimmed().isEmpty()) popularity = m_popularity->text().trimmed().toInt();
  std::optional<double> difficulty;
  if (!m_difficulty->text().trimmed().isEmpty()) difficulty = m_difficulty->text().trimmed().toDouble();
  // Difficulty goes first and popularity second, the reverse of their order in the form.
  detach(m_cubit->filter(difficulty, popularity, m_chosenOrdering));
}

// Adds the selected suggestions after the premium check, then runs onAdded if the cubit reports
// success. The dialog or either cubit may go during a wait, so they are held weakly and tested
// again afterwards.
void KeywordDiscoveryDialog::addSelected() {
  if (!m_cubit) return;
  // The lambda captures nothing and receives its pointers as parameters. Parameters are copied
  // into the coroutine's frame, whereas captures would live in the temporary lambda, which is
  // destroyed at the end of this statement while the coroutine may still be waiting.
  detach([](QPointer<KeywordDiscoveryDialog> self, QPointer<KeywordDiscoveryCubit> cubit,
            QPointer<ExperienceCubit> experience) -> Task<void> {
    // Stays false unless the guard runs the action, so a refused or abandoned check ends the
    // coroutine below without adding.
    bool allowed = false;
    auto guard = runGuardedAction(QPointer<QObject>(self.data()), experience, PremiumFeature::addKeyword, QStringLiteral("discovery_add"),
                                  [&allowed] { allowed = true; });
    co_await std::move(guard);
    // Only while the dialog is still on screen.
    if (!allowed || !self || !self->isVisible() || !cubit) co_return;
    auto adding = cubit->addSelected();
    const bool added = co_await std::move(adding);
    if (!added || !self) co_return;
    // The callback is copied into the coroutine's frame, so it survives the dialog being destroyed
    // while the refresh it started is still running.
    if (const auto onAdded = self->m_params.onAdded) {
      auto after = onAdded();
      co_await std::move(after);
    }
  }(QPointer<KeywordDiscoveryDialog>(this), m_cubit, QPointer<ExperienceCubit>(lookup<ExperienceCubit>(this))));
}

// Looks the box up by name because the header is rebuilt on each render and no member points to
// it. Hidden matches are skipped, so a header that has been retired but not yet deleted is not
// returned. Null when the results show a message instead of rows.
QvCheckbox* KeywordDiscoveryDialog::headerCheckbox() const {
  const QWidget* results = m_results->parentWidget();
  for (QvCheckbox* box : results->findChildren<QvCheckbox*>(QStringLiteral("keyword-discovery-select-page")))
    if (!box->isHidden()) return box;
  return nullptr;
}

// The tick boxes of the suggestions on show, including the disabled ones of keywords already
// tracked. Hidden boxes are passed over for the same reason as in headerCheckbox().
QList<QvCheckbox*> KeywordDiscoveryDialog::rowCheckboxes() const {
  QList<QvCheckbox*> boxes;
  const QWidget* results = m_results->parentWidget();
  for (QvCheckbox* box : results->findChildren<QvCheckbox*>(QStringLiteral("keyword-discovery-select")))
    if (!box->isHidden()) boxes << box;
  return boxes;
}

// The centred line that replaces the table when the page is missing or empty; null while rows are
// shown.
QLabel* KeywordDiscoveryDialog::resultsMessage() const {
  const QWidget* results = m_results->parentWidget();
  for (QLabel* label : results->findChildren<QLabel*>(QStringLiteral("keyword-discovery-message")))
    if (!label->isHidden()) return label;
  return nullptr;
}

// Joins several state changes into one render on the next turn of the event loop. The delay also
// matters because render() replaces the rows: a tick box whose handler changed the state gets to
// finish that handler first. Qt drops the queued call if the dialog is destroyed before it runs.
void KeywordDiscoveryDialog::queueRender() {
  if (m_renderQueued) return;
  m_renderQueued = true;
  QMetaObject::invokeMethod(this, &KeywordDiscoveryDialog::render, Qt::QueuedConnection);
}

// Draws the current state without waiting for the event loop. A render already queued still runs
// afterwards and simply draws the state again.
void KeywordDiscoveryDialog::renderNow() { render(); }

void KeywordDiscoveryDialog::render() {
  // Cleared before drawing, so a change that arrives during the render queues another one instead
  // of being lost.
  m_renderQueued = false;
  if (!m_cubit) return;
  const KeywordDiscoveryState& state = m_cubit->state();
  const bool busy = state.busy();
  // The handlers set below hold the cubit weakly and do not touch the dialog, so they stay valid
  // if either of the two goes first.
  const QPointer<KeywordDiscoveryCubit> cubit = m_cubit;

  m_source->setText(QStringLiteral("Fuente: ") + state.sourceName + QStringLiteral(" → ") + m_params.appName +
                    QStringLiteral(" · ") + m_params.storefront.toUpper());
  // The text follows the kind of search: with a tracked keyword the suggestions are matches in
  // title and description, without one they are keywords seen in the source app's SERP.
  m_explanation->setText(state.trackedKeywordUuid
                             ? QStringLiteral("Coincidencias en título/descripción. No implican que la app esté "
                                              "posicionada para esos términos.")
                             : QStringLiteral("Keywords observadas en la SERP de la app fuente. Se usa un catálogo "
                                              "acotado, no todas las keywords de App Store."));
  m_popularity->setEnabled(!busy);
  m_difficulty->setEnabled(!busy);
  // Only the disabled flag changes. Starting from the selector's present params keeps the chosen
  // order and its handler.
  QvDropdownSelector<QString>::Params ordering = m_ordering->params();
  ordering.disabled = busy;
  m_ordering->setParams(std::move(ordering));
  QvButton::Params apply = m_apply->params();
  apply.enabled = !busy;
  m_apply->setParams(apply);

  m_progress->setVisible(busy);
  m_notice->setVisible(state.notice.has_value());
  m_notice->setText(state.notice.value_or(QString()));
  // The message follows the error and the retry button follows the status, so an error can be
  // shown without a retry while the status is something other than error.
  m_error->setVisible(state.error.has_value());
  m_error->setText(state.error ? state.error->message() : QString());
  // Retrying asks for the page the state still holds, or for the first one when there is none.
  // With page 3 in the state, the button loads page 3 again.
  const int retryPage = state.page ? state.page->page.page : 1;
  QvButton::Params retry = m_retry->params();
  retry.enabled = !busy;
  retry.onPressed = [cubit, retryPage] {
    if (cubit) detach(cubit->loadPage(retryPage));
  };
  m_retry->setParams(retry);
  m_retry->setVisible(state.status == DiscoveryStatus::error);

  renderResults(state);

  // Both conditions are needed: a page may remain in the state while its status is no longer
  // loaded, and the pager is then hidden.
  const bool loaded = state.status == DiscoveryStatus::loaded && state.page;
  m_pager->setVisible(loaded);
  if (loaded) {
    const PageBo<KeywordSuggestionBo>& page = state.page->page;
    m_pageLine->setText(QString::number(page.count) + QStringLiteral(" resultados · Página ") +
                        QString::number(page.page) + QStringLiteral(". Selección por página."));
    // The number is copied into the handlers, so each arrow moves relative to the page it was
    // drawn for. On page 1 "Anterior" is disabled, which keeps number - 1 from reaching 0;
    // "Siguiente" depends on hasNextPage().
    const int number = page.page;
    m_previous->setParams({.icon = QvIcon::chevronLeft,
                           .tooltip = QStringLiteral("Anterior"),
                           .onPressed =
                               [cubit, number] {
                                 if (cubit) detach(cubit->loadPage(number - 1));
                               },
                           .enabled = !busy && number > 1});
    m_next->setParams({.icon = QvIcon::chevronRight,
                       .tooltip = QStringLiteral("Siguiente"),
                       .onPressed =
                           [cubit, number] {
                             if (cubit) detach(cubit->loadPage(number + 1));
                           },
                       .enabled = !busy && page.hasNextPage()});
  }

  QvButton::Params close = m_close->params();
  // Closing is held back during a save only, not during a load. The modal's canDismiss applies the
  // same rule to the other ways of dismissing it.
  close.enabled = !state.saving;
  m_close->setParams(close);
  QvButton::Params add = m_add->params();
  add.label = QStringLiteral("Añadir seleccionadas (") + QString::number(state.selected.size()) + QStringLiteral(")");
  add.loading = state.saving;
  // Needs a loaded page, a selection and no work in progress. During a save the button shows its
  // loading look as well.
  add.enabled = !busy && !state.selected.isEmpty() && state.status == DiscoveryStatus::loaded;
  m_add->setParams(add);
}

// Rebuilds the results from the state on each call: either one message, or a header and a row for
// each suggestion. The tick boxes keep nothing of their own, as their values come from
// state.selected.
void KeywordDiscoveryDialog::renderResults(const KeywordDiscoveryState& state) {
  // The earlier rows are retired before new ones are added; otherwise each render would append
  // another table below the last.
  retireQvLayoutItems(m_results);
  QWidget* host = m_results->parentWidget();
  const bool busy = state.busy();
  // A missing page and a page without items look the same here, and `busy` tells a search in
  // progress from one that found nothing.
  if (!state.page || state.page->page.items.isEmpty()) {
    QLabel* message = createQvTextLabel(
        tokens::bodyMedium,
        busy ? QStringLiteral("Buscando keywords…")
             : QStringLiteral("No hay sugerencias con estos filtros y datos disponibles."),
        host);
    message->setObjectName(QStringLiteral("keyword-discovery-message"));
    message->setAlignment(Qt::AlignCenter);
    m_results->addWidget(message, 1);
    return;
  }

  const QPointer<KeywordDiscoveryCubit> cubit = m_cubit;
  const QList<KeywordSuggestionBo>& items = state.page->page.items;
  // Suggestions already tracked cannot be ticked, so they do not count towards a full page. The
  // target is also capped at the batch limit: with 20 items of which 5 are tracked, 15 can be
  // selected, and `wanted` is 15 or kMaxBatch, whichever is smaller.
  int selectable = 0;
  for (const KeywordSuggestionBo& item : items) selectable += item.alreadyTracked ? 0 : 1;
  const int wanted = std::min(selectable, KeywordDiscoveryCubit::kMaxBatch);

  auto* header = new QWidget(host);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(4, 4, 4, 4);
  headerLayout->setSpacing(12);
  // Ticked when the page's selectable suggestions are all selected, mixed when some are.
  std::optional<bool> pageValue = false;
  // An empty selection leaves the box unticked. Otherwise reaching `wanted` ticks it, and fewer
  // gives no value, the mixed state. With 15 wanted, 4 selected is mixed and 15 is ticked.
  if (!state.selected.isEmpty()) pageValue = state.selected.size() >= wanted ? std::optional<bool>(true) : std::nullopt;
  auto* selectPage = new QvCheckbox({.value = pageValue,
                                     .enabled = !busy,
                                     .onChanged =
                                         [cubit](std::optional<bool> value) {
                                           // Comparing with true turns the mixed state, which has
                                           // no value, into false, so selectPage() gets a plain
                                           // yes or no.
                                           if (cubit) cubit->selectPage(value == true);
                                         }},
                                    header);
  selectPage->setObjectName(QStringLiteral("keyword-discovery-select-page"));
  selectPage->setAccessibleName(QStringLiteral("Seleccionar la página"));
  auto* tickCell = new QWidget(header);
  tickCell->setFixedWidth(kDiscoveryColumnWidths[0]);
  (new QHBoxLayout(tickCell))->addWidget(selectPage);
  tickCell->layout()->setContentsMargins(0, 0, 0, 0);
  headerLayout->addWidget(tickCell);
  const QString labels[] = {QStringLiteral("Keyword"), QStringLiteral("Popularidad"), QStringLiteral("Dificultad"),
                            QStringLiteral("Evidencia")};
  // Starts at 1 because column 0 is the tick box, which has no caption; the label index is
  // therefore one behind the width index.
  for (int column = 1; column < 5; ++column) {
    QLabel* label = createQvTextLabel(tokens::labelLarge, tokens::secondaryText, header);
    label->setText(labels[column - 1]);
    label->setFixedWidth(kDiscoveryColumnWidths[column]);
    headerLayout->addWidget(label);
  }
  headerLayout->addStretch(1);
  m_results->addWidget(header);

  for (const KeywordSuggestionBo& item : items) {
    auto* row = new QWidget(host);
    row->setObjectName(QStringLiteral("keyword-discovery-row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(12);
    // Copied for the handler, because `item` refers into the cubit's state, which may be replaced
    // before the box is pressed.
    const QString uuid = item.keywordUuid;
    // A keyword already tracked keeps its row but its box is disabled, so it can be seen and not
    // added twice.
    auto* tick = new QvCheckbox({.value = state.selected.contains(uuid),
                                 .enabled = !busy && !item.alreadyTracked,
                                 .onChanged =
                                     [cubit, uuid](std::optional<bool> value) {
                                       if (cubit) cubit->select(uuid, value == true);
                                     }},
                                row);
    tick->setObjectName(QStringLiteral("keyword-discovery-select"));
    tick->setAccessibleName(item.keyword);
    auto* cell = new QWidget(row);
    cell->setFixedWidth(kDiscoveryColumnWidths[0]);
    auto* cellLayout = new QHBoxLayout(cell);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    cellLayout->addWidget(tick);
    layout->addWidget(cell);
    QLabel* keyword = discoveryCell(item.keyword, 1, row);
    // The column has a fixed width of 330, so a longer keyword may not fit in it; the tooltip
    // carries the full text.
    keyword->setToolTip(qvPlainToolTip(item.keyword));
    layout->addWidget(keyword);
    // The figures are optional and are dereferenced only when present. Difficulty is shown with
    // one decimal, so 37.46 reads "37.5".
    layout->addWidget(discoveryCell(item.popularity ? QString::number(*item.popularity) : kDiscoveryMissing, 2, row));
    layout->addWidget(
        discoveryCell(item.difficulty ? QString::number(*item.difficulty, 'f', 1) : kDiscoveryMissing, 3, row));
    layout->addWidget(discoveryCell(evidenceText(item.frequency, !item.sources.isEmpty()), 4, row));
    layout->addStretch(1);
    m_results->addWidget(row);
  }
  // Takes up the height left under the last row, so that a short page stays at the top instead of
  // spreading out.
  m_results->addStretch(1);
}

// --- the opener ---

namespace {

// A shared holder that breaks a circle: the dialog needs its close function when it is built,
// while the presenter exists only after it has been given the dialog. The pointer is weak, so
// closing after the presenter has gone does nothing.
struct DiscoveryDialogAnswer {
  QPointer<QvModalPresenter> presenter;
};

// Kept out of the coroutine: GCC 12 mishandles braced initialisers inside coroutine bodies.
QvModalPresenter* presentKeywordDiscoveryDialog(QWidget* anchor, KeywordDiscoveryCubit* cubit,
                                                KeywordDiscoveryDialog::Params params) {
  // The dialog lives in the overlay layer, outside the opener's tree: it gets the holders here.
  auto answer = std::make_shared<DiscoveryDialogAnswer>();
  // The callback captures the holder and not the presenter, which is filled in further down. A
  // call before that finds null and has no effect.
  params.onClose = [answer] {
    if (QvModalPresenter* presenter = answer->presenter) presenter->closeModal();
  };
  // The dialog reads its holders at construction, so it is built inside the scope.
  QWidget* scope = researchDialogScope(anchor, nullptr);
  scope->layout()->addWidget(new KeywordDiscoveryDialog(std::move(params), scope));
  // Dismissing is refused while a save is running. If the cubit is gone or closed the modal can be
  // dismissed, so it cannot get stuck waiting for a save that will not report back.
  const QPointer<KeywordDiscoveryCubit> guard(cubit);
  answer->presenter = QvModalPresenter::present(
      anchor, {.content = scope,
               .width = KeywordDiscoveryDialog::kContentWidth + 40,
               .canDismiss = [guard] { return !guard || guard->isClosed() || !guard->state().saving; }});
  return answer->presenter;
}

// After an add: the keyword table again, while the opener is on screen and the workspace still
// shows the discovery's market.
std::function<Task<void>()> discoveryRefreshAfterAdd(QPointer<QWidget> anchor, QPointer<AppContextCubit> contexts,
                                                     QString contextUuid) {
  // This lambda is not a coroutine: it makes its checks at once and returns either a finished task
  // or the refresh itself. It is called after the add, so the checks see the workspace as it is
  // then, and compare it with the market noted when the dialog was opened.
  return [anchor, contexts, contextUuid]() -> Task<void> {
    if (!anchor || !anchor->isVisible() || !contexts) return finishedTask();
    const std::optional<MarketContextBo>& active = contexts->state().active;
    if (!active || active->uuid != contextUuid) return finishedTask();
    // Looked up at the time of the call and not captured, so the refresh goes to the cubit that
    // stands above the anchor now.
    KeywordsCubit* keywords = lookup<KeywordsCubit>(anchor);
    if (!keywords || keywords->isClosed()) return finishedTask();
    return keywords->refresh();
  };
}

}  // namespace

// Runs in order: premium check, market, source app, loading, dialog, reset. Each wait can outlast
// the opener or see the market change, so the conditions are tested again after it, and the flow
// ends quietly when one no longer holds.
Task<void> showKeywordDiscoveryDialog(QWidget* anchorWidget, std::optional<QString> sourceName,
                                      std::optional<QString> sourceUuid, std::optional<QString> trackedKeywordUuid) {
  // The raw pointer is used up to the first wait, and this weak one from there on.
  const QPointer<QWidget> anchor(anchorWidget);
  bool allowed = false;
  auto guard = runGuardedAction(anchor.data(), lookup<ExperienceCubit>(anchorWidget), PremiumFeature::addKeyword,
                                QStringLiteral("keyword_discovery"), [&allowed] { allowed = true; });
  co_await std::move(guard);
  if (!allowed || !anchor || !anchor->isVisible()) co_return;

  const QPointer<AppContextCubit> contexts = lookup<AppContextCubit>(anchor);
  if (!contexts || !contexts->state().active) co_return;
  // A copy, not a reference: the active market can be replaced while the picker is open, and the
  // copy is what the later comparison is made against.
  const MarketContextBo context = *contexts->state().active;

  // Without a source the user picks one of the published apps of this market, and its name
  // replaces whatever was passed in. Cancelling the picker ends the flow before a search is
  // started.
  if (!sourceUuid) {
    auto picking = showPublishedAppPicker(anchor, context.storefront);
    const std::optional<PortfolioItemBo> chosen = co_await std::move(picking);
    if (!chosen || !anchor) co_return;
    sourceUuid = chosen->uuid;
    sourceName = chosen->name;
  }
  // The source was chosen for one market, so if another became active meanwhile the discovery is
  // dropped instead of mixing the two.
  if (!contexts || !contexts->state().active || contexts->state().active->uuid != context.uuid) co_return;

  const QPointer<KeywordDiscoveryCubit> cubit = lookup<KeywordDiscoveryCubit>(anchor);
  if (!cubit || cubit->isClosed()) co_return;
  // The general name covers both a source name that was not given and one that is empty.
  QString name = QStringLiteral("App publicada");
  if (sourceName && !sourceName->isEmpty()) name = *sourceName;
  // The search is not awaited, so the dialog can open over it and show its progress. The discovery
  // cubit is the one found above the anchor, which is also where the dialog's scope is made from.
  detach(cubit->open(context.uuid, name, *sourceUuid, trackedKeywordUuid));

  // The name of the app the keywords are for, shown after the arrow in the dialog's source line.
  // The research name stays when there is no portfolio or no selected app.
  QString appName = QStringLiteral("Investigación");
  if (const PortfolioCubit* portfolio = lookup<PortfolioCubit>(anchor)) {
    if (const std::optional<PortfolioItemBo> item = portfolio->state().selectedItem()) appName = item->name;
  }
  KeywordDiscoveryDialog::Params params;
  params.storefront = context.storefront;
  params.appName = appName;
  params.onAdded = discoveryRefreshAfterAdd(anchor, contexts, context.uuid);
  QvModalPresenter* presenter = presentKeywordDiscoveryDialog(anchor, cubit, std::move(params));
  auto closed = presenter->waitClosed();
  co_await std::move(closed);
  // The cubit comes from the tree above the anchor and can outlive the dialog, so its state is
  // reset here once the modal has closed. Doing it earlier would empty the dialog while it is
  // still shown.
  if (cubit && !cubit->isClosed()) cubit->reset();
}

}  // namespace qv
