// Layout, labels and actions of the keyword table's toolbar, and the chip texts of its filters.
#include "views/keyword_dashboard/keyword_toolbar.h"

#include "views/keyword_dashboard/keyword_columns_dialog.h"
#include "views/keyword_dashboard/keyword_discovery_dialog.h"
#include "views/keyword_dashboard/keyword_migration_dialog.h"
#include "views/keyword_dashboard/keyword_update_dialog.h"

#include "state/data/data_portability_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_search_field.h"
#include "views/components/qv_select.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"
#include "views/data/data_change_reload.h"
#include "views/data/data_portability_dialog.h"
#include "views/experience/guarded_action.h"
#include "views/keyword_dashboard/keyword_filter_dialog.h"
#include "views/keyword_dashboard/keyword_tag_manager.h"
#include "views/navigation/view_scope.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <charconv>
#include <cmath>

namespace qv {

namespace {

// The slot stays 28 wide while the 16 wide spinner inside it is shown and hidden, so the search
// field after it does not shift when loading starts or ends.
constexpr int kToolbarBusySlot = 28;
constexpr int kToolbarBusyDiameter = 16;
constexpr int kToolbarSearchWidth = 270;
constexpr int kToolbarProgressHeight = 5;
constexpr int kToolbarChipGap = 6;
constexpr int kToolbarControlGap = 8;
// Used twice, and both uses must agree: as the thickness in the scroll bar's style and as the
// height `fitControlRow()` adds for it. With a smaller added height the bar would take room from
// the controls.
constexpr int kToolbarScrollBar = 8;
// Room kept beside a control brought into view, so its neighbour shows it is not the last.
constexpr int kToolbarRevealMargin = 24;

// A decimal in its shortest exact form, with at least one decimal digit: 30.0, 0.5, 0.35.
QString toolbarDecimalText(double value) {
  // The shortest form of a double needs at most 24 characters, so 64 cannot run out.
  // `std::to_chars` writes no terminating zero, hence the length taken from `written.ptr`.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  QString text = QString::fromLatin1(buffer, written.ptr - buffer);
  // 30.0 comes out as "30" and gets ".0" added, while "0.35" already has its point. A form with an
  // exponent, such as "1e+22", stays as it is, because ".0" after the exponent would make it
  // unreadable as a number; infinities and NaN are left alone too.
  if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
    text += QStringLiteral(".0");
  return text;
}

// The order of the tests matters: integers are taken before floats so that 30 shows as "30" and
// 30.0 as "30.0". Unsigned values are read apart because one above the signed 64-bit maximum would
// turn negative if read as signed.
QString toolbarFilterValueText(const Json& value) {
  if (value.is_number_integer()) {
    return value.is_number_unsigned() ? QString::number(value.get<std::uint64_t>())
                                      : QString::number(value.get<std::int64_t>());
  }
  if (value.is_number_float()) return toolbarDecimalText(value.get<double>());
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // What is left, such as an array, shows as its JSON text. `filterLabel()` drops null before
  // calling, otherwise it would show here as "null".
  return QString::fromStdString(value.dump());
}

QvButton::Params toolbarButtonParams(const QString& label, QvButtonTone tone, bool enabled,
                                     std::function<void()> onPressed) {
  return {.label = label,
          .tone = tone,
          .size = QvButtonSize::small,
          .variant = QvButtonVariant::text,
          .enabled = enabled,
          .onPressed = std::move(onPressed)};
}

QvButton* toolbarButton(const QString& label, const QString& name, QWidget* parent) {
  // The button starts with no action. The constructor ends in `render()`, which gives it its
  // handler, tone and enabled state.
  auto* button = new QvButton(toolbarButtonParams(label, QvButtonTone::secondary, true, {}), parent);
  button->setObjectName(name);
  return button;
}

// Hands over a complete parameter set, so each call has to repeat also what did not change, the
// handler included.
void setToolbarButton(QvButton* button, const QString& label, QvButtonTone tone, bool enabled,
                      std::function<void()> onPressed) {
  button->setParams(toolbarButtonParams(label, tone, enabled, std::move(onPressed)));
}

// The width of the widest of these labels on a toolbar button.
int toolbarWidestButton(const QStringList& labels) {
  int widest = 0;
  for (const QString& label : labels) {
    // A temporary button that is never shown, only asked for its size hint, so the result follows
    // the current font and style instead of a fixed number.
    QvButton probe(toolbarButtonParams(label, QvButtonTone::secondary, true, {}));
    widest = std::max(widest, probe.sizeHint().width());
  }
  return widest;
}

QvIconButton* toolbarScrollArrow(QvIcon icon, const QString& tooltip, const QString& name,
                                 std::function<void()> onPressed, QWidget* parent) {
  auto* arrow = new QvIconButton({.icon = icon,
                                  .tooltip = tooltip,
                                  .onPressed = std::move(onPressed),
                                  .tone = QvButtonTone::ghost,
                                  .size = QvButtonSize::small},
                                 parent);
  arrow->setObjectName(name);
  // Hidden until `fitControlRow()` finds that the controls do not fit.
  arrow->hide();
  return arrow;
}

// A removable filter chip: its text and a small close glyph.
QWidget* toolbarChip(const QString& text, std::function<void()> onDelete, QWidget* parent) {
  auto* chip = new QFrame(parent);
  // The style sheet selects by this name. A plain `QFrame` selector would also match the text
  // label inside, since `QLabel` is a `QFrame`, and would draw a second border around the text.
  chip->setObjectName(QStringLiteral("keywordFilterChip"));
  chip->setStyleSheet(QStringLiteral("QFrame#keywordFilterChip { background: %1; border: 1px solid %2;"
                                     " border-radius: 14px; }")
                          .arg(qvCss(tokens::selectedFill), qvCss(tokens::strongBorder)));
  auto* line = new QHBoxLayout(chip);
  line->setContentsMargins(10, 2, 4, 2);
  line->setSpacing(2);
  QLabel* label = createQvTextLabel(tokens::labelLarge, text, chip);
  // `chipTexts()` finds the label by this name; rename both together.
  label->setObjectName(QStringLiteral("keywordFilterChipText"));
  line->addWidget(label);
  auto* remove = new QvGlyphButton({.icon = QvIcon::close,
                                    .tooltip = QStringLiteral("Quitar ") + text,
                                    .onPressed = std::move(onDelete),
                                    .glyphSize = 14,
                                    .haloRadius = 11},
                                   chip);
  // `chipDeleteButton()` finds the glyph by this name; rename both together.
  remove->setObjectName(QStringLiteral("keywordFilterChipDelete"));
  line->addWidget(remove);
  return chip;
}

}  // namespace

// Joins the field's name, the operator and the value with blanks. The name is looked up in three
// steps: as a column, then among the filter dialog's own fields, and for a field known to neither
// the label of the keyword column stands in. `renderChips()` also uses the result to tell whether
// a chip changed, so two filters with the same label count as equal there.
QString filterLabel(const KeywordFilterBo& filter) {
  QString label;
  if (const std::optional<KeywordColumnBo> column = keywordColumnFromName(filter.field)) {
    label = keywordColumnLabel(*column);
  } else {
    // Fields the filter dialog offers that are no column read better by the dialog's own name.
    label = keywordFilterFieldLabel(filter.field).value_or(keywordColumnLabel(KeywordColumnBo::keyword));
  }
  label += QLatin1Char(' ') + wireValue(filter.operator_);
  // A filter without a value ends at its operator instead of showing the word "null".
  if (!filter.value.is_null()) label += QLatin1Char(' ') + toolbarFilterValueText(filter.value);
  return label;
}

// An id that is not among the loaded tags gives the generic "etiqueta", so its chip reads "Incluye
// etiqueta". Once the tag turns up in the state the name differs, and `renderChips()` rebuilds the
// chip with it.
QString keywordTagChipName(const KeywordsState& state, const QString& tagUuid) {
  for (const UserTagBo& tag : state.tags) {
    if (tag.uuid == tagUuid) return tag.name;
  }
  return QStringLiteral("etiqueta");
}

// Does nothing unless an open `ExperienceCubit` is in demo mode, so callers need no check of their
// own and may pass a null context.
void recordDemoInteraction(const QWidget* context, const QString& feature) {
  if (!context) return;
  ExperienceCubit* experience = lookup<ExperienceCubit>(context);
  if (!experience || experience->isClosed() || experience->state().mode != ExperienceMode::demo) return;
  experience->recordDemoInteraction(feature);
}

const QList<KeywordSortBo>& KeywordToolbar::offeredOrderings() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. `render()` lists the options in this order.
  static const QList<KeywordSortBo> orderings{KeywordSortBo::createdDesc,    KeywordSortBo::keywordAsc,
                                              KeywordSortBo::rankAsc,        KeywordSortBo::popularityDesc,
                                              KeywordSortBo::difficultyAsc, KeywordSortBo::favoritesFirst};
  return orderings;
}

