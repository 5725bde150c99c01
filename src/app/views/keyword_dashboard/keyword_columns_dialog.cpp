// Rows, drag reordering and the two final actions of the columns dialog.
#include "views/keyword_dashboard/keyword_columns_dialog.h"

#include "core/task.h"
#include "state/keywords/keyword_table_settings.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_slider.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qv {

namespace {

// Edits a copy of the column layout and hands it over only when saved. The constructor fills a
// draft from the given state and builds the fixed frame. After that, a hide, show or drop first
// changes the draft, and only a change that took effect makes rebuildRows throw away the row box
// and build a new one. A slider move writes to the draft without a rebuild, so the slider being
// dragged survives. Save and reset pass their request to the cubit and then close through the
// onClose callback that the opener tied to the presenter.
constexpr int kColumnsDialogRowGap = 8;
constexpr double kColumnsDialogKeywordStart = 270.0;
constexpr double kColumnsDialogOtherStart = 105.0;

// Serves both the slider's range and the clamp in sliderWidth. The two must agree, or a slider
// could be given a position outside its own range.
double columnsDialogMinimum(KeywordColumnBo column) {
  return column == KeywordColumnBo::keyword ? kMinKeywordTextColumnWidth : kMinKeywordColumnWidth;
}

// Builds the object names under which rebuildRows registers the row controls and the accessors
// find them again, so a prefix changed in one place must change in the other.
QString columnsDialogName(const char* prefix, KeywordColumnBo column) {
  return QLatin1String(prefix) + valueName(column);
}

QFrame* columnsDialogRowFrame(QWidget* parent) {
  auto* row = new QFrame(parent);
  // The style sheet below selects by this name, which keeps the background and border on the frame
  // itself; without a selector the labels and buttons inside would inherit them.
  row->setObjectName(QStringLiteral("keywordColumnRow"));
  row->setStyleSheet(QStringLiteral("#keywordColumnRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
                         .arg(qvCss(tokens::white), qvCss(tokens::border)));
  return row;
}

QvIconButton* columnsDialogIconButton(QvIcon icon, const QString& tooltip, const QString& name,
                                      std::function<void()> onPressed, QWidget* parent) {
  auto* button = new QvIconButton(
      {.icon = icon, .tooltip = tooltip, .onPressed = std::move(onPressed), .size = QvButtonSize::small}, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

QString keywordColumnLabel(KeywordColumnBo column) {
  // There is no default branch, so a compiler that checks switches can point out a new enum value
  // without a label. A value outside the enum falls through to the empty string.
  switch (column) {
    case KeywordColumnBo::keyword: return QStringLiteral("Keyword");
    case KeywordColumnBo::rank: return QStringLiteral("Rank");
    case KeywordColumnBo::change: return QStringLiteral("Cambio");
    case KeywordColumnBo::popularity: return QStringLiteral("Popularidad");
    case KeywordColumnBo::difficulty: return QStringLiteral("Dificultad");
    case KeywordColumnBo::trend: return QStringLiteral("Tendencia");
    case KeywordColumnBo::competitors: return QStringLiteral("Competidores");
    case KeywordColumnBo::tags: return QStringLiteral("Etiquetas");
    case KeywordColumnBo::note: return QStringLiteral("Nota");
  }
  return QString();
}

double keywordColumnSliderStart(KeywordColumnBo column) {
  return column == KeywordColumnBo::keyword ? kColumnsDialogKeywordStart : kColumnsDialogOtherStart;
}

// ---- KeywordColumnsDraft

QList<KeywordColumnBo> KeywordColumnsDraft::hidden() const {
  QList<KeywordColumnBo> columns;
  // Walks the full column table rather than remembering what was hidden, so the order of hiding
  // leaves no trace: hide tags, then rank, and both come back in table order.
  for (const KeywordColumnBo column : kKeywordColumns)
    if (!visible.contains(column)) columns << column;
  return columns;
}

double KeywordColumnsDraft::sliderWidth(KeywordColumnBo column) const {
  // A stored width wins over the start position, and the clamp applies to both. With nothing
  // stored the keyword column asks for 270; a stored width above the maximum yields the maximum,
  // while the map keeps the original number.
  const double width = widths.value(column, keywordColumnSliderStart(column));
  return std::clamp(width, columnsDialogMinimum(column), kMaxKeywordColumnWidth);
}

bool KeywordColumnsDraft::hide(KeywordColumnBo column) {
  // Checked here as well as in the dialog, which gives the keyword row no hide button, so the rule
  // also holds for other callers of the draft.
  if (column == KeywordColumnBo::keyword) return false;
  // The column's entry in widths stays, so hiding and showing it again within one opening brings
  // back its width, though not its place.
  return visible.removeAll(column) > 0;
}

bool KeywordColumnsDraft::show(KeywordColumnBo column) {
  // Refusing a column that is already listed keeps the list free of duplicates, which
  // dropVisibleRow relies on when it looks up a column's index.
  if (visible.contains(column)) return false;
  visible << column;
  return true;
}

bool KeywordColumnsDraft::move(int from, int to) {
  // An empty list always leaves here, because any from is then out of range. The clamp below
  // therefore never gets an upper bound of -1.
  if (from < 0 || from >= visible.size()) return false;
  to = std::clamp(to, 0, static_cast<int>(visible.size()) - 1);
  if (from == to) return false;
  // The column is taken out and put back at index to in the resulting list. Moving index 1 to 3 in
  // keyword, rank, change, tags gives keyword, change, tags, rank.
  visible.move(from, to);
  return true;
}

// ---- the drag handle

// Pressed and dragged, it lets go of its row over another visible row; the dialog moves it there.
class KeywordColumnsDialog::Handle final : public QvGlyph {
 public:
  Handle(KeywordColumnBo column, KeywordColumnsDialog* dialog, QWidget* parent)
      : QvGlyph({.icon = QvIcon::dragHandle, .size = 18, .color = tokens::faintText}, parent),
        m_column(column),
        m_dialog(dialog) {
    setCursor(Qt::OpenHandCursor);
    setToolTip(qvPlainToolTip(QStringLiteral("Arrastrar para ordenar")));
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // Set only by a left press. Qt keeps sending mouse events to the pressed widget until release,
    // so the release arrives here even when the pointer is over another row.
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Releasing another button in the middle of a drag ends nothing; the drag lasts until the left
    // button goes up.
    if (!m_dragging || event->button() != Qt::LeftButton) return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    event->accept();
    // The drop rebuilds the rows, this handle's included: it goes once control is back in the loop.
    const QPointer<KeywordColumnsDialog> dialog = m_dialog;
    // Global coordinates, because the drop usually lies outside this handle and the dialog
    // compares the point with rows that have their own local origins.
    const int y = qRound(event->globalPosition().y());
    if (dialog) dialog->dropVisibleRow(m_column, y);
  }

 private:
  KeywordColumnBo m_column;
  QPointer<KeywordColumnsDialog> m_dialog;
  bool m_dragging = false;
};

// ---- KeywordColumnsDialog

KeywordColumnsDialog::KeywordColumnsDialog(Params params, KeywordsCubit* cubit, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(cubit) {
  setObjectName(QStringLiteral("keywordColumnsDialog"));
  // Copies of both containers, so edits never reach m_params.state and closing without saving
  // needs no undo.
  m_draft = {.visible = m_params.state.visibleColumns, .widths = m_params.state.columnWidths};

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  QLabel* title = createQvTextLabel(tokens::headlineMedium, QStringLiteral("Personalizar columnas"), this);
  title->setObjectName(QStringLiteral("keywordColumnsTitle"));
  column->addWidget(title);

  const QvScrollList scroll = createQvScrollList(Qt::Vertical, 8, this);
  scroll.area->setObjectName(QStringLiteral("keywordColumnsList"));
  scroll.area->setFixedSize(kContentWidth, kContentHeight);
  scroll.layout->setContentsMargins(0, 0, 8, 0);
  scroll.layout->setSpacing(0);
  auto* rowsBox = new QWidget(scroll.content);
  m_rows = new QVBoxLayout(rowsBox);
  m_rows->setContentsMargins(0, 0, 0, 0);
  m_rows->setSpacing(kColumnsDialogRowGap);
  // Index 0 puts the rows ahead of the stretch that ends the list's layout, which keeps a short
  // list at the top.
  scroll.layout->insertWidget(0, rowsBox);
  column->addWidget(scroll.area);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  // Both button callbacks hold a guarded pointer, so a press handled after the dialog is gone does
  // nothing.
  const QPointer<KeywordColumnsDialog> self(this);
  m_reset = new QvButton({.label = QStringLiteral("Restablecer"),
                          .tone = QvButtonTone::secondary,
                          .size = QvButtonSize::medium,
                          .variant = QvButtonVariant::text,
                          .onPressed = [self] { if (self) self->reset(); }},
                         this);
  m_reset->setObjectName(QStringLiteral("keywordColumnsReset"));
  m_save = new QvButton({.label = QStringLiteral("Guardar"),
                         .tone = QvButtonTone::primary,
                         .size = QvButtonSize::medium,
                         .variant = QvButtonVariant::text,
                         .onPressed = [self] { if (self) self->save(); }},
                        this);
  m_save->setObjectName(QStringLiteral("keywordColumnsSave"));
  actions->addWidget(m_reset);
  actions->addWidget(m_save);
  column->addLayout(actions);

  rebuildRows();
}

void KeywordColumnsDialog::rebuildRows() {
  // The pressed button's row goes with the rest, once control is back in the event loop.
  if (m_rowsBox) {
    m_rowsBox->hide();
    m_rows->removeWidget(m_rowsBox);
    m_rowsBox->deleteLater();
  }
  // These pointers belong to the old box, which is about to be deleted. Left in place, they would
  // make the next drop measure dead rows.
  m_visibleRows.clear();
  // Filled without a parent and handed to the layout on the last line, so the new list enters the
  // dialog in one step.
  m_rowsBox = new QWidget();
  auto* list = new QVBoxLayout(m_rowsBox);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(kColumnsDialogRowGap);
  const QPointer<KeywordColumnsDialog> self(this);

  for (const KeywordColumnBo column : m_draft.visible) {
    QFrame* row = columnsDialogRowFrame(m_rowsBox);
    row->setProperty("keywordColumn", valueName(column));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 10, 8);
    line->setSpacing(10);
    // The keyword row gets a handle too: it cannot be hidden, but it can be moved.
    auto* handle = new Handle(column, this, row);
    handle->setObjectName(columnsDialogName("keywordColumnHandle_", column));
    line->addWidget(handle);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(createQvTextLabel(tokens::labelLarge, keywordColumnLabel(column), row));
    // A wheel turn over the list scrolls it; only a slider the user took moves with the wheel.
    auto* slider = new QvSlider(Qt::Horizontal, row);
    slider->setObjectName(columnsDialogName("keywordColumnSlider_", column));
    slider->setRange(static_cast<int>(columnsDialogMinimum(column)), static_cast<int>(kMaxKeywordColumnWidth));
    // Range and value are set before valueChanged is connected. The other way round, just opening
    // the dialog would store a width for every visible column. Rounding turns 142.6 into 143,
    // where a plain cast would give 142.
    slider->setValue(static_cast<int>(std::lround(m_draft.sliderWidth(column))));
    slider->setAccessibleName(QStringLiteral("Ancho de ") + keywordColumnLabel(column));
    // Only a moved slider stores a width; the start position alone stores nothing.
    connect(slider, &QSlider::valueChanged, this, [self, column](int value) {
      if (self) self->m_draft.widths.insert(column, value);
    });
    texts->addWidget(slider);
    line->addLayout(texts, 1);

    if (column == KeywordColumnBo::keyword) {
      auto* lock = new QvGlyph({.icon = QvIcon::lock,
                                .size = 18,
                                .color = tokens::secondaryText,
                                .tooltip = QStringLiteral("Columna identificativa obligatoria")},
                               row);
      lock->setObjectName(QStringLiteral("keywordColumnLock"));
      line->addWidget(lock);
    } else {
      line->addWidget(columnsDialogIconButton(QvIcon::eyeOff, QStringLiteral("Ocultar"),
                                              columnsDialogName("keywordColumnHide_", column),
                                              [self, column] {
                                                // The rebuild runs inside this button's own press,
                                                // which is why rebuildRows defers deletion of the
                                                // old box instead of deleting it at once.
                                                if (self && self->m_draft.hide(column)) self->rebuildRows();
                                              },
                                              row));
    }
    list->addWidget(row);
    // Appended in draft order, so index i here and index i in m_draft.visible mean the same
    // column; dropVisibleRow passes one as the other.
    m_visibleRows << row;
  }

  for (const KeywordColumnBo column : m_draft.hidden()) {
    QFrame* row = columnsDialogRowFrame(m_rowsBox);
    auto* line = new QHBoxLayout(row);
    // The left margin is 38 so that the label lines up with those of the visible rows: 10 of
    // margin, 18 of handle and 10 of spacing.
    line->setContentsMargins(38, 8, 10, 8);
    line->setSpacing(10);
    QLabel* label = createQvTextLabel(tokens::bodyMedium, tokens::secondaryText, row);
    label->setText(keywordColumnLabel(column));
    line->addWidget(label, 1);
    line->addWidget(columnsDialogIconButton(QvIcon::eye, QStringLiteral("Mostrar"),
                                            columnsDialogName("keywordColumnShow_", column),
                                            [self, column] {
                                              if (self && self->m_draft.show(column)) self->rebuildRows();
                                            },
                                            row));
    list->addWidget(row);
  }
  m_rows->addWidget(m_rowsBox);
}

void KeywordColumnsDialog::dropVisibleRow(KeywordColumnBo column, int globalY) {
  // The index is looked up at drop time, since the handle knows only its column and not its place.
  // A column that is no longer visible gives -1 and the drop is ignored.
  const int from = static_cast<int>(m_draft.visible.indexOf(column));
  if (from < 0) return;
  // The row under the point; below the last visible row (hidden rows included) means last.
  int to = static_cast<int>(m_visibleRows.size()) - 1;
  for (int i = 0; i < m_visibleRows.size(); ++i) {
    const QWidget* row = m_visibleRows.at(i);
    const int bottom = row->mapToGlobal(QPoint(0, row->height())).y();
    // The first row whose bottom edge lies below the point wins. With bottoms at 150, 208 and 266,
    // a drop at 155 falls in the gap after the first row and gives index 1; a drop above the whole
    // list gives 0.
    if (globalY < bottom) {
      to = i;
      break;
    }
  }
  // A row dropped onto itself moves nothing, so the existing controls stay.
  if (m_draft.move(from, to)) rebuildRows();
}

QSlider* KeywordColumnsDialog::slider(KeywordColumnBo column) const {
  // The search starts at the current box, so controls of a replaced box that still awaits deletion
  // are not found. A hidden column has no slider and gives null.
  return m_rowsBox ? m_rowsBox->findChild<QSlider*>(columnsDialogName("keywordColumnSlider_", column)) : nullptr;
}

QvButton* KeywordColumnsDialog::hideButton(KeywordColumnBo column) const {
  return m_rowsBox ? m_rowsBox->findChild<QvButton*>(columnsDialogName("keywordColumnHide_", column)) : nullptr;
}

QvButton* KeywordColumnsDialog::showButton(KeywordColumnBo column) const {
  return m_rowsBox ? m_rowsBox->findChild<QvButton*>(columnsDialogName("keywordColumnShow_", column)) : nullptr;
}

QWidget* KeywordColumnsDialog::lock() const {
  return m_rowsBox ? m_rowsBox->findChild<QWidget*>(QStringLiteral("keywordColumnLock")) : nullptr;
}

QWidget* KeywordColumnsDialog::dragHandle(KeywordColumnBo column) const {
  return m_rowsBox ? m_rowsBox->findChild<QWidget*>(columnsDialogName("keywordColumnHandle_", column)) : nullptr;
}

void KeywordColumnsDialog::save() {
  // One change of the table and one write of its settings, whatever was edited.
  if (m_cubit) detach(m_cubit->applyColumns(m_draft.visible, m_draft.widths));
  // Closes even when the cubit is gone, and does not wait for the outcome of the request.
  close();
}

// Leaves the draft as it is: the default layout comes from the cubit, and unsaved edits are
// dropped with the dialog.
void KeywordColumnsDialog::reset() {
  if (m_cubit) detach(m_cubit->resetColumns());
  close();
}

void KeywordColumnsDialog::close() {
  // A copy: closing deletes this dialog.
  if (const auto onClose = m_params.onClose) onClose();
}

// ---- opener

QvModalPresenter* showKeywordColumnsDialog(QWidget* anchor, const KeywordsState& state) {
  KeywordsCubit* cubit = anchor ? lookup<KeywordsCubit>(anchor) : nullptr;
  // Checked before anything is allocated, so this early return leaves no dialog without an owner.
  if (!cubit) return nullptr;
  // The dialog needs its close callback before the presenter exists. The shared slot is captured
  // empty and filled once present returns; it holds a guarded pointer, so it neither keeps the
  // presenter alive nor dangles after it.
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  auto* dialog = new KeywordColumnsDialog({.state = state, .onClose = [presenter] {
                                             if (QvModalPresenter* shown = *presenter) shown->closeModal();
                                           }},
                                          cubit);
  *presenter = QvModalPresenter::present(
      anchor, {.content = dialog, .width = KeywordColumnsDialog::kModalWidth, .dismissOnBackdropPress = true});
  return *presenter;
}

}  // namespace qv
