// Layout and rendering of the add-keywords sheet, its rows and its skeleton, and the panel it
// stands on.
#include "views/keywords/keyword_picker_sheet.h"

#include "services/images/artwork_loader.h"
#include "state/keywords/keyword_picker_cubit.h"
#include "views/components/qv_parent_fitted_card.h"
#include "views/components/competitor_artwork.h"
#include "views/components/difficulty_progress.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_layout_items.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_overlay_card.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_shimmer.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"
#include "views/components/sparkline.h"
#include "views/navigation/view_scope.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <optional>

namespace qv {

namespace {

using Status = KeywordSearchStatus;

constexpr QColor kPickerErrorColor{0xC9, 0x36, 0x36};
constexpr int kPickerIconSize = 28;
// In pixels, not characters; longer labels are elided and keep their full text in the tooltip.
constexpr int kPickerChipMaxLabel = 220;
// Stands in for each optional value of a row that is missing: popularity, trend, difficulty and
// the competitor total.
const QString kPickerNotCalculated = QStringLiteral("Aún no calculado");

// Column widths of the results table, in column order.
constexpr int kPickerColumnWidths[] = {240, 120, 125, 125, 260, 130};

// For the longer explanations of the sheet, which wrap instead of forcing the body to their full
// width.
QLabel* pickerLabel(const tokens::TextStyle& style, const QString& text, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, text, parent);
  label->setWordWrap(true);
  return label;
}

// Hidden from the start, so the sheet opens without empty error lines; `render()` shows a label
// once the state has something for it.
QLabel* pickerErrorLabel(QWidget* parent, const QString& name) {
  QLabel* label = createQvTextLabel(tokens::bodyMedium, kPickerErrorColor, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->hide();
  return label;
}

// A framed box: the selection and the search field.
class PickerFrame final : public QWidget {
 public:
  // With `icon` the frame paints the search glass itself, so the widget laid out inside has to
  // leave room for it on the left.
  explicit PickerFrame(QWidget* parent, bool icon = false) : QWidget(parent), m_icon(icon) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px border on the pixel grid; on the bare rectangle
    // antialiasing would spread it over two pixels and cut its outer half.
    paintQvRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tokens::radiusMedium, tokens::white,
                      tokens::border, 1);
    // Drawn 12 px from the left and centred in height: in the 40 px search field it starts at (40
    // - 18) / 2 = 11.
    if (m_icon) paintQvIcon(painter, QvIcon::search, QRectF(12, (height() - 18) / 2.0, 18, 18), tokens::secondaryText);
  }

 private:
  bool m_icon;
};

// A sortable column heading: its label, blue with an arrow when it is the sorted column.
class PickerSortHeader final : public QWidget {
 public:
  // `ascending` has three cases: no value for a column that is not sorted, true for an upward and
  // false for a downward arrow. The header only displays the order; the picker decides what a
  // press makes of it.
  PickerSortHeader(const QString& label, std::optional<bool> ascending, bool enabled, std::function<void()> onPressed,
                   QWidget* parent)
      : QWidget(parent), m_onPressed(std::move(onPressed)) {
    QString text = label;
    if (ascending) text += *ascending ? QStringLiteral(" ↑") : QStringLiteral(" ↓");
    QLabel* title = createQvTextLabel(tokens::labelLarge, ascending ? QColor(0x2F, 0x61, 0xF3) : tokens::secondaryText,
                                      this);
    title->setText(text);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addStretch(1);
    const QString direction = ascending ? (*ascending ? QStringLiteral("ascendente") : QStringLiteral("descendente"))
                                        : QStringLiteral("sin ordenar");
    setToolTip(qvPlainToolTip(label + QStringLiteral(": ") + direction +
                              QStringLiteral(". Clic para cambiar; tercer clic restaura relevancia.")));
    // Qt sends no mouse events to a disabled widget, so this also blocks the press while a save
    // runs.
    setEnabled(enabled);
    if (enabled) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The command runs on release and only inside the header, so a press can be called off by
    // dragging away.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // A copy: the press re-renders the table this header belongs to.
    if (const auto command = m_onPressed) command();
  }

 private:
  std::function<void()> m_onPressed;
};

// A selected keyword: its text, cut beyond 220, and a delete button unless a save runs.
QWidget* pickerChip(const QString& keyword, bool removable, std::function<void()> onRemove, QWidget* parent) {
  auto* chip = new PickerFrame(parent);
  chip->setObjectName(QStringLiteral("keyword-picker-chip"));
  auto* layout = new QHBoxLayout(chip);
  // A chip with a delete button needs little room on the right, as the button brings its own;
  // without it the margin is 10 on both sides.
  layout->setContentsMargins(10, 2, removable ? 2 : 10, 2);
  layout->setSpacing(2);
  QLabel* label = createQvTextLabel(tokens::bodySmall, tokens::text, chip);
  label->setText(label->fontMetrics().elidedText(keyword, Qt::ElideRight, kPickerChipMaxLabel));
  label->setToolTip(qvPlainToolTip(keyword));
  layout->addWidget(label);
  // While a save runs the button is left out rather than disabled, and `onRemove` is dropped
  // unused.
  if (removable) {
    auto* remove = new QvIconButton({.icon = QvIcon::close,
                                     .tooltip = QStringLiteral("Quitar ") + keyword,
                                     .onPressed = std::move(onRemove),
                                     .size = QvButtonSize::small},
                                    chip);
    remove->setObjectName(QStringLiteral("keyword-picker-chip-remove"));
    layout->addWidget(remove);
  }
  return chip;
}