QString KeywordToolbar::orderingLabel(KeywordSortBo ordering) {
  switch (ordering) {
    case KeywordSortBo::createdDesc: return QStringLiteral("Más recientes");
    case KeywordSortBo::keywordAsc: return QStringLiteral("Keyword A–Z");
    case KeywordSortBo::rankAsc: return QStringLiteral("Mejor ranking");
    case KeywordSortBo::popularityDesc: return QStringLiteral("Popularidad");
    case KeywordSortBo::difficultyAsc: return QStringLiteral("Menor dificultad");
    case KeywordSortBo::favoritesFirst: return QStringLiteral("Favoritas primero");
    // The cases above match the entries of `offeredOrderings()`. An ordering added there without a
    // case here would show its raw value name in the selector.
    default: return valueName(ordering);
  }
}

// Builds the widgets once, in three bands from top to bottom: the control row, the update progress
// and the filter chips. Most handlers and changing labels are left to `render()`, which
// `setState()` and `setParams()` run again later. As `render()` touches widgets of all three
// bands, it has to stay the last call here.
KeywordToolbar::KeywordToolbar(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("keywordToolbar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  // The control row scrolls sideways when the card is narrower than its controls, between two
  // arrows that show then.
  auto* scrolling = new QHBoxLayout();
  scrolling->setContentsMargins(0, 0, 0, 0);
  scrolling->setSpacing(4);
  const QPointer<KeywordToolbar> toolbar(this);
  // Makes the press handler for one direction. `m_scroll` does not exist yet at this point; that
  // is fine because the handler reads it only when pressed. With 800 pixels in view, direction -1
  // scrolls by -800 * 3 / 4 = -600.
  const auto page = [toolbar](int direction) {
    return [toolbar, direction] {
      // Most of what is shown, so the next controls come in beside the last ones seen.
      if (toolbar) toolbar->scrollRowBy(direction * toolbar->m_scroll->viewport()->width() * 3 / 4);
    };
  };
  m_scrollBack = toolbarScrollArrow(QvIcon::chevronLeft, QStringLiteral("Desplazar a la izquierda"),
                                    QStringLiteral("keywordToolbarScrollBack"), page(-1), this);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("keywordToolbarScroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The row grows with the viewport but is not squeezed below its minimum width. `fitControlRow()`
  // sets that minimum to the natural width of the controls, and this is what makes the area
  // scroll.
  m_scroll->setWidgetResizable(true);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A thin thumb on a clear track: what it covers is the part of the row shown.
  m_scroll->setStyleSheet(qvThinScrollBarStyle(Qt::Horizontal, kToolbarScrollBar));
  m_scroll->viewport()->setAutoFillBackground(false);
  // Catches the wheel where it reaches the viewport itself; `eventFilter()` tests for this object
  // by name.
  m_scroll->viewport()->installEventFilter(this);
  m_scrollOn = toolbarScrollArrow(QvIcon::chevronRight, QStringLiteral("Desplazar a la derecha"),
                                  QStringLiteral("keywordToolbarScrollOn"), page(1), this);
  QScrollBar* sideways = m_scroll->horizontalScrollBar();
  // Both signals are needed: scrolling changes the value, while a resize can change the range and
  // leave the value alone, and the arrows depend on both.
  connect(sideways, &QScrollBar::valueChanged, this, [this] { updateScrollArrows(); });
  connect(sideways, &QScrollBar::rangeChanged, this, [this] { updateScrollArrows(); });
  auto* row = new QWidget(m_scroll);
  row->setObjectName(QStringLiteral("keywordToolbarRow"));
  row->setAutoFillBackground(false);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kToolbarControlGap);

  m_busy = new QWidget(row);
  m_busy->setObjectName(QStringLiteral("keywordToolbarBusySlot"));
  m_busy->setFixedSize(kToolbarBusySlot, kToolbarBusySlot);
  auto* busyLayout = new QHBoxLayout(m_busy);
  busyLayout->setContentsMargins(0, 0, 0, 0);
  m_spinner = new QvActivityIndicator(kToolbarBusyDiameter, 0, m_busy);
  m_spinner->setObjectName(QStringLiteral("keyword-filters-loading"));
  m_spinner->setAccessibleName(QStringLiteral("Aplicando búsqueda y filtros"));
  busyLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
  line->addWidget(m_busy);

  const QPointer<KeywordToolbar> self(this);
  m_search = new QvSearchField({.value = QString(),
                                .hint = QStringLiteral("Buscar keyword o nota…"),
                                .shortcutLabel = QStringLiteral("Ctrl/⌘ F"),
                                .debounce = std::chrono::milliseconds(300),
                                .onChanged =
                                    [self](const QString& text) {
                                      if (!self) return;
                                      recordDemoInteraction(self, QStringLiteral("keyword_search"));
                                      // The holder is looked up when the text arrives, not when
                                      // the field is built, so a holder that has closed by then is
                                      // skipped. The other handlers of the toolbar do the same.
                                      if (const QPointer<KeywordsCubit> cubit = self->cubit())
                                        detach(cubit->changeSearch(text));
                                    }},
                               row);
  m_search->setObjectName(QStringLiteral("keywordToolbarSearch"));
  m_search->setFixedWidth(kToolbarSearchWidth);
  line->addWidget(m_search);

  m_filters = toolbarButton(QStringLiteral("Filtros"), QStringLiteral("keywordToolbarFilters"), row);
  line->addWidget(m_filters);
  m_favorites = new QvIconButton({.icon = QvIcon::starOutline, .tooltip = QStringLiteral("Mostrar solo favoritas")}, row);
  m_favorites->setObjectName(QStringLiteral("keywordToolbarFavorites"));
  line->addWidget(m_favorites);
  m_columns = toolbarButton(QStringLiteral("Columnas"), QStringLiteral("keywordToolbarColumns"), row);
  line->addWidget(m_columns);
  m_tags = toolbarButton(QStringLiteral("Etiquetas"), QStringLiteral("keywordToolbarTags"), row);
  line->addWidget(m_tags);
  m_data = toolbarButton(QStringLiteral("Datos"), QStringLiteral("keywordToolbarData"), row);
  line->addWidget(m_data);

  // Starts without options; `render()` fills them in together with the current ordering.
  m_ordering = new QvSelect<KeywordSortBo>({.options = {}, .variant = QvSelectVariant::compact}, row);
  m_ordering->setObjectName(QStringLiteral("keywordToolbarOrdering"));
  line->addWidget(m_ordering);

  m_update = toolbarButton(QStringLiteral("Actualizar datos"), QStringLiteral("keywordToolbarUpdate"), row);
  line->addWidget(m_update);
  m_discovery = toolbarButton(QStringLiteral("Descubrir keywords"), QStringLiteral("keywordToolbarDiscovery"), row);
  line->addWidget(m_discovery);
  m_migration = toolbarButton(QStringLiteral("Migrar keywords"), QStringLiteral("keywordToolbarMigration"), row);
  line->addWidget(m_migration);
  m_add = toolbarButton(QStringLiteral("Añadir keywords"), QStringLiteral("keywordToolbarAdd"), row);
  line->addWidget(m_add);
  // Takes the spare width of a wide card, so the controls stay together at the left.
  line->addStretch(1);
  m_scroll->setWidget(row);
  // Aligned to the top because the scroll area grows by the scroll bar's height when the arrows
  // show; centred arrows would sit lower than the controls.
  scrolling->addWidget(m_scrollBack, 0, Qt::AlignTop);
  scrolling->addWidget(m_scroll, 1);
  scrolling->addWidget(m_scrollOn, 0, Qt::AlignTop);
  column->addLayout(scrolling);
  // The update button keeps one width through its three labels, so the controls after it stay put.
  m_update->setMinimumWidth(toolbarWidestButton(
      {QStringLiteral("Actualizar datos"), QStringLiteral("Solicitando…"), QStringLiteral("Actualización en cola")}));
  // A control reached by Tab is brought into view; the wheel over any of them moves the row.
  row->installEventFilter(this);
  // Focus events go to the widget that takes the focus, often one nested inside a control, so the
  // filter is put on every descendant and not only on the row. It reaches just the widgets that
  // exist now: a control added to the row later needs its own `installEventFilter()`.
  for (QWidget* control : row->findChildren<QWidget*>()) control->installEventFilter(this);
  fitControlRow();

  m_progressBand = new QWidget(this);
  m_progressBand->setObjectName(QStringLiteral("keywordToolbarProgress"));
  // Its room stays while no update runs: the table under it does not move when one starts or ends.
  QSizePolicy bandPolicy = m_progressBand->sizePolicy();
  bandPolicy.setRetainSizeWhenHidden(true);
  m_progressBand->setSizePolicy(bandPolicy);
  auto* progressColumn = new QVBoxLayout(m_progressBand);
  progressColumn->setContentsMargins(0, 0, 0, 0);
  progressColumn->setSpacing(4);
  m_progress = new QvProgressBar({}, m_progressBand);
  m_progress->setObjectName(QStringLiteral("keywordToolbarProgressBar"));
  m_progress->setFixedHeight(kToolbarProgressHeight);
  progressColumn->addWidget(m_progress);
  m_progressCaption = createQvTextLabel(tokens::bodySmall, QString(), m_progressBand);
  m_progressCaption->setObjectName(QStringLiteral("keywordToolbarProgressCaption"));
  progressColumn->addWidget(m_progressCaption);
  column->addWidget(m_progressBand);

  m_chipBand = new QWidget(this);
  m_chipBand->setObjectName(QStringLiteral("keywordToolbarChips"));
  // Both members point to the same widget: `m_chipBand` is shown and hidden, `m_chipArea` holds
  // the chips and their layout.
  m_chipArea = m_chipBand;
  auto* chips = new QvWrapLayout(kToolbarChipGap, m_chipBand);
  chips->setContentsMargins(0, 0, 0, 0);
  m_clearAll = new QvButton(toolbarButtonParams(QStringLiteral("Limpiar todo"), QvButtonTone::ghost, true, {}), m_chipBand);
  m_clearAll->setObjectName(QStringLiteral("keywordToolbarClearAll"));
  chips->addWidget(m_clearAll);
  column->addWidget(m_chipBand);

  render();
}

void KeywordToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Whether the controls fit depends on the toolbar's width, so it is decided again on each
  // resize.
  fitControlRow();
}

