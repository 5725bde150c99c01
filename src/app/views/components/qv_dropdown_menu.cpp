// Building, filtering, painting and keyboard handling of a dropdown menu card.
#include "views/components/qv_dropdown_menu.h"

#include "views/components/qv_dropdown_placement.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr qreal kDropdownMenuRadius = tokens::radiusMedium;
constexpr int kSearchPaddingX = 12;
constexpr int kSearchPaddingY = 8;
constexpr int kDropdownMenuSearchGlyph = 18;
constexpr int kSearchGlyphGap = 8;
constexpr int kDropdownMenuScrollBarWidth = 8;
constexpr std::size_t kRowsWithoutScrolling = kMenuRowsWithoutScrolling;

// A one-line search field with the search glyph before the text; it draws itself from the tokens
// so it looks the same under every theme.
class SearchBox final : public QLineEdit {
 public:
  explicit SearchBox(QWidget* parent) : QLineEdit(parent) {
    // 12 + 18 + 8 = 38 px, so the text starts clear of the glyph that paintEvent draws.
    const int textLeft = kSearchPaddingX + kDropdownMenuSearchGlyph + kSearchGlyphGap;
    // The focused border is 1 px thicker, so each focused padding is 1 px smaller (1 + 12 = 2 +
    // 11) and the text does not shift when focus arrives. The first arg call fills %1 to %4 and
    // each later one the lowest number left, so their order must match.
    setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                 " padding: %5px %6px %5px %7px; }\n"
                                 "QLineEdit:focus { border: 2px solid %4; padding: %8px %9px %8px %10px; }")
                      .arg(qvCss(tokens::white), qvCss(tokens::text), qvCss(tokens::border), qvCss(tokens::focus))
                      .arg(kSearchPaddingY)
                      .arg(kSearchPaddingX)
                      .arg(textLeft)
                      .arg(kSearchPaddingY - 1)
                      .arg(kSearchPaddingX - 1)
                      .arg(textLeft - 1));
    setFont(QvTheme::font(tokens::bodySmall));
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, tokens::bodySmall.color);
    setPalette(p);
    setFixedHeight(kMenuSearchBoxHeight);
    setFocusPolicy(Qt::StrongFocus);
  }

  static int naturalWidth(const QString& hint) {
    // A hint 100 px wide needs 12 + 18 + 8 + 100 + 12 = 150 px.
    return kSearchPaddingX + kDropdownMenuSearchGlyph + kSearchGlyphGap +
           int(std::ceil(QFontMetricsF(QvTheme::font(tokens::bodySmall)).horizontalAdvance(hint))) + kSearchPaddingX;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The field paints first, since its background would otherwise cover the glyph.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const QRectF glyph(kSearchPaddingX, (height() - kDropdownMenuSearchGlyph) / 2.0, kDropdownMenuSearchGlyph, kDropdownMenuSearchGlyph);
    paintQvIcon(painter, QvIcon::search, glyph, tokens::secondaryText);
  }
};

}  // namespace

bool QvDropdownMenu::Item::operator==(const Item& other) const {
  // Pixmaps are compared by cache key, not by pixels: copies of one pixmap are equal, while the
  // same picture loaded twice may count as a change and rebuild the rows.
  const auto pixmapKey = [](const std::optional<QPixmap>& p) { return p ? std::optional(p->cacheKey()) : std::nullopt; };
  return label == other.label && enabled == other.enabled && pixmapKey(leading) == pixmapKey(other.leading);
}

QvDropdownMenu::QvDropdownMenu(Content content, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_content(std::move(content)), m_callbacks(std::move(callbacks)) {
  m_layout = new QVBoxLayout(this);
  constexpr int kInset = kMenuBorder + kMenuPadding;
  m_layout->setContentsMargins(kInset, kInset, kInset, kInset);
  m_layout->setSpacing(0);

  const QvScrollList list = createQvScrollList(Qt::Vertical, kDropdownMenuScrollBarWidth, this);
  m_scroll = list.area;
  m_list = list.content;
  m_listLayout = list.layout;
  m_layout->addWidget(m_scroll, 1);

  m_empty = createQvTextLabel(tokens::bodySmall, this);
  m_empty->setAlignment(Qt::AlignCenter);
  m_layout->addWidget(m_empty, 1);

  // The search box comes first, because rebuildRows takes its query from m_search.
  syncSearchBox();
  rebuildRows();
}

void QvDropdownMenu::setContent(Content content) {
  // Equal content returns before the rows are replaced, so the focused row and the scroll position
  // survive a repeated call.
  if (content == m_content) return;
  m_content = std::move(content);
  syncSearchBox();
  rebuildRows();
}

std::vector<std::size_t> QvDropdownMenu::filteredValues(const std::vector<Item>& items, const QString& query) {
  const QString needle = query.trimmed().toLower();
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The results are positions in `items`, not in the filtered list: " ET " over Alpha, Beta,
    // Gamma gives {1}.
    if (needle.isEmpty() || items[i].label.toLower().contains(needle)) indices.push_back(i);
  }
  return indices;
}

QLineEdit* QvDropdownMenu::searchBox() const { return m_search; }

// Asks for the label's own hidden flag, so the answer also holds while the menu itself is not on
// screen.
bool QvDropdownMenu::showsEmptyText() const { return !m_empty->isHidden(); }