// The panel the sheet stands on: white with rounded top corners, on the bottom edge of the
// window, 1120 wide (less in a narrower window) and 88 % of its height.
class KeywordPickerPanel final : public QvParentFittedCard {
 public:
  explicit KeywordPickerPanel(QWidget* content)
      : QvParentFittedCard({.radius = tokens::radiusSheet,
                            .squareBottom = true,
                            .insets = KeywordPickerSheet::kPanelInsets,
                            .shadow = tokens::shadowLarge},
                           KeywordPickerSheet::kWidth, nullptr) {
    setObjectName(QStringLiteral("keyword-picker-panel"));
    setContent(content);
  }

 protected:
  void placeIn(const QRect& room) override {
    // In a room of 1400 × 800 at the origin, the panel is 1120 wide, starts at (1400 - 1120) / 2 =
    // 140, and is 704 high from y = 799 + 1 - 704 = 96. In a room narrower than 1120 it takes the
    // full width.
    const int width = std::min(KeywordPickerSheet::kWidth, room.width());
    const int height = int(std::lround(room.height() * KeywordPickerSheet::kHeightFraction));
    // `QRect::bottom()` is the last row inside the rectangle, one less than top plus height;
    // without the `+ 1` the panel would end a pixel above the window's edge.
    setGeometry(room.left() + (room.width() - width) / 2, room.bottom() + 1 - height, width, height);
  }
};

}  // namespace

// --- the sheet ---