void KeywordToolbar::fitControlRow() {
  // The row's height, plus the scroll bar's while the controls do not fit.
  QWidget* row = m_scroll->widget();
  // Controls keep their natural width (the select would otherwise give way first): the row
  // scrolls instead.
  m_ordering->setMinimumWidth(m_ordering->sizeHint().width());
  // The layout leaves hidden widgets out of its hint, so a hidden "Migrar keywords" takes no room.
  // The result is therefore only right after visibility and labels are set.
  const QSize natural = row->layout()->sizeHint();
  row->setMinimumWidth(natural.width());
  const int height = natural.height();
  // Compared with the whole toolbar and not with the viewport. The viewport shrinks once the
  // arrows show, so measuring it would let the answer change its own input and the arrows could
  // flicker near the limit. For example, controls of 900 in a toolbar of 880 overflow, and a row
  // 32 high then gets a scroll area of 32 + 8 = 40.
  const bool overflows = natural.width() > width();
  m_scrollBack->setVisible(overflows);
  m_scrollOn->setVisible(overflows);
  m_scroll->setFixedHeight(height + (overflows ? kToolbarScrollBar : 0));
  updateScrollArrows();
}

void KeywordToolbar::updateScrollArrows() {
  const QScrollBar* sideways = m_scroll->horizontalScrollBar();
  const auto enable = [](QvIconButton* arrow, bool enabled) {
    QvButton::Params params = arrow->params();
    // This runs on each scroll step, while an arrow changes only when an end is reached or left;
    // the rest ends here without touching the button.
    if (params.enabled == enabled) return;
    params.enabled = enabled;
    // `params()` gives the base class's parameters, and they go back through the base class's
    // setter, named explicitly because `QvIconButton` has a `setParams()` of its own that takes
    // the icon and tooltip instead.
    arrow->QvButton::setParams(std::move(params));
  };
  // With nothing to scroll, minimum, value and maximum are equal and both arrows are disabled.
  enable(m_scrollBack, sideways->value() > sideways->minimum());
  enable(m_scrollOn, sideways->value() < sideways->maximum());
}

