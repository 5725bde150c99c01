// Rows of the academy's lesson list: lesson tiles, category headers and the list's end.
#include "views/academy/academy_lesson_list.h"

#include "views/components/qv_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_layout_items.h"
#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_search_field.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace qv {
namespace {

// Draws the academy's lesson rows and replaces them as a whole when something they show changes.
// setState() copies the parts of the academy state that the rows depend on into a Shown; one that
// differs from the last leads to rebuild(), which retires the old rows and makes new tiles and
// headers. A row keeps only a snapshot of what it draws: its press calls back into the list, which
// hands the lesson on or flips a group and rebuilds. Which groups are closed is kept in
// m_collapsed, outside the rows, so it survives a rebuild.
constexpr int kAcademyTileHeight = 40;
constexpr int kAcademyTileIcon = 20;
constexpr int kAcademyGroupHeight = 36;

// One lesson: its kind (or a green check once completed) and its title; highlighted when open.
class AcademyLessonTile final : public QvPressableWidget {
 public:
  AcademyLessonTile(AcademyLessonBo lesson, bool selected, std::function<void(const AcademyLessonBo&)> onSelect,
                    QWidget* parent)
      : QvPressableWidget(QAccessible::ListItem, parent),
        m_lesson(std::move(lesson)),
        m_selected(selected),
        m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("academyLessonTile"));
    setProperty("uuid", m_lesson.uuid);
    setAccessibleName(m_lesson.title);
    setFixedHeight(kAcademyTileHeight);
    setPressable(true);
  }

  bool isSelected() const { return m_selected; }
  // Completion wins over the kind: a finished audio lesson shows the check, not the headphones.
  QvIcon icon() const {
    if (m_lesson.progress.completed) return QvIcon::checkCircle;
    return m_lesson.isAudio ? QvIcon::headphones : QvIcon::pdf;
  }

 protected:
  // press() calls m_onSelect without testing it, and calling an empty std::function throws, so a
  // tile without a callback must not be pressable.
  bool canPress() const override { return bool(m_onSelect); }
  void press() override {
    // A copy: selecting rebuilds the list, this tile included.
    const auto onSelect = m_onSelect;
    const AcademyLessonBo lesson = m_lesson;
    onSelect(lesson);
  }
  void describeState(QAccessible::State& state) const override { state.selected = m_selected; }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight is inset by 4 at the sides and 2 above and below, so neighbouring tiles,
    // stacked without spacing, still show a gap of 4 between their highlights.
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
    if (m_selected || isHovered()) {
      QPainterPath shape;
      shape.addRoundedRect(box, tokens::radiusMedium, tokens::radiusMedium);
      painter.fillPath(shape, m_selected ? tokens::selectedFill : tokens::hoverFill);
    }
    const QColor iconColor = m_lesson.progress.completed ? tokens::success : tokens::primary;
    // In a tile 40 high the box runs from y 2 to 38 with its centre at 20, so the icon covers y 10
    // to 30 and x 14 to 34.
    const QRectF iconBox(box.left() + 10, box.center().y() - kAcademyTileIcon / 2.0, kAcademyTileIcon, kAcademyTileIcon);
    paintQvIcon(painter, icon(), iconBox, iconColor);
    const tokens::TextStyle& style = m_selected ? tokens::labelLarge : tokens::bodyMedium;
    // The font has to be set before the text is elided below, because painter.fontMetrics()
    // measures with the painter's current font and the selected style differs from the normal one.
    painter.setFont(QvTheme::font(style));
    painter.setPen(m_selected ? tokens::primary : tokens::text);
    // The left shift is relative to the box: 34 - 4 + 10 = 40, so the text starts at x 44, 10
    // after the icon, and ends 8 before the box does.
    const QRectF textBox = box.adjusted(iconBox.right() - box.left() + 10, 0, -8, 0);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_lesson.title, Qt::ElideRight, int(textBox.width())));
  }

 private:
  AcademyLessonBo m_lesson;
  bool m_selected;
  std::function<void(const AcademyLessonBo&)> m_onSelect;
};