KeywordPickerSheet::KeywordPickerSheet(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_picker(&read<KeywordPickerCubit>(parent)) {
  // The picker is read from `parent` in the initialiser list, so it has to be provided there or
  // above before the sheet is built.
  setObjectName(QStringLiteral("keyword-picker-sheet"));
  // The button callbacks and the search field hold this guarded pointer, so a late call after the
  // sheet has gone finds null and does nothing.
  const QPointer<KeywordPickerSheet> self(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // 1. Heading and close button; 2. the market line.
  auto* heading = new QHBoxLayout();
  heading->addWidget(createQvTextLabel(tokens::headlineLarge, QStringLiteral("Añadir keywords"), this), 1);
  m_close = new QvIconButton({.icon = QvIcon::close,
                              .tooltip = QStringLiteral("Cerrar"),
                              .onPressed =
                                  [self] {
                                    if (self && self->m_params.onClose) self->m_params.onClose();
                                  }},
                             this);
  m_close->setObjectName(QStringLiteral("keyword-picker-close"));
  heading->addWidget(m_close);
  column->addLayout(heading);
  QLabel* title = createQvTextLabel(tokens::bodyMedium, tokens::secondaryText, this);
  title->setObjectName(QStringLiteral("keyword-picker-title"));
  title->setText(m_params.title);
  column->addWidget(title);

  // 3. The body, scrollable both ways.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("keyword-picker-body"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  // Made without a parent; `setWidget` further down gives it to the scroll area.
  auto* body = new QWidget();
  body->setAutoFillBackground(false);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 8, 0);
  bodyColumn->setSpacing(14);

  auto* search = new QWidget(body);
  auto* searchColumn = new QVBoxLayout(search);
  searchColumn->setContentsMargins(0, 0, 0, 0);
  searchColumn->setSpacing(8);
  searchColumn->addWidget(createQvTextLabel(tokens::headlineSmall, QStringLiteral("Buscar oportunidades"), search));
  auto* field = new PickerFrame(search, true);
  field->setFixedHeight(40);
  m_input = new QLineEdit(field);
  m_input->setObjectName(QStringLiteral("keyword-picker-search"));
  m_input->setFrame(false);
  // The field and the picker share one limit, so the user cannot type a query longer than the
  // picker's maximum.
  m_input->setMaxLength(KeywordPickerCubit::kMaxQueryLength);
  m_input->setPlaceholderText(QStringLiteral("Escribe al menos 3 caracteres"));
  m_input->setAccessibleName(QStringLiteral("Buscar keywords"));
  m_input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
  auto* fieldLayout = new QHBoxLayout(field);
  // The 40 px on the left clear the painted search icon, which covers 12 to 30.
  fieldLayout->setContentsMargins(40, 0, 10, 0);
  fieldLayout->addWidget(m_input);
  // Each change of the text goes to the picker as it is. The sheet does not check the
  // three-character minimum; it only shows the status the picker reports.
  connect(m_input, &QLineEdit::textChanged, this, [self](const QString& text) {
    if (self && self->m_picker) self->m_picker->changeQuery(text);
  });
  searchColumn->addWidget(field);
  searchColumn->addWidget(
      pickerLabel(tokens::bodySmall, QStringLiteral("Tu keyword, coincidencias de la frase y palabras relacionadas."), search));
  searchColumn->addStretch(1);

  auto* selection = new QWidget(body);
  // Kept as a member because `eventFilter` moves this block between two grid cells when the width
  // changes.
  m_selection = selection;
  auto* selectionColumn = new QVBoxLayout(selection);
  selectionColumn->setContentsMargins(0, 0, 0, 0);
  selectionColumn->setSpacing(8);
  m_selectionHeading = createQvTextLabel(tokens::headlineSmall, selection);
  m_selectionHeading->setObjectName(QStringLiteral("keyword-picker-selection-heading"));
  selectionColumn->addWidget(m_selectionHeading);
  auto* box = new PickerFrame(selection);
  box->setObjectName(QStringLiteral("keyword-picker-selection"));
  // A fixed height with its own scroll area inside: a long selection scrolls within the box and
  // does not push the results down.
  box->setFixedHeight(100);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(1, 1, 1, 1);
  m_chipScroll = new QScrollArea(box);
  m_chipScroll->setFrameShape(QFrame::NoFrame);
  m_chipScroll->setWidgetResizable(true);
  // Chips wrap to the width of the box, so there is nothing to scroll sideways to.
  m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_chipScroll->viewport()->setAutoFillBackground(false);
  m_chips = new QWidget();
  m_chips->setAutoFillBackground(false);
  // The layout installs itself on `m_chips`, which is why the result is not stored and is reached
  // through `layout()` from here on.
  new QvWrapLayout(6, m_chips);
  m_chips->layout()->setContentsMargins(8, 8, 8, 8);
  m_chipScroll->setWidget(m_chips);
  m_chipScroll->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 6));
  // Repeated after `setWidget`, which switches the fill on again; without it the chips would stand
  // on a filled rectangle inside the frame.
  m_chips->setAutoFillBackground(false);
  boxLayout->addWidget(m_chipScroll);
  selectionColumn->addWidget(box);

  m_blocks = new QWidget(body);
  auto* blocks = new QGridLayout(m_blocks);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setHorizontalSpacing(20);
  blocks->setVerticalSpacing(14);
  // The grid begins with both blocks in one row; the filter installed below rearranges them when
  // the width asks for it.
  blocks->addWidget(search, 0, 0);
  blocks->addWidget(selection, 0, 1);
  blocks->setColumnStretch(0, 1);
  blocks->setColumnStretch(1, 1);
  m_blocks->installEventFilter(this);
  bodyColumn->addWidget(m_blocks);

  bodyColumn->addWidget(pickerLabel(
      tokens::bodySmall,
      QStringLiteral("Tendencia: posición de esta app en los últimos 30 días cerrados. Se ordena por las posiciones "
                     "ganadas entre el inicio y el final. En apps temporales aún no hay posicionamiento propio."),
      body));
  // A bare layout without a widget of its own. Once it is added to the body's column,
  // `m_results->parentWidget()` returns the body, and the render methods rely on that for the
  // parent of what they build.
  m_results = new QVBoxLayout();
  m_results->setSpacing(10);
  bodyColumn->addLayout(m_results);
  // Keeps short results at the top instead of spreading them over the height.
  bodyColumn->addStretch(1);
  scroll->setWidget(body);
  scroll->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 6) + qvThinScrollBarStyle(Qt::Horizontal, 6));
  // The card's white shows through; setWidget turned the body's own fill on.
  body->setAutoFillBackground(false);
  column->addWidget(scroll, 1);

  // 4. and 5. What the last save has to say; 6. the footer.
  m_saveError = pickerErrorLabel(this, QStringLiteral("keyword-picker-save-error"));
  column->addWidget(m_saveError);
  m_rejected = pickerErrorLabel(this, QStringLiteral("keyword-picker-rejected"));
  column->addWidget(m_rejected);
  auto* footer = new QHBoxLayout();
  footer->addStretch(1);
  m_cancel = new QvButton({.label = QStringLiteral("Cancelar"),
                           .tone = QvButtonTone::ghost,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed =
                               [self] {
                                 if (self && self->m_params.onClose) self->m_params.onClose();
                               }},
                          this);
  m_cancel->setObjectName(QStringLiteral("keyword-picker-cancel"));
  footer->addWidget(m_cancel);
  m_add = new QvButton({.label = QStringLiteral("Añadir keywords"),
                        .tone = QvButtonTone::primary,
                        .size = QvButtonSize::medium,
                        .variant = QvButtonVariant::text,
                        .onPressed =
                            [self] {
                              // Saving goes through `runSave()`, which waits for the picker and
                              // then reports to `onSaved`; the press itself returns at once.
                              if (self) self->runSave();
                            }},
                       this);
  m_add->setObjectName(QStringLiteral("keyword-picker-add"));
  footer->addWidget(m_add);
  column->addLayout(footer);

  // Later states are drawn on the next turn of the event loop, the present one right away by the
  // call below.
  if (m_picker) connect(m_picker, &CubitBase::changed, this, &KeywordPickerSheet::queueRender);
  render();
}

