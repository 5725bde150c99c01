// Rows, placement and picks of the search-history menu.
#include "views/portfolio/app_search_history_menu.h"

#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_dropdown_placement.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_local_date_time.h"
#include "views/components/qv_pressable_widget.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_text_label.h"
#include "views/portfolio/app_search_storefronts.h"
#include "views/portfolio/elided_text_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Shows the remembered searches in a dropdown card and wires its rows to the portfolio cubit. The
// button builds the card inside the window's overlay layer and hands it lists and callbacks from
// cardParams(); while the card is open, a change in either cubit sends fresh params through
// setParams(). A press travels as an index from a row, through the card's params, to the button's
// handler, which closes the menu before the cubit is asked to do anything. Since a press can end
// the life of the row, the card or the button, callbacks go through guarded pointers or local
// copies. A non-null m_menu is what counts as open.
constexpr int kHistoryMenuPaddingY = 6;
constexpr int kHistoryMenuScrollBar = 8;
// Caps the height place() asks for: rows that want 600 get 420, and the list scrolls.
constexpr int kHistoryMenuMaxHeight = 420;
constexpr int kHistoryRowPaddingX = 12;

// A pressable entry of the menu, highlighted under the pointer or the keyboard focus.
class HistoryMenuRow : public QvPressableWidget {
 public:
  HistoryMenuRow(std::function<void()> onPressed, QWidget* parent)
      : QvPressableWidget(QAccessible::MenuItem, parent), m_onPressed(std::move(onPressed)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tests the member, because the parameter has already been moved from. An empty function makes
    // the row inert.
    setPressable(bool(m_onPressed));
  }

 protected:
  bool canPress() const override { return bool(m_onPressed); }
  void press() override {
    // A copy: the command closes the menu, which deletes this row later.
    if (const auto onPressed = m_onPressed) onPressed();
  }
  void paintEvent(QPaintEvent*) override {
    // At rest nothing is painted, so the card's ground shows through; a disabled row stays plain
    // even under the pointer.
    if (!isEnabled() || !(isHovered() || hasFocus())) return;
    QPainter painter(this);
    painter.fillRect(rect(), tokens::hoverFill);
  }

 private:
  std::function<void()> m_onPressed;
};

// A row of one label: "Vaciar historial", or the disabled "No hay búsquedas recientes".
HistoryMenuRow* historyTextRow(const QString& text, std::function<void()> onPressed, QWidget* parent) {
  // Read before the move on the next line, after which onPressed no longer tells whether a command
  // was given.
  const bool enabled = bool(onPressed);
  auto* row = new HistoryMenuRow(std::move(onPressed), parent);
  row->setAccessibleName(text);
  QLabel* label = createQvTextLabel(tokens::bodyMedium, enabled ? tokens::text : tokens::faintText, row);
  label->setText(text);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(kHistoryRowPaddingX, 10, kHistoryRowPaddingX, 10);
  layout->addWidget(label, 1);
  return row;
}

}  // namespace

// ---- the card

AppSearchHistoryMenuCard::AppSearchHistoryMenuCard(Params params, QWidget* parent)
    : QvOverlayCard({.border = tokens::border,
                     .radius = tokens::radiusMedium,
                     .insets = QMargins(0, kHistoryMenuPaddingY, 0, kHistoryMenuPaddingY),
                     .shadow = tokens::shadowMedium},
                    kMaxWidth, parent),
      m_params(std::move(params)) {
  setObjectName(QStringLiteral("app-search-history-menu"));
  setAccessibleName(QStringLiteral("Historial de búsquedas"));
  const QvScrollList list = createQvScrollList(Qt::Vertical, kHistoryMenuScrollBar, nullptr);
  m_list = list.content;
  setContent(list.area);
  // Comes last because it fills m_list, which must exist by then.
  rebuild();
}

void AppSearchHistoryMenuCard::setParams(Params params) {
  // Compared before m_params is overwritten. When only the callbacks differ the rows stay, keeping
  // their focus and hover, and still reach the new callbacks because they look them up in m_params
  // at press time.
  const bool same = params.entries == m_params.entries && params.storefronts == m_params.storefronts;
  m_params = std::move(params);
  if (!same) rebuild();
}