// Tells whether the row really moved. `setValue()` clamps to the range, so comparing before and
// after is enough: at 250 of 300, a delta of 100 ends at 300 and gives true, and the same call
// again gives false. `eventFilter()` relies on that false to let the wheel go on.
bool KeywordToolbar::scrollRowBy(int delta) {
  QScrollBar* sideways = m_scroll->horizontalScrollBar();
  const int before = sideways->value();
  sideways->setValue(before + delta);
  return sideways->value() != before;
}

bool KeywordToolbar::eventFilter(QObject* watched, QEvent* event) {
  // The row's controls take no wheel of their own: over any of them it moves the row.
  if (event->type() == QEvent::Wheel && (watched == m_scroll->viewport() || watched == m_scroll->widget() ||
                                         m_scroll->widget()->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
    // Either wheel moves the row sideways; at an end the wheel goes on to the page around it.
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Devices that report exact pixels are followed pixel by pixel; an ordinary wheel leaves this
    // null and the angle below is used.
    const QPoint pixels = wheel->pixelDelta();
    const QPoint angle = wheel->angleDelta();
    int delta = 0;
    if (!pixels.isNull()) {
      // The axis with the larger movement wins, so a slightly slanted gesture does not add both;
      // on a tie the vertical one counts.
      delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    } else {
      const int degrees = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
      // Qt reports 120 for one notch of an ordinary wheel. With 3 lines per notch and a single
      // step of 20, that is 120 * 3 * 20 / 120 = 60 pixels. Dividing last keeps fine steps: 15
      // gives 7, where dividing first would give 0.
      delta = degrees * QApplication::wheelScrollLines() * m_scroll->horizontalScrollBar()->singleStep() / 120;
    }
    // Deltas that come marked as inverted are turned back, so the direction below follows one sign
    // convention.
    if (wheel->inverted()) delta = -delta;
    // A positive delta means up or left, which is towards the start of the row, hence the minus
    // sign. Only a wheel that moved the row is consumed.
    if (delta != 0 && scrollRowBy(-delta)) return true;
    return false;
  }
  // Only focus that came by Tab, Backtab or a shortcut scrolls the row. A mouse click has its
  // control in view already, and moving the row then would pull the control from under the
  // pointer. The event is not consumed, so the control still gets its focus.
  if (event->type() == QEvent::FocusIn) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    auto* control = qobject_cast<QWidget*>(watched);
    if (control && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason))
      m_scroll->ensureWidgetVisible(control, kToolbarRevealMargin, 0);
  }
  return QWidget::eventFilter(watched, event);
}