bool KeywordPickerSheet::eventFilter(QObject* watched, QEvent* event) {
  // Side by side from 650 wide, else the search above the selection.
  if (watched == m_blocks && event->type() == QEvent::Resize) {
    // Only a crossing of the limit moves the block, not each resize. At 700 the selection sits in
    // row 0, column 1; at 600 it goes to row 1, column 0.
    const bool wide = m_blocks->width() >= kSideBySideWidth;
    if (wide != m_sideBySide) {
      m_sideBySide = wide;
      auto* grid = static_cast<QGridLayout*>(m_blocks->layout());
      // Taken out of its old cell first, since adding it to the new one alone could leave two
      // entries for the same widget in the grid.
      grid->removeWidget(m_selection);
      grid->addWidget(m_selection, wide ? 0 : 1, wide ? 1 : 0);
      // When stacked, column 1 is empty and gets no stretch, so that the search and the selection
      // use the full width.
      grid->setColumnStretch(1, wide ? 1 : 0);
    }
  }
  // The resize is only observed; the base class's answer lets `m_blocks` handle it as usual.
  return QWidget::eventFilter(watched, event);
}

void KeywordPickerSheet::queueRender() {
  // Changes that come in quick succession share one render, which reads the latest state when it
  // runs.
  if (m_renderQueued) return;
  m_renderQueued = true;
  // Queued because the change often starts in a chip, heading or row button that the render
  // replaces; a direct call would retire that widget inside its own handler.
  QMetaObject::invokeMethod(this, &KeywordPickerSheet::render, Qt::QueuedConnection);
}

// Does not cancel a render that is already queued; that one still runs and draws the state again.
void KeywordPickerSheet::renderNow() { render(); }

void KeywordPickerSheet::render() {
  // Cleared before the state is read, so a later change can queue the next render.
  m_renderQueued = false;
  // With the picker gone the sheet stays as it was last drawn.
  if (!m_picker) return;
  const KeywordPickerState& state = m_picker->state();
  // Closing is off during a save, as is "Cancelar" below; `canDismiss` holds the presenter to the
  // same rule.
  m_close->setParams({.icon = QvIcon::close,
                      .tooltip = QStringLiteral("Cerrar"),
                      .onPressed =
                          [self = QPointer<KeywordPickerSheet>(this)] {
                            if (self && self->m_params.onClose) self->m_params.onClose();
                          },
                      .enabled = !state.saving});
  // The query is frozen during a save together with the chips, the headings, the rows and the
  // pager, so nothing the user does changes the selection being sent.
  m_input->setEnabled(!state.saving);
  renderSelection(state);
  renderResults(state);

  m_saveError->setVisible(state.saveError.has_value());
  if (state.saveError) m_saveError->setText(state.saveError->message());
  // A save without rejections leaves this line hidden. With 8 added and 2 rejected it reads "8
  // añadidas; 2 rechazadas. Revisa las seleccionadas."
  const bool rejected = state.result && state.result->rejected >= 1;
  m_rejected->setVisible(rejected);
  if (rejected)
    m_rejected->setText(QString::number(state.result->added) + QStringLiteral(" añadidas; ") +
                        QString::number(state.result->rejected) +
                        QStringLiteral(" rechazadas. Revisa las seleccionadas."));

  // The existing parameters are changed and set back, which keeps the press handler given in the
  // constructor.
  QvButton::Params cancel = m_cancel->params();
  cancel.enabled = !state.saving;
  m_cancel->setParams(cancel);
  QvButton::Params add = m_add->params();
  add.loading = state.saving;
  // An empty selection cannot be saved, and a running save cannot be started twice from this
  // button.
  add.enabled = !state.saving && !state.selected.isEmpty();
  m_add->setParams(add);
}

void KeywordPickerSheet::renderSelection(const KeywordPickerState& state) {
  // The 100 here is plain text. The limit itself is `KeywordPickerState::kMaxSelected`, applied in
  // `buildRow`, and the two have to be changed together.
  m_selectionHeading->setText(QStringLiteral("Seleccionadas (") + QString::number(state.selected.size()) +
                              QStringLiteral("/100)"));
  // The chips are rebuilt from the state in each render, so the former ones go first.
  retireQvLayoutItems(m_chips->layout());
  if (state.selected.isEmpty()) {
    m_chips->layout()->addWidget(
        createQvTextLabel(tokens::bodySmall, QStringLiteral("Añade keywords desde las sugerencias."), m_chips));
    return;
  }
  const QPointer<KeywordPickerCubit> picker = m_picker;
  for (const KeywordCandidateBo& candidate : state.selected) {
    // The chip's handler needs its own copy, because removing a keyword changes the list this
    // reference points into.
    const QString keyword = candidate.keyword;
    m_chips->layout()->addWidget(pickerChip(keyword, !state.saving,
                                            [picker, keyword] {
                                              if (picker) picker->remove(keyword);
                                            },
                                            m_chips));
  }
}