// rebuild() reads the result by position: 0 is the query, 1 the market and moment, and a third
// text exists only for a missing market.
QStringList AppSearchHistoryMenuCard::entryTexts(const QWidget* context, const AppSearchHistoryEntry& entry,
                                                 const QList<CatalogStorefrontBo>& storefronts) {
  QStringList texts{entry.query,
                    entry.storefront.toUpper() + QStringLiteral(" · ") + formatQvLocalDateTime(context, entry.at)};
  // An empty catalogue counts as not loaded and marks nothing: an entry then has two texts, and
  // gets the third only when a filled catalogue lacks its market.
  if (!storefronts.isEmpty() && !storefrontCatalogueHolds(storefronts, entry.storefront))
    texts << QStringLiteral("Mercado no disponible");
  return texts;
}

// Replaces every row, so pointers obtained earlier from entryRows(), removeButtons() or clearRow()
// must not be kept across a call.
void AppSearchHistoryMenuCard::rebuild() {
  // Rows go later, not now: this may run from inside a row's own press.
  auto* layout = static_cast<QBoxLayout*>(m_list->layout());
  // Stops with one item left: the layout's last item stays, and the new rows are inserted in front
  // of it.
  while (layout->count() > 1) {
    QLayoutItem* item = layout->takeAt(0);
    if (QWidget* widget = item->widget()) {
      // Hidden at once, since the deletion waits for the event loop and the old row would
      // otherwise stay visible among the new ones.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt() gives up the layout item, and deleting it does not delete the widget it held.
    delete item;
  }
  m_entryRows.clear();
  m_removeButtons.clear();
  m_clearRow = nullptr;

  // The next insert position. With two entries the rows take 0 and 1, the divider 2 and the clear
  // row 3.
  int at = 0;
  if (m_params.entries.isEmpty()) {
    // The empty function makes this row disabled. It is not added to m_entryRows, so openMenu()
    // finds nothing to focus.
    auto* empty = historyTextRow(QStringLiteral("No hay búsquedas recientes"), {}, m_list);
    empty->setObjectName(QStringLiteral("app-search-history-empty"));
    layout->insertWidget(at++, empty);
    updateGeometry();
    return;
  }
  const QPointer<AppSearchHistoryMenuCard> self(this);
  for (int index = 0; index < m_params.entries.size(); ++index) {
    const QStringList texts = entryTexts(this, m_params.entries[index], m_params.storefronts);
    // The index is captured by value and fits only the list shown now; changed entries bring a
    // rebuild and so new indices.
    auto* row = new HistoryMenuRow(
        [self, index] {
          if (self && self->m_params.onPick) self->m_params.onPick(index);
        },
        m_list);
    row->setObjectName(QStringLiteral("app-search-history-entry-%1").arg(index));
    row->setAccessibleName(texts.join(QStringLiteral(", ")));
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* query = new ElidedTextLabel(tokens::labelLarge, row);
    query->setFullText(texts[0]);
    column->addWidget(query);
    column->addWidget(createQvTextLabel(tokens::bodySmall, texts[1], row));
    if (texts.size() > 2) {
      QLabel* missing = createQvTextLabel(tokens::bodySmall, tokens::danger, row);
      missing->setText(texts[2]);
      column->addWidget(missing);
    }
    auto* remove = new QvGlyphButton({.icon = QvIcon::close,
                                      .tooltip = QStringLiteral("Eliminar búsqueda"),
                                      .onPressed =
                                          [self, index] {
                                            if (self && self->m_params.onRemove) self->m_params.onRemove(index);
                                          },
                                      .glyphSize = 14,
                                      .haloRadius = 13},
                                     row);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kHistoryRowPaddingX, 8, 6, 8);
    line->setSpacing(8);
    // The stretch gives the texts all the width the remove button leaves over.
    line->addLayout(column, 1);
    line->addWidget(remove, 0, Qt::AlignVCenter);
    layout->insertWidget(at++, row);
    m_entryRows.push_back(row);
    m_removeButtons.push_back(remove);
  }
  // Wrapped in a widget of its own so that the margins belong to it and the loop above, which
  // deletes widgets, takes it away whole.
  auto* divider = new QWidget(m_list);
  auto* dividerLayout = new QVBoxLayout(divider);
  dividerLayout->setContentsMargins(0, 4, 0, 4);
  dividerLayout->addWidget(new QvDivider({}, divider));
  layout->insertWidget(at++, divider);
  m_clearRow = historyTextRow(
      QStringLiteral("Vaciar historial"),
      [self] {
        if (self && self->m_params.onClear) self->m_params.onClear();
      },
      m_list);
  m_clearRow->setObjectName(QStringLiteral("app-search-history-clear"));
  layout->insertWidget(at++, m_clearRow);
  updateGeometry();
}