void KeywordToolbar::setState(const KeywordsState& state) {
  // Kept as a copy because it is read after this call too: the handlers look at `m_state` when
  // pressed and the dialogs are opened from it.
  m_state = state;
  render();
}

void KeywordToolbar::setParams(Params params) {
  m_params = std::move(params);
  render();
}

// Gives the line edit inside the search field, the widget that takes the typing, not the
// `QvSearchField` around it.
QWidget* KeywordToolbar::searchField() const { return m_search->lineEdit(); }

// Gives null both when no holder is in scope and when the one found is closed, so callers need a
// single test. It is asked again for each action instead of being stored, which keeps a handler
// from using an old holder.
QPointer<KeywordsCubit> KeywordToolbar::cubit() const {
  KeywordsCubit* found = lookup<KeywordsCubit>(this);
  if (!found || found->isClosed()) return nullptr;
  return found;
}

// The action travels in a detached task and may come to run after the toolbar is gone. An action
// passed here must therefore test its own `QPointer` before using the toolbar, as the ones in
// `render()` do.
void KeywordToolbar::guarded(PremiumFeature feature, const QString& source, std::function<void()> action) {
  detach(runGuardedAction(QPointer<QObject>(this), lookup<ExperienceCubit>(this), feature, source, std::move(action)));
}