// Puts up to three parts below each other: a line for the status, the table and the pager. The
// table depends on the items and not on the status, so earlier rows remain visible under the
// spinner or an error.
void KeywordPickerSheet::renderResults(const KeywordPickerState& state) {
  retireQvLayoutItems(m_results);
  const QPointer<KeywordPickerCubit> picker = m_picker;
  // The scroll body, which becomes the parent of the widgets added here.
  QWidget* host = m_results->parentWidget();
  switch (state.status) {
    case Status::idle:
      m_results->addWidget(createQvTextLabel(tokens::bodyMedium, QStringLiteral("Introduce 3 caracteres para buscar."), host));
      break;
    case Status::waiting:
    case Status::loading:
      // The skeleton stands in for a table only when there is none; with rows on screen a small
      // spinner above them is enough and the page does not jump.
      if (state.items.isEmpty()) {
        m_results->addWidget(new KeywordSearchSkeleton(host));
      } else {
        auto* spinner = new QvActivityIndicator(20, 2, host);
        spinner->setObjectName(QStringLiteral("keyword-picker-spinner"));
        m_results->addWidget(spinner, 0, Qt::AlignLeft);
      }
      break;
    case Status::error: {
      auto* row = new QWidget(host);
      row->setObjectName(QStringLiteral("keyword-picker-error"));
      auto* layout = new QHBoxLayout(row);
      layout->setContentsMargins(0, 0, 0, 0);
      QLabel* message = createQvTextLabel(tokens::bodyMedium, kPickerErrorColor, row);
      message->setWordWrap(true);
      message->setText(state.error ? state.error->message() : QString());
      layout->addWidget(message, 1);
      auto* retry = new QvButton({.label = QStringLiteral("Reintentar"),
                                  .tone = QvButtonTone::secondary,
                                  .size = QvButtonSize::small,
                                  .variant = QvButtonVariant::text,
                                  .enabled = !state.saving,
                                  .onPressed =
                                      [picker] {
                                        // Detached like the page changes: the press does not wait,
                                        // and the new status comes back as another render.
                                        if (picker) detach(picker->retry());
                                      }},
                                 row);
      retry->setObjectName(QStringLiteral("keyword-picker-retry"));
      layout->addWidget(retry);
      m_results->addWidget(row);
      break;
    }
    // No status line of its own: the rows below are the result.
    case Status::loaded:
      break;
  }
  if (!state.items.isEmpty()) {
    m_results->addWidget(createQvTextLabel(tokens::bodySmall, QStringLiteral("Hasta 100 sugerencias · 20 por página"), host));
    m_results->addWidget(buildTable(state));
  }
  // Shown as well on the last page, where `hasMore` is false but the way back is needed. A result
  // that fits on page 1 has no pager.
  if (state.hasMore || state.page > 1) m_results->addWidget(buildPager(state));
}

QWidget* KeywordPickerSheet::buildTable(const KeywordPickerState& state) {
  auto* table = new QWidget(m_results->parentWidget());
  table->setObjectName(QStringLiteral("keyword-picker-table"));
  // In a narrower body the table keeps this width and the scroll area scrolls sideways. The fixed
  // columns take 1000 px, with five gaps of 12 and two margins of 8 a total of 1076.
  table->setMinimumWidth(kTableMinWidth);
  auto* rows = new QVBoxLayout(table);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  auto* header = new QWidget(table);
  header->setObjectName(QStringLiteral("keyword-picker-header"));
  auto* headerLayout = new QHBoxLayout(header);
  // Margins at the sides and spacing match those in `buildRow`; together with the shared column
  // widths they keep headings and cells aligned.
  headerLayout->setContentsMargins(8, 6, 8, 6);
  headerLayout->setSpacing(12);
  const QPointer<KeywordPickerCubit> picker = m_picker;
  const QString labels[] = {QStringLiteral("Keyword"),     QStringLiteral("Popularidad"), QStringLiteral("Tendencia"),
                            QStringLiteral("Dificultad"),  QStringLiteral("Competidores"), QStringLiteral("Acciones")};
  for (int column = 0; column < 6; ++column) {
    QWidget* cell = nullptr;
    // Popularity, trend and difficulty can be sorted. Columns 1 to 3 map to entries 0 to 2 of
    // `kKeywordCandidateSorts`, so the order of that array has to follow the order of the labels
    // above.
    if (column >= 1 && column <= 3) {
      const KeywordCandidateSort sort = kKeywordCandidateSorts[column - 1];
      // Stays empty unless this is the sorted column, which the heading shows as "sin ordenar" and
      // without an arrow.
      std::optional<bool> ascending;
      if (state.sort == sort) ascending = state.sortAscending;
      cell = new PickerSortHeader(labels[column], ascending, !state.saving,
                                  [picker, sort] {
                                    if (picker) picker->sortBy(sort);
                                  },
                                  header);
      cell->setObjectName(QStringLiteral("keyword-picker-sort-") + wireName(sort));
    } else {
      cell = createQvTextLabel(tokens::labelLarge, tokens::secondaryText, header);
      static_cast<QLabel*>(cell)->setText(labels[column]);
    }
    cell->setFixedWidth(kPickerColumnWidths[column]);
    headerLayout->addWidget(cell);
  }
  headerLayout->addStretch(1);
  rows->addWidget(header);
  // The rows are made without a parent; adding them to the layout of `table` gives them one. The
  // index serves only for their object names.
  for (int index = 0; index < state.items.size(); ++index) rows->addWidget(buildRow(state, state.items[index], index));
  return table;
}