// Measures all items, not just those that match, so typing a query does not change the result.
int QvDropdownMenu::naturalWidth() const {
  int widest = 0;
  for (std::size_t i = 0; i < m_content.items.size(); ++i) {
    const Item& item = m_content.items[i];
    widest = std::max(widest, QvDropdownMenuRow::naturalWidth(item.label, item.leading, m_content.current == i));
  }
  // Uses the same limit as rebuildRows, which keeps the scroll bar on above it.
  if (m_content.items.size() > kRowsWithoutScrolling) widest += kDropdownMenuScrollBarWidth;
  if (m_content.searchable) widest = std::max(widest, SearchBox::naturalWidth(m_content.searchHint));
  return widest + 2 * (kMenuBorder + kMenuPadding);
}

void QvDropdownMenu::chainFocusAfter(QWidget* previous) {
  m_focusPredecessor = previous;
  chainFocus();
}

void QvDropdownMenu::chainFocus() {
  QWidget* previous = m_focusPredecessor;
  // The predecessor is a guarded pointer: null before chainFocusAfter is called and again once
  // that widget is destroyed.
  if (!previous) return;
  std::vector<QWidget*> chain;
  if (m_search) chain.push_back(m_search);
  for (QvDropdownMenuRow* row : m_rows) {
    if (row->focusPolicy() != Qt::NoFocus) chain.push_back(row);
  }
  for (QWidget* next : chain) {
    // Each widget is linked to the one before it, giving predecessor, search box, first focusable
    // row, second and so on.
    QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

void QvDropdownMenu::syncSearchBox() {
  // An existing box is kept rather than recreated, which is what preserves the typed text across
  // setContent.
  if (m_content.searchable && !m_search) {
    m_search = new SearchBox(this);
    m_search->setObjectName(QStringLiteral("qv-dropdown-search"));
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &QvDropdownMenu::rebuildRows);
    m_layout->insertWidget(0, m_search);
  } else if (!m_content.searchable && m_search) {
    // The member is cleared at once, so the rebuildRows that follows sees no query and lists every
    // item, although the box is deleted later.
    QLineEdit* search = std::exchange(m_search, nullptr);
    m_layout->removeWidget(search);
    search->hide();
    search->deleteLater();
  }
  if (m_search) m_search->setPlaceholderText(m_content.searchHint);
}

void QvDropdownMenu::rebuildRows() {
  // Rows go later, not now: this may run from inside a row's own click.
  for (QvDropdownMenuRow* row : m_rows) {
    m_listLayout->removeWidget(row);
    row->hide();
    row->deleteLater();
  }
  m_rows.clear();

  const auto indices = filteredValues(m_content.items, m_search ? m_search->text() : QString());
  for (const std::size_t index : indices) {
    const Item& item = m_content.items[index];
    // The row captures the item's index in m_content.items, not its place among the matches. It
    // stays valid because setContent rebuilds the rows whenever the items change.
    auto* row = new QvDropdownMenuRow({.label = item.label,
                                       .leading = item.leading,
                                       .enabled = item.enabled,
                                       .current = m_content.current == index,
                                       .onPressed = [this, index] { choose(index); }},
                                      m_list);
    row->installEventFilter(this);
    // Inserting at the count of rows so far keeps them in item order and ahead of anything else in
    // the layout.
    m_listLayout->insertWidget(int(m_rows.size()), row);
    m_rows.push_back(row);
  }
  m_scroll->setVerticalScrollBarPolicy(m_rows.size() > kRowsWithoutScrolling ? Qt::ScrollBarAlwaysOn
                                                                             : Qt::ScrollBarAsNeeded);
  m_empty->setText(m_content.emptyText);
  // The list and the empty text share one place in the card, so exactly one of them is shown.
  m_empty->setVisible(m_rows.empty());
  m_scroll->setVisible(!m_rows.empty());
  // The rows are new widgets and have to be linked into the Tab order again.
  chainFocus();
}

void QvDropdownMenu::choose(std::size_t index) {
  // Calls a copy, since the callback may destroy this menu and its m_callbacks while it runs;
  // nothing here touches a member afterwards.
  const auto onChoose = m_callbacks.onChoose;
  if (onChoose) onChoose(index);
}

void QvDropdownMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A stroke is centred on its path, so the half-pixel inset keeps a one-pixel border inside the
  // widget and sharp.
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(card, kDropdownMenuRadius, kDropdownMenuRadius);
  painter.fillPath(shape, tokens::white);
  painter.setPen(QPen(tokens::border, kMenuBorder));
  painter.drawPath(shape);
}

bool QvDropdownMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Escape) {
    // Copied for the same reason as in choose: the owner may delete the menu on dismissal.
    const auto onDismiss = m_callbacks.onDismiss;
    if (onDismiss) onDismiss();
    return true;
  }
  // Up and Down walk the rows that can be chosen.
  const bool down = key->key() == Qt::Key_Down;
  if (!down && key->key() != Qt::Key_Up) return false;
  const auto at = std::find(m_rows.begin(), m_rows.end(), watched);
  // The search box is watched too but is not a row, so Up and Down pass through to it. This check
  // also keeps std::next from stepping past the end.
  if (at == m_rows.end()) return false;
  const auto step = [&](auto first, auto last) {
    const auto next = std::find_if(first, last, [](QvDropdownMenuRow* r) { return r->focusPolicy() != Qt::NoFocus; });
    // No wrap-around: at the last focusable row focus stays put, and the key is still consumed.
    if (next == last) return;
    (*next)->setFocus(Qt::TabFocusReason);
    // Focus can land on a row that is scrolled out of view.
    m_scroll->ensureWidgetVisible(*next, 0, 0);
  };
  if (down) {
    step(std::next(at), m_rows.end());
  } else {
    // A reverse iterator made from `at` points to the row before it: from row 2 the search tries
    // row 1, then row 0.
    step(std::make_reverse_iterator(at), m_rows.rend());
  }
  return true;
}

}  // namespace qv