void KeywordToolbar::render() {
  const KeywordsState& state = m_state;
  const QPointer<KeywordToolbar> self(this);
  // Turns a member function into a press handler that does nothing once the toolbar is gone. It
  // serves the actions that need no premium check; the others go through `guarded()`.
  const auto run = [self](void (KeywordToolbar::*method)()) {
    return [self, method] {
      if (self) (self.data()->*method)();
    };
  };

  const bool busy = state.status == KeywordsLoadStatus::loading || state.status == KeywordsLoadStatus::loadingWithData;
  m_spinner->setVisible(busy);

  // The field keeps what the user typed while the holder shows the same search (trimmed): only a
  // search set elsewhere replaces the text.
  QvSearchField::Params search = m_search->params();
  const QString typed = m_search->text();
  // With "seo " typed and "seo" in the state, the trimmed texts match and the field keeps its
  // blank, so a second word can follow. If the state's search is emptied elsewhere they differ,
  // and the field is emptied too.
  search.value = typed.trimmed() == state.search ? typed : state.search;
  // Narrower than `busy`: the field shows loading only while there is already data in the table,
  // whereas the spinner also shows for the first load.
  search.loading = state.status == KeywordsLoadStatus::loadingWithData;
  m_search->setParams(std::move(search));

  // Only the field filters count for the label and tone: two of them give "Filtros (2)". Tag
  // filters and favourites are not included.
  const bool filtered = !state.filters.isEmpty();
  setToolbarButton(m_filters,
                   filtered ? QStringLiteral("Filtros (") + QString::number(state.filters.size()) + QLatin1Char(')')
                            : QStringLiteral("Filtros"),
                   filtered ? QvButtonTone::primary : QvButtonTone::secondary, true, run(&KeywordToolbar::openFilters));

  m_favorites->setParams({.icon = state.favoriteOnly ? QvIcon::star : QvIcon::starOutline,
                          .tooltip = QStringLiteral("Mostrar solo favoritas"),
                          .onPressed =
                              [self] {
                                if (!self) return;
                                if (const QPointer<KeywordsCubit> cubit = self->cubit())
                                  detach(cubit->setFavoriteOnly(!self->m_state.favoriteOnly));
                              },
                          .tone = state.favoriteOnly ? QvButtonTone::primary : QvButtonTone::ghost,
                          .size = QvButtonSize::small});

  setToolbarButton(m_columns, QStringLiteral("Columnas"), QvButtonTone::secondary, true,
                   run(&KeywordToolbar::openColumnsDialog));
  setToolbarButton(m_tags, QStringLiteral("Etiquetas"), QvButtonTone::secondary, true, [self] {
    if (!self) return;
    self->guarded(PremiumFeature::createTag, QStringLiteral("keywords_tag_manager"), [self] {
      if (self) detach(showTagManager(self));
    });
  });
  // Enabled only with a context. `openDataPortability()` tests it again, because the state may
  // have changed by the time the guarded action runs.
  setToolbarButton(m_data, QStringLiteral("Datos"), QvButtonTone::secondary, state.contextUuid.has_value(), [self] {
    if (!self) return;
    self->guarded(PremiumFeature::backup, QStringLiteral("keywords_data"), [self] {
      if (self) self->openDataPortability();
    });
  });

  std::vector<QvSelectOption<KeywordSortBo>> options;
  for (KeywordSortBo ordering : offeredOrderings()) options.push_back({.value = ordering, .label = orderingLabel(ordering)});
  m_ordering->setParams({.value = state.ordering,
                         .options = std::move(options),
                         .placeholder = QStringLiteral("Seleccionar"),
                         .variant = QvSelectVariant::compact,
                         .width = QvSelectWidth::content,
                         .onChanged = [self](const KeywordSortBo& ordering) {
                           if (!self) return;
                           recordDemoInteraction(self, QStringLiteral("keyword_sort"));
                           if (const QPointer<KeywordsCubit> cubit = self->cubit())
                             detach(cubit->changeOrdering(ordering));
                         }});

  // The button is blocked in two phases: while the request is being made and while an update job
  // is active. If both hold, "Solicitando…" wins. The label texts are repeated in the constructor,
  // which reserves the width of the widest; a new or changed text has to be entered there too.
  const bool requesting = state.updateStatus == DashboardUpdateStatus::loading;
  const bool jobActive = state.updateJob && state.updateJob->active();
  setToolbarButton(m_update,
                   requesting   ? QStringLiteral("Solicitando…")
                   : jobActive  ? QStringLiteral("Actualización en cola")
                                : QStringLiteral("Actualizar datos"),
                   QvButtonTone::secondary, !requesting && !jobActive, [self] {
                     if (!self) return;
                     self->guarded(PremiumFeature::refreshData, QStringLiteral("keywords_refresh"), [self] {
                       if (self) self->openUpdateDialog();
                     });
                   });
  setToolbarButton(m_discovery, QStringLiteral("Descubrir keywords"), QvButtonTone::secondary, true,
                   run(&KeywordToolbar::openDiscovery));

  const bool temporary = m_params.item.type == PortfolioItemType::temporary;
  // Migration is offered only for a temporary item. `openMigration()` does not test the type
  // again, so this is the check that counts.
  m_migration->setVisible(temporary);
  const bool preparing = state.migrationStatus == KeywordMigrationStatus::loading;
  // The longer label while preparing has no width reserved, unlike the update button's, so the row
  // can start to overflow here; the `fitControlRow()` at the end takes care of it.
  setToolbarButton(m_migration, preparing ? QStringLiteral("Preparando migración…") : QStringLiteral("Migrar keywords"),
                   QvButtonTone::secondary, !preparing, [self] {
                     if (!self) return;
                     self->guarded(PremiumFeature::migrateKeywords, QStringLiteral("keywords_migrate"), [self] {
                       if (self) self->openMigration();
                     });
                   });
  // The function goes to the button as the owner gave it, without `guarded()` and without a demo
  // record.
  const std::function<void()> onAdd = m_params.onAddKeywords;
  setToolbarButton(m_add, QStringLiteral("Añadir keywords"), QvButtonTone::primary, true, onAdd);

  m_progressBand->setVisible(jobActive);
  if (jobActive) {
    const UpdateJobBo& job = *state.updateJob;
    // The job counts progress from 0 to 100 and the bar takes a fraction, so 45 becomes 0.45. With
    // a total of 0 there is no meaningful fraction, and the value is left unset.
    m_progress->setParams({.value = job.totalCount != 0 ? std::optional<qreal>(job.progress / 100.0) : std::nullopt});
    const QString counts = QString::number(job.completedCount) + QStringLiteral(" de ") + QString::number(job.totalCount);
    m_progressCaption->setText(QStringLiteral("Actualizando: ") + counts);
    // std::lround rounds halves away from zero.
    m_progressBand->setAccessibleName(QStringLiteral("Progreso de actualización ") +
                                      QString::number(std::lround(job.progress)) + QStringLiteral(" por ciento"));
    m_progressBand->setAccessibleDescription(counts);
  }

  renderChips();
  // Has to follow the changes above: labels, options and visibility all alter the natural width
  // that it measures.
  fitControlRow();
}