QWidget* KeywordPickerSheet::buildRow(const KeywordPickerState& state, const KeywordCandidateBo& candidate, int index) {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("keyword-picker-row-") + QString::number(index));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  // Sets a cell's width from the table the header uses and returns the cell, so it can be passed
  // straight to `addWidget`.
  const auto fixed = [](QWidget* cell, int column) {
    cell->setFixedWidth(kPickerColumnWidths[column]);
    return cell;
  };

  // Keyword: two lines at most, and "Nueva keyword" for one not in the catalogue.
  auto* keywordCell = new QWidget(row);
  auto* keywordColumn = new QVBoxLayout(keywordCell);
  keywordColumn->setContentsMargins(0, 0, 0, 0);
  keywordColumn->setSpacing(2);
  QLabel* keyword = createQvTextLabel(tokens::bodyMedium, keywordCell);
  keyword->setObjectName(QStringLiteral("keyword-picker-keyword"));
  keyword->setWordWrap(true);
  // Limits the wrapped label to two lines. The text is elided first to two cell widths less one
  // average character: with 7 px characters, 480 - 7 = 473 px. The tooltip keeps the whole
  // keyword.
  keyword->setMaximumHeight(2 * keyword->fontMetrics().lineSpacing());
  keyword->setText(keyword->fontMetrics().elidedText(candidate.keyword, Qt::ElideRight,
                                                     2 * kPickerColumnWidths[0] - keyword->fontMetrics().averageCharWidth()));
  keyword->setToolTip(qvPlainToolTip(candidate.keyword));
  keywordColumn->addWidget(keyword);
  // A candidate without a uuid is the one marked as new.
  if (!candidate.keywordUuid) {
    QLabel* fresh = createQvTextLabel(tokens::bodySmall, QStringLiteral("Nueva keyword"), keywordCell);
    fresh->setObjectName(QStringLiteral("keyword-picker-new"));
    keywordColumn->addWidget(fresh);
  }
  layout->addWidget(fixed(keywordCell, 0));

  layout->addWidget(fixed(createQvTextLabel(tokens::bodyMedium,
                                            candidate.popularity ? QString::number(*candidate.popularity)
                                                                 : kPickerNotCalculated,
                                            row),
                          1));

  // A line needs at least two points; with one or none the cell shows the text instead.
  if (candidate.trend.size() >= 2) {
    // The values are positions in a ranking, where 1 is the best, hence `lowerIsBetter`: a falling
    // number is a gain.
    auto* trend = new Sparkline(
        {.values = candidate.trend, .variant = SparklineVariant::area, .lowerIsBetter = true, .showDots = true}, row);
    trend->setFixedHeight(30);
    layout->addWidget(fixed(trend, 2));
  } else {
    layout->addWidget(fixed(createQvTextLabel(tokens::bodyMedium, kPickerNotCalculated, row), 2));
  }

  if (candidate.difficulty) {
    layout->addWidget(fixed(new DifficultyProgress(*candidate.difficulty, row), 3));
  } else {
    layout->addWidget(fixed(createQvTextLabel(tokens::bodyMedium, kPickerNotCalculated, row), 3));
  }

  // A missing total and a total of zero are different cases: the first gives "Aún no calculado",
  // the second goes on below and reads "0 resultados".
  if (!candidate.competitorTotal) {
    layout->addWidget(fixed(createQvTextLabel(tokens::bodyMedium, kPickerNotCalculated, row), 4));
  } else {
    auto* competitors = new QWidget(row);
    competitors->setObjectName(QStringLiteral("keyword-picker-competitors"));
    auto* icons = new QHBoxLayout(competitors);
    icons->setContentsMargins(0, 0, 0, 0);
    icons->setSpacing(4);
    // Copied out of the parameters so that each icon gets its own callback, independent of the
    // sheet's members.
    const auto onOpenApp = m_params.onOpenApp;
    for (const KeywordCompetitorPreviewBo& preview : candidate.competitors)
      icons->addWidget(new CompetitorArtwork({.preview = preview,
                                              .size = kPickerIconSize,
                                              .radius = 6,
                                              .tooltip = QString::number(preview.position) + QStringLiteral(". ") +
                                                         preview.name,
                                              .onOpen = onOpenApp},
                                             competitors));
    const int shown = int(candidate.competitors.size());
    // Counts what the icons leave out: 5 icons of 42 competitors give "+37". When the icons
    // already show them all, 3 of 3, the total itself is written: "3 resultados".
    const QString more = shown < *candidate.competitorTotal
                             ? QStringLiteral("+") + QString::number(*candidate.competitorTotal - shown)
                             : QString::number(*candidate.competitorTotal) + QStringLiteral(" resultados");
    QLabel* moreLabel = createQvTextLabel(tokens::bodySmall, more, competitors);
    moreLabel->setObjectName(QStringLiteral("keyword-picker-competitor-total"));
    icons->addWidget(moreLabel);
    icons->addStretch(1);
    layout->addWidget(fixed(competitors, 4));
  }

  // The picker is asked with both text and uuid, since a new keyword has no uuid to be recognised
  // by.
  const bool selected = m_picker && m_picker->isSelected(candidate.keyword, candidate.keywordUuid);
  QString action = QStringLiteral("Seleccionar");
  // Being tracked already takes precedence over being selected in the label; either state disables
  // the button.
  if (candidate.alreadyTracked) action = QStringLiteral("Ya rastreada");
  else if (selected) action = QStringLiteral("Seleccionada");
  const QPointer<KeywordPickerCubit> picker = m_picker;
  // Off during a save, for a keyword already selected or tracked, and for the remaining rows once
  // the selection has reached its maximum. Removing a chip brings them back with the next render.
  auto* button = new QvButton({.label = action,
                               .tone = QvButtonTone::secondary,
                               .size = QvButtonSize::small,
                               .variant = QvButtonVariant::text,
                               .enabled = !state.saving && !selected && !candidate.alreadyTracked &&
                                          state.selected.size() < KeywordPickerState::kMaxSelected,
                               .onPressed =
                                   [picker, candidate] {
                                     // The candidate is held by value: the items it came from may
                                     // have been replaced by the time of the press.
                                     if (picker) picker->select(candidate);
                                   }},
                              row);
  button->setObjectName(QStringLiteral("keyword-picker-select"));
  auto* actionCell = new QWidget(row);
  auto* actionLayout = new QHBoxLayout(actionCell);
  actionLayout->setContentsMargins(0, 0, 0, 0);
  actionLayout->addWidget(button);
  actionLayout->addStretch(1);
  layout->addWidget(fixed(actionCell, 5));
  layout->addStretch(1);
  return row;
}