// The rows' own height: the scroll area around them would ask for a fixed one.
int AppSearchHistoryMenuCard::contentHeightFor(int contentWidth) const {
  return preferredHeight(m_list, contentWidth);
}

void AppSearchHistoryMenuCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    // Called through a copy, so the function survives even if the call takes the card away.
    if (const auto onDismiss = m_params.onDismiss) onDismiss();
    return;
  }
  QvOverlayCard::keyPressEvent(event);
}

// ---- the button

AppSearchHistoryMenu::AppSearchHistoryMenu(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("app-search-history-button"));
  m_button = new QvGlyphButton({.icon = QvIcon::history,
                                .tooltip = QStringLiteral("Historial de búsquedas"),
                                .onPressed =
                                    [this] {
                                      if (isOpen()) closeMenu();
                                      else openMenu();
                                    },
                                .glyphSize = 18,
                                .haloRadius = 15},
                               this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_button);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The card is a child of the overlay layer, not of this button, so it would outlive the button if
// it were not closed here.
AppSearchHistoryMenu::~AppSearchHistoryMenu() { closeMenu(); }

// Made anew for each opening and each refresh. A missing or closed cubit leaves its list empty,
// which reads as no history or as a catalogue not yet loaded.
AppSearchHistoryMenuCard::Params AppSearchHistoryMenu::cardParams() {
  const QPointer<AppSearchHistoryMenu> self(this);
  AppSearchHistoryMenuCard::Params params{
      .entries = {},
      .storefronts = {},
      .onPick =
          [self](int index) {
            if (self) self->pick(index);
          },
      .onRemove =
          [self](int index) {
            if (!self) return;
            const QPointer<PortfolioCubit> portfolio = self->m_params.portfolio;
            // Closing first drops the change connections, so a change announced by the removal
            // does not rebuild a card that is on its way out.
            self->closeMenu();
            if (portfolio) portfolio->removeSearchHistory(index);
          },
      .onClear =
          [self] {
            if (!self) return;
            const QPointer<PortfolioCubit> portfolio = self->m_params.portfolio;
            self->closeMenu();
            // No index means the whole history.
            if (portfolio) portfolio->removeSearchHistory(std::nullopt);
          },
      .onDismiss =
          [self] {
            if (!self) return;
            self->closeMenu();
            // Only Escape hands the focus back to the button; picking, removing and outside
            // presses do not.
            self->m_button->setFocus(Qt::OtherFocusReason);
          }};
  if (m_params.portfolio && !m_params.portfolio->isClosed()) params.entries = m_params.portfolio->state().searchHistory;
  if (m_params.appContext && !m_params.appContext->isClosed()) params.storefronts = m_params.appContext->state().storefronts;
  return params;
}

void AppSearchHistoryMenu::openMenu() {
  // A second card would overwrite m_menu and leave the first one open with nothing to close it.
  if (isOpen()) return;
  QvOverlayLayer* layer = QvOverlayLayer::of(this);
  if (!layer || !isVisible()) return;
  // Made inside the window, where the dates find their language.
  auto* menu = new AppSearchHistoryMenuCard(cardParams(), layer);
  // Set before place(), which finds the card through m_menu.
  m_menu = menu;
  const QPointer<AppSearchHistoryMenu> self(this);
  QvOverlayLayer::EntryOptions options = menu->entryOptions();
  options.onOutsidePress = [self] {
    if (self) self->closeMenu();
  };
  // Ties the button to the menu. Were a press on it taken for an outside press, the menu would
  // close and the button's toggle would open it again.
  options.tapGroup = {QPointer<QWidget>(m_button)};
  options.openedFrom = this;
  options.closeWithScope = [self] {
    if (self) self->closeMenu();
  };
  layer->addEntry(menu, std::move(options));
  place();
  // The menu follows the history and the catalogue while it is open, and the window's size.
  const auto refresh = [this] {
    if (!m_menu) return;
    // New params can change the number of rows and with it the height, so the card is placed again
    // afterwards.
    m_menu->setParams(cardParams());
    place();
  };
  // The connections are kept for closeMenu() to drop; otherwise a third opening would refresh
  // three times per change.
  m_watching.push_back(connect(layer, &QvOverlayLayer::areaChanged, this, [this] { place(); }));
  if (m_params.portfolio) m_watching.push_back(connect(m_params.portfolio, &CubitBase::changed, this, refresh));
  if (m_params.appContext) m_watching.push_back(connect(m_params.appContext, &CubitBase::changed, this, refresh));
  // With the focus inside the card, Escape reaches its keyPressEvent().
  if (!menu->entryRows().empty()) menu->entryRows().front()->setFocus(Qt::OtherFocusReason);
}