// A category's title with a chevron that opens or closes its group.
class AcademyGroupHeader final : public QvPressableWidget {
 public:
  AcademyGroupHeader(QString title, bool expanded, std::function<void()> onToggle, QWidget* parent)
      : QvPressableWidget(QAccessible::Button, parent),
        m_title(std::move(title)),
        m_expanded(expanded),
        m_onToggle(std::move(onToggle)) {
    setObjectName(QStringLiteral("academyCategory"));
    setAccessibleName(m_title);
    setFixedHeight(kAcademyGroupHeight);
    setPressable(true);
  }

 protected:
  bool canPress() const override { return bool(m_onToggle); }
  void press() override {
    // A copy, for the same reason as in the tile: the toggle rebuilds the list and retires this
    // header while its press is still running.
    const auto onToggle = m_onToggle;
    onToggle();
  }
  void describeState(QAccessible::State& state) const override {
    // The header is expandable in both states; expanded and collapsed are always set as opposites,
    // from the value the header was built with.
    state.expandable = true;
    state.expanded = m_expanded;
    state.collapsed = !m_expanded;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) {
      QPainterPath shape;
      shape.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), tokens::radiusMedium, tokens::radiusMedium);
      painter.fillPath(shape, tokens::hoverFill);
    }
    // With a header 36 high the 16-pixel chevron starts at y 10 and covers x 10 to 26.
    const QRectF chevron(10, (height() - 16) / 2.0, 16, 16);
    paintQvIcon(painter, m_expanded ? QvIcon::chevronDown : QvIcon::chevronRight, chevron, tokens::secondaryText);
    painter.setFont(QvTheme::font(tokens::labelLarge));
    painter.setPen(tokens::text);
    // The text starts at x 34 and is width() - 42 wide, which leaves 8 free at the right edge.
    const QRectF textBox(chevron.right() + 8, 0, width() - chevron.right() - 16, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, int(textBox.width())));
  }

 private:
  QString m_title;
  bool m_expanded;
  std::function<void()> m_onToggle;
};

}  // namespace