QWidget* KeywordPickerSheet::buildPager(const KeywordPickerState& state) {
  auto* pager = new QWidget(m_results->parentWidget());
  pager->setObjectName(QStringLiteral("keyword-picker-pager"));
  auto* layout = new QHBoxLayout(pager);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // A search in progress blocks paging as much as a save does, so page changes cannot pile up.
  const bool idle = !state.searching() && !state.saving;
  const QPointer<KeywordPickerCubit> picker = m_picker;
  auto* previous = new QvButton({.label = QStringLiteral("Anterior"),
                                 .tone = QvButtonTone::secondary,
                                 .size = QvButtonSize::small,
                                 .variant = QvButtonVariant::text,
                                 .enabled = idle && state.page != 1,
                                 .onPressed =
                                     [picker] {
                                       if (picker) detach(picker->previousPage());
                                     }},
                                pager);
  previous->setObjectName(QStringLiteral("keyword-picker-previous"));
  QLabel* page = createQvTextLabel(tokens::bodyMedium, QStringLiteral("Página ") + QString::number(state.page), pager);
  page->setObjectName(QStringLiteral("keyword-picker-page"));
  // Page 4 is the last one with a way forward, which ends at page 5: five pages of 20 are the 100
  // suggestions announced above the table.
  auto* next = new QvButton({.label = QStringLiteral("Siguiente"),
                             .tone = QvButtonTone::secondary,
                             .size = QvButtonSize::small,
                             .variant = QvButtonVariant::text,
                             .enabled = idle && state.hasMore && state.page <= 4,
                             .onPressed =
                                 [picker] {
                                   if (picker) detach(picker->nextPage());
                                 }},
                            pager);
  next->setObjectName(QStringLiteral("keyword-picker-next"));
  layout->addStretch(1);
  layout->addWidget(previous);
  layout->addWidget(page);
  layout->addWidget(next);
  layout->addStretch(1);
  return pager;
}

void KeywordPickerSheet::runSave() {
  if (!m_picker) return;
  // The lambda captures nothing and takes both pointers as parameters. Parameters are copied into
  // the coroutine's frame, while captures would die with the temporary lambda at the first
  // suspension.
  detach([](QPointer<KeywordPickerSheet> self, QPointer<KeywordPickerCubit> picker) -> Task<void> {
    auto saving = picker->save();
    // The sheet can be closed or destroyed during this wait, which is why `self` is checked again
    // before the callback is used.
    const bool saved = co_await std::move(saving);
    // Only while the sheet is still on screen.
    if (!saved || !self || !self->isVisible() || !self->m_params.onSaved) co_return;
    // Called through a copy, because the callback may take the sheet away together with its
    // parameters.
    const auto onSaved = self->m_params.onSaved;
    onSaved();
  }(QPointer<KeywordPickerSheet>(this), m_picker));
}

// --- the skeleton ---

namespace {

// A plain block in the border colour. The window fill from the palette is enough, so no paint code
// is needed; without auto-fill the bar would stay invisible.
QWidget* skeletonBar(int width, int height, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setFixedSize(width, height);
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, tokens::border);
  bar->setPalette(palette);
  return bar;
}

}  // namespace