// May be called at any time, also with no menu open. The members are emptied before the layer is
// touched, so a call that comes back in during the removal finds nothing left to do.
void AppSearchHistoryMenu::closeMenu() {
  for (const auto& connection : std::exchange(m_watching, {})) disconnect(connection);
  AppSearchHistoryMenuCard* menu = m_menu;
  m_menu = nullptr;
  if (!menu) return;
  if (auto* layer = qobject_cast<QvOverlayLayer*>(menu->parentWidget())) layer->removeEntry(menu);
}

void AppSearchHistoryMenu::place() {
  auto* layer = m_menu ? qobject_cast<QvOverlayLayer*>(m_menu->parentWidget()) : nullptr;
  if (!layer) return;
  // Goes through window coordinates, because mapTo() needs an ancestor and the layer is not one of
  // the button's.
  const QPoint topLeft = layer->mapFrom(window(), m_button->mapTo(window(), QPoint(0, 0)));
  // With a margin of 8, a layer 360 wide gives 344 and one 1200 wide gives the full 400; a layer
  // narrower than both margins gives 0 instead of a negative width.
  const int width = std::min(AppSearchHistoryMenuCard::kMaxWidth, std::max(0, layer->width() - 2 * int(kMenuSafeMargin)));
  const QvMenuPlacement placement = placeDropdownMenu({
      .overlay = QRectF(layer->rect()),
      .field = QRectF(QRect(topLeft, m_button->size())),
      .desiredHeight = qreal(std::min(m_menu->heightForWidth(width), kHistoryMenuMaxHeight)),
      .contentWidth = qreal(width),
  });
  // Rounds outwards to whole pixels, so a fractional placement does not trim the card.
  m_menu->setGeometry(placement.menu.toAlignedRect());
}

void AppSearchHistoryMenu::pick(int index) {
  const QPointer<PortfolioCubit> portfolio = m_params.portfolio;
  if (!portfolio || portfolio->isClosed()) return;
  const QList<AppSearchHistoryEntry>& history = portfolio->state().searchHistory;
  // The index was fixed when the rows were built, so it is checked against the history as it is
  // now.
  if (index < 0 || index >= history.size()) return;
  // A copy, since history refers into the cubit's state, which may change before the search runs.
  const AppSearchHistoryEntry entry = history[index];
  QList<CatalogStorefrontBo> catalogue;
  if (m_params.appContext && !m_params.appContext->isClosed()) catalogue = m_params.appContext->state().storefronts;
  // Copies: opening the dialog or the pick itself may take this button away.
  const auto opener = m_params.opener;
  const auto onPicked = m_params.onPicked;
  // From here on only locals are used, as this object may be gone once opener() returns.
  closeMenu();

  if (opener) opener();
  // Checked again because opener() may have closed or destroyed the cubit.
  if (!portfolio || portfolio->isClosed()) return;
  // A market the catalogue lacks is not searched: the search is only put back in place.
  if (catalogue.isEmpty() || storefrontCatalogueHolds(catalogue, entry.storefront)) {
    // An empty catalogue also comes here: the market cannot be ruled out, just as entryTexts()
    // does not mark it.
    portfolio->searchApps(entry.query, entry.storefront, entry.mode);
  } else {
    portfolio->prepareHistoricalSearch(entry);
  }
  if (onPicked) onPicked();
}

}  // namespace qv