AcademyLessonList::AcademyLessonList(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("academyLessonList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 8);
  column->setSpacing(8);

  // The holder waits for typing to stop; the field hands every change over at once.
  m_search = new QvSearchField({.value = {},
                                .hint = QStringLiteral("Buscar clases"),
                                .shortcutLabel = {},
                                .debounce = std::chrono::milliseconds(0),
                                .onChanged =
                                    [this](const QString& text) {
                                      // The callback is looked up when the text changes, and an
                                      // empty one is simply skipped, so the holder may leave it
                                      // out.
                                      if (m_params.onSearch) m_params.onSearch(text);
                                    }},
                               this);
  m_search->setObjectName(QStringLiteral("academySearch"));
  m_search->lineEdit()->setMaxLength(kSearchMaxLength);
  column->addWidget(m_search);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("academyLessonScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // Made without a parent because setWidget() below hands it to the scroll area, which then owns
  // it.
  m_rows = new QWidget();
  m_rowsLayout = new QVBoxLayout(m_rows);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(0);
  // setWidget() switches on background filling for the widget it is given, so switching it off has
  // to come after this call.
  scroll->setWidget(m_rows);
  // The sheet's white shows through; the scroll area would paint the window's ground.
  m_rows->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
}

void AcademyLessonList::setState(const AcademyState& state) {
  // The field's loading mark is updated apart from the rows, and only when it differs, so other
  // state changes leave the field alone.
  QvSearchField::Params search = m_search->params();
  if (search.loading != state.searching) {
    search.loading = state.searching;
    m_search->setParams(std::move(search));
  }
  Shown shown{.items = state.items,
              .welcome = state.welcome,
              .selectedUuid = state.selected ? state.selected->uuid : QString(),
              .query = state.query,
              .total = state.total,
              .searching = state.searching};
  // m_shown is empty before the first call and an empty optional equals no value, so the first
  // state always builds the rows, even one without lessons.
  if (m_shown == shown) return;
  m_shown = std::move(shown);
  rebuild();
}

void AcademyLessonList::setGroupExpanded(const QString& categoryUuid, bool expanded) {
  // The map stores the negation, so a category without an entry counts as expanded. Entries are
  // not removed when a category leaves the list; it comes back as the user left it.
  m_collapsed.insert(categoryUuid, !expanded);
  // Before the first setState() this builds nothing; the choice is remembered and applied once
  // there are rows.
  rebuild();
}

void AcademyLessonList::rebuild() {
  if (!m_shown) return;
  // The press that selected a lesson may still be running in one of the tiles.
  retireQvLayoutItems(m_rowsLayout);
  const Shown& shown = *m_shown;
  const auto onSelect = [this](const AcademyLessonBo& lesson) {
    if (m_params.onSelect) m_params.onSelect(lesson);
  };
  // The welcome lesson stands above the groups and is not part of items, so the empty text can
  // appear beneath it.
  if (shown.welcome) {
    m_rowsLayout->addWidget(
        new AcademyLessonTile(*shown.welcome, shown.welcome->uuid == shown.selectedUuid, onSelect, m_rows));
  }

  // Groups in the order their categories first occur.
  QList<QString> categories;
  // A hash has no useful order, so the separate categories list keeps it. Lessons of categories A,
  // B, A give the order A, B, with two lessons under A.
  QHash<QString, QList<AcademyLessonBo>> lessonsOf;
  for (const AcademyLessonBo& lesson : shown.items) {
    // This test must come before the line below, since operator[] creates the missing entry and
    // the category would never be listed.
    if (!lessonsOf.contains(lesson.categoryUuid)) categories << lesson.categoryUuid;
    lessonsOf[lesson.categoryUuid] << lesson;
  }
  for (const QString& category : categories) {
    const QList<AcademyLessonBo>& lessons = lessonsOf[category];
    const bool expanded = isGroupExpanded(category);
    // A category is listed only because a lesson named it, so first() has an element; that lesson
    // supplies the group's title.
    auto* header = new AcademyGroupHeader(
        lessons.first().categoryTitle, expanded, [this, category, expanded] { setGroupExpanded(category, !expanded); },
        m_rows);
    header->setProperty("category", category);
    m_rowsLayout->addWidget(header);
    // A closed group gets its header only; its tiles are made when it is opened.
    if (!expanded) continue;
    for (const AcademyLessonBo& lesson : lessons) {
      m_rowsLayout->addWidget(new AcademyLessonTile(lesson, lesson.uuid == shown.selectedUuid, onSelect, m_rows));
    }
  }

  if (shown.items.isEmpty()) {
    QLabel* empty = createQvTextLabel(tokens::bodyMedium,
                                      shown.query.isEmpty() ? QStringLiteral("Pronto aparecerá aquí tu contenido premium.")
                                                            : QStringLiteral("No hay clases para esta búsqueda."),
                                      m_rows);
    empty->setObjectName(QStringLiteral("academyEmptyList"));
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(8, 24, 8, 24);
    m_rowsLayout->addWidget(empty);
  }
  // With 20 lessons loaded out of 45 the button appears; at 45 of 45 it does not. It is disabled
  // while a search runs, which is why searching belongs to Shown.
  if (shown.items.size() < shown.total) {
    auto* more = new QvButton({.label = QStringLiteral("Cargar más clases"),
                               .tone = QvButtonTone::ghost,
                               .size = QvButtonSize::small,
                               .variant = QvButtonVariant::text,
                               .enabled = !shown.searching,
                               .onPressed =
                                   [this] {
                                     if (m_params.onMore) m_params.onMore();
                                   }},
                              m_rows);
    more->setObjectName(QStringLiteral("academyLoadMore"));
    m_rowsLayout->addWidget(more, 0, Qt::AlignHCenter);
  }
  // The stretch takes the spare height so that few rows stay at the top. It is a layout item
  // without a widget, hence the null test in the loop below.
  m_rowsLayout->addStretch(1);
  // A layout shows the rows added to a shown widget only on the next turn of the event loop; the
  // list shows them now, so what is on screen always matches the state just set.
  for (int index = 0; index < m_rowsLayout->count(); ++index)
    if (QWidget* row = m_rowsLayout->itemAt(index)->widget()) row->show();
}

}  // namespace qv