// Gives the chips as text and action, in a fixed order: field filters, included tags, excluded
// tags. `renderChips()` builds its widgets in this order, and the index of `chipDeleteButton()`
// counts along it.
std::vector<KeywordToolbar::Chip> KeywordToolbar::chips() const {
  std::vector<Chip> chips;
  const QPointer<KeywordToolbar> self(const_cast<KeywordToolbar*>(this));
  // Wraps an action so that it looks up the holder at the press and does nothing when the toolbar
  // or the holder is gone.
  const auto withCubit = [self](std::function<void(KeywordsCubit&)> act) {
    return [self, act] {
      if (!self) return;
      if (const QPointer<KeywordsCubit> cubit = self->cubit()) act(*cubit);
    };
  };
  // A field filter is removed by its position, which is right only while the chips match the list.
  // `renderChips()` keeps them in step: after the first of three is removed the key is shorter,
  // the chips are rebuilt, and the former second one carries index 0.
  for (int i = 0; i < m_state.filters.size(); ++i) {
    chips.push_back({filterLabel(m_state.filters[i]),
                     withCubit([i](KeywordsCubit& cubit) { detach(cubit.removeFilterAt(i)); })});
  }
  for (const QString& id : m_state.includeTagIds) {
    chips.push_back({QStringLiteral("Incluye ") + keywordTagChipName(m_state, id),
                     withCubit([id](KeywordsCubit& cubit) { detach(cubit.setTagFilter(id, false)); })});
  }
  // The flag passed to `setTagFilter()` tells the two lists apart: true here for an excluded tag,
  // false above for an included one.
  for (const QString& id : m_state.excludeTagIds) {
    chips.push_back({QStringLiteral("Excluye ") + keywordTagChipName(m_state, id),
                     withCubit([id](KeywordsCubit& cubit) { detach(cubit.setTagFilter(id, true)); })});
  }
  return chips;
}