KeywordSearchSkeleton::KeywordSearchSkeleton(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("keyword-search-skeleton"));
  setAccessibleName(QStringLiteral("Buscando palabras clave"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(new QvActivityIndicator(20, 2, this), 0, Qt::AlignLeft);

  // Built without a parent, because the shimmer made at the end receives it as its child.
  auto* table = new QWidget();
  table->setObjectName(QStringLiteral("keyword-search-skeleton-table"));
  // The same minimum width, labels and column widths as the real table, so the columns stay in
  // place when the results replace the skeleton.
  table->setMinimumWidth(KeywordPickerSheet::kTableMinWidth);
  auto* rows = new QVBoxLayout(table);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* header = new QWidget(table);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(8, 6, 8, 6);
  headerLayout->setSpacing(12);
  const QString labels[] = {QStringLiteral("Keyword"),    QStringLiteral("Popularidad"),  QStringLiteral("Tendencia"),
                            QStringLiteral("Dificultad"), QStringLiteral("Competidores"), QStringLiteral("Acciones")};
  for (int i = 0; i < 6; ++i) {
    QLabel* label = createQvTextLabel(tokens::labelLarge, tokens::secondaryText, header);
    label->setText(labels[i]);
    label->setFixedWidth(kPickerColumnWidths[i]);
    headerLayout->addWidget(label);
  }
  headerLayout->addStretch(1);
  rows->addWidget(header);
  for (int r = 0; r < 3; ++r) {
    auto* row = new QWidget(table);
    row->setObjectName(QStringLiteral("keyword-search-skeleton-") + QString::number(r));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 10, 8, 10);
    layout->setSpacing(12);
    // Puts `content` into a holder as wide as the column and returns the holder's inner layout, so
    // that a caller can add more to the same cell, as the competitors column does.
    const auto cell = [&](int column, QWidget* content) {
      auto* holder = new QWidget(row);
      holder->setFixedWidth(kPickerColumnWidths[column]);
      auto* inner = new QHBoxLayout(holder);
      inner->setContentsMargins(0, 0, 0, 0);
      inner->setSpacing(3);
      // The bars are made without a parent; from here on the holder owns them.
      content->setParent(holder);
      inner->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
      layout->addWidget(holder);
      return inner;
    };
    // The middle row gets a longer bar, so the placeholder looks like keywords of different
    // lengths.
    cell(0, skeletonBar(r == 1 ? 160 : 110, 12, nullptr));
    cell(1, skeletonBar(40, 12, nullptr));
    auto* chart = new QWidget();
    auto* bars = new QHBoxLayout(chart);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(3);
    // Heights step through 8, 12, 16, 20, 24 and 28. Row 0 starts at 8, row 1 at 8 + 4 × 3 = 20
    // and row 2 at 8 again, since 6 % 6 is 0. Twelve bars and eleven gaps take 72 + 33 = 105 px of
    // the 125 px column.
    for (int b = 0; b < 12; ++b) bars->addWidget(skeletonBar(6, 8 + 4 * ((3 * r + b) % 6), chart), 0, Qt::AlignBottom);
    cell(2, chart);
    cell(3, skeletonBar(100, 8, nullptr));
    // The first square comes with the cell and four more follow, then a short bar for the total: 5
    // × 28 + 30 + 5 × 3 = 185 px, within the 260 of the column.
    QHBoxLayout* squares = cell(4, skeletonBar(kPickerIconSize, kPickerIconSize, nullptr));
    for (int s = 1; s < 5; ++s) squares->addWidget(skeletonBar(kPickerIconSize, kPickerIconSize, nullptr));
    squares->addWidget(skeletonBar(30, 10, nullptr));
    squares->addStretch(1);
    cell(5, skeletonBar(80, 28, nullptr));
    layout->addStretch(1);
    rows->addWidget(row);
  }
  auto* shimmer = new QvShimmer({.child = table}, this);
  shimmer->setAccessibleName(QString());
  column->addWidget(shimmer);
}

// --- presenting ---

QvModalPresenter* presentKeywordPickerSheet(QWidget* anchor, KeywordPickerCubit* picker,
                                            KeywordPickerSheet::Params params) {
  // The sheet lives in the overlay layer, outside the opener's tree: it gets the picker here.
  auto* scope = new QWidget();
  // Needed before the sheet is built, which reads the picker from `scope`. It is borrowed, so the
  // caller goes on owning it.
  provideBorrowed<KeywordPickerCubit>(scope, picker);
  // Looked up from the opener, because nothing above `scope` leads there. It has to come before
  // the sheet too: the constructor already renders and may build competitor icons. Without a
  // loader the sheet is shown all the same.
  if (ArtworkLoader* loader = lookup<ArtworkLoader>(anchor)) provideBorrowed<ArtworkLoader>(scope, loader);
  auto* layout = new QVBoxLayout(scope);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* sheet = new KeywordPickerSheet(std::move(params), scope);
  layout->addWidget(sheet);
  // The panel takes `scope` as its content, with the sheet inside, and is itself handed to the
  // presenter below.
  auto* panel = new KeywordPickerPanel(scope);
  // A save in progress is the one thing that blocks dismissal. If the picker has gone or is
  // closed, the sheet can always be dismissed.
  const QPointer<KeywordPickerCubit> guard(picker);
  QvModalPresenter* presenter = QvModalPresenter::presentSheet(
      anchor, panel,
      {.content = nullptr,
       .width = KeywordPickerSheet::kWidth,
       .canDismiss = [guard] { return !guard || guard->isClosed() || !guard->state().saving; }});
  // Done after presenting, when the field is part of the window, so the user can type without
  // clicking first.
  sheet->searchInput()->setFocus(Qt::OtherFocusReason);
  return presenter;
}

}  // namespace qv