void KeywordToolbar::renderChips() {
  const bool shown = !m_state.filters.isEmpty() || !m_state.includeTagIds.isEmpty() ||
                     !m_state.excludeTagIds.isEmpty() || m_state.favoriteOnly;
  m_chipBand->setVisible(shown);
  const QPointer<KeywordToolbar> self(this);
  m_clearAll->setParams(toolbarButtonParams(QStringLiteral("Limpiar todo"), QvButtonTone::ghost, true, [self] {
    if (!self) return;
    if (const QPointer<KeywordsCubit> cubit = self->cubit()) detach(cubit->clearFilters());
  }));

  // Chips are rebuilt only when what they stand for changed (a chip's own press may get here
  // before it returns: the old ones go later).
  QStringList key;
  for (const KeywordFilterBo& filter : m_state.filters) key << QStringLiteral("f:") + filterLabel(filter);
  // The key holds the tag's id and its name, so a renamed tag gets a new chip. The prefixes keep
  // the groups apart: moving a tag from included to excluded changes "i:" to "e:" and forces a
  // rebuild even though id and name are the same.
  for (const QString& id : m_state.includeTagIds) key << QStringLiteral("i:") + id + QLatin1Char(':') + keywordTagChipName(m_state, id);
  for (const QString& id : m_state.excludeTagIds) key << QStringLiteral("e:") + id + QLatin1Char(':') + keywordTagChipName(m_state, id);
  if (m_chipsShown == key) return;
  m_chipsShown = key;

  for (const QPointer<QWidget>& chip : std::as_const(m_chipWidgets)) {
    if (!chip) continue;
    // Hiding and unparenting take effect at once, so the old chip no longer takes room in the band
    // while the new ones are added. Only the deletion waits for the event loop, since the press
    // being handled may belong to this very chip.
    chip->hide();
    chip->setParent(nullptr);
    chip->deleteLater();
  }
  m_chipWidgets.clear();
  // The cast is unchecked and holds because the constructor gives this widget a `QvWrapLayout`;
  // changing the layout there means changing it here.
  auto* layout = static_cast<QvWrapLayout*>(m_chipArea->layout());
  // "Limpiar todo" stays last: take it out, add the chips, put it back.
  layout->removeWidget(m_clearAll);
  for (Chip& chip : chips()) {
    QWidget* widget = toolbarChip(chip.text, std::move(chip.onDelete), m_chipArea);
    layout->addWidget(widget);
    m_chipWidgets << widget;
  }
  layout->addWidget(m_clearAll);
}

QStringList KeywordToolbar::chipTexts() const {
  QStringList texts;
  for (const QPointer<QWidget>& chip : m_chipWidgets) {
    // The list keeps guarded pointers, so a chip destroyed elsewhere reads as null and is passed
    // over.
    if (!chip) continue;
    if (auto* label = chip->findChild<QLabel*>(QStringLiteral("keywordFilterChipText"))) texts << label->text();
  }
  return texts;
}

QWidget* KeywordToolbar::chipDeleteButton(int index) const {
  // An index outside the list, or a chip that no longer exists, gives null instead of failing.
  if (index < 0 || index >= m_chipWidgets.size() || !m_chipWidgets[index]) return nullptr;
  return m_chipWidgets[index]->findChild<QWidget*>(QStringLiteral("keywordFilterChipDelete"));
}

void KeywordToolbar::openFilters() {
  recordDemoInteraction(this, QStringLiteral("keyword_filters"));
  detach(showFilterDialog(this));
}

void KeywordToolbar::openDataPortability() {
  const QPointer<KeywordsCubit> keywords = cubit();
  DataPortabilityCubit* data = lookup<DataPortabilityCubit>(this);
  // The keywords holder is not passed on; it is only required to be open. The context is tested
  // here because it is dereferenced below, and without any of the three nothing opens.
  if (!keywords || !data || !m_state.contextUuid) return;
  showDataPortabilityDialog(this, data,
                            {.app = m_params.item,
                             .contextUuid = *m_state.contextUuid,
                             .selectedKeywordIds = m_state.selectedIds,
                             .onChanged = dataChangeReload(this),
                             .onClose = {}});
}

void KeywordToolbar::openColumnsDialog() {
  showKeywordColumnsDialog(this, m_state);
}

void KeywordToolbar::openUpdateDialog() {
  // The last argument uses the same test that shows "Migrar keywords" in `render()`: whether the
  // item is a temporary one.
  detach(showKeywordUpdateDialog(this, m_state, m_params.paused, m_params.item.type == PortfolioItemType::temporary));
}

void KeywordToolbar::openMigration() {
  detach(showKeywordMigrationDialog(this, m_params.item));
}

void KeywordToolbar::openDiscovery() {
  detach(showKeywordDiscoveryDialog(this));
}

}  // namespace qv
