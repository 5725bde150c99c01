// Layout of the sidebar, the tree built from its parameters, and its drags and drops.
#include "views/shell/app_sidebar.h"

#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_shadow.h"
#include "views/components/qv_split_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/portfolio/folder_tree_row.h"
#include "views/shell/sidebar_app_row.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

// Turns a parameter set into a column with header, scrolling tree and footer, and turns drags
// inside it into callbacks. New parameters pass through apply to rebuildTree, which reuses row
// widgets by key from m_widgets, and placeTree puts them in order and records them in m_tree. Hit
// testing, hover markers and the start of a drag all read m_tree. Drag events on the list and on
// the sidebar itself meet in handleDragEvent, which resolves a target, marks it, and on a drop
// calls the matching callback. A drop does not reorder anything here: the tree changes when new
// parameters arrive.
constexpr int kHeaderInset = 12;
constexpr int kListInset = 8;
constexpr int kAppSidebarScrollBar = 6;
constexpr int kAppSidebarIndicatorSize = 24;
constexpr qreal kDraggedOpacity = 0.35;

// The drag card.
constexpr int kCardMaxWidth = 240;
constexpr int kCardHeight = 36;
constexpr int kAppSidebarCardPadding = 10;
constexpr int kCardIcon = 16;
constexpr int kAppSidebarCardGap = 8;

// Keys of app and folder rows start with "app:" or "folder:", so this one cannot collide with
// theirs in m_widgets.
const QString kUnfiledCaptionKey = QStringLiteral("caption:unfiled");

}  // namespace

AppSidebar::AppSidebar(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("appSidebar"));
  // Drags that leave the list for the header or footer come here, for the auto-scroll.
  setAcceptDrops(true);
  auto* column = new QVBoxLayout(this);
  // The right edge is the border line painted under the children.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setContentsMargins(kHeaderInset, kHeaderInset, kHeaderInset, kHeaderInset);
  // Both add buttons are created once, without texts or handlers; applyHeader fills them in and
  // apply shows one of the two, depending on the collapsed state.
  m_addSplit = new QvSplitButton({.label = {}, .icon = QvIcon::add}, this);
  m_addSplit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_addIcon = new QvIconButton({.icon = QvIcon::add, .tooltip = {}, .tone = QvButtonTone::primary}, this);
  header->addWidget(m_addSplit);
  header->addWidget(m_addIcon, 0, Qt::AlignHCenter);
  column->addLayout(header);
  column->addWidget(new QvDivider({}, this));

  m_captionRow = new QWidget(this);
  auto* captionRow = new QHBoxLayout(m_captionRow);
  captionRow->setContentsMargins(kHeaderInset + 4, 6, kHeaderInset - 4, 2);
  m_foldersCaption = createQvTextLabel(tokens::labelMedium, m_captionRow);
  m_newFolder = new QvIconButton(
      {.icon = QvIcon::add, .tooltip = {}, .tone = QvButtonTone::ghost, .size = QvButtonSize::small}, m_captionRow);
  captionRow->addWidget(m_foldersCaption, 1);
  captionRow->addWidget(m_newFolder);
  column->addWidget(m_captionRow);

  // The list, the loading indicator and the empty text share one place; apply picks the page by
  // widget, so the order of adding them does not matter.
  m_listStack = new QStackedLayout();
  const QvScrollList list = createQvScrollList(Qt::Vertical, kAppSidebarScrollBar, this);
  m_listArea = list.area;
  m_listContent = list.content;
  list.layout->setContentsMargins(kListInset, 4, kListInset, kListInset);
  m_listArea->setObjectName(QStringLiteral("sidebarList"));
  m_listArea->viewport()->setAcceptDrops(true);
  // Drags over the list are delivered to the viewport rather than to the sidebar, so the filter is
  // what brings them to handleDragEvent, with positions in viewport coordinates.
  m_listArea->viewport()->installEventFilter(this);
  m_listStack->addWidget(m_listArea);

  m_loading = new QWidget(this);
  auto* loadingBox = new QVBoxLayout(m_loading);
  loadingBox->addWidget(new QvActivityIndicator(kAppSidebarIndicatorSize, 0, m_loading), 0, Qt::AlignCenter);
  m_listStack->addWidget(m_loading);

  m_empty = createQvTextLabel(tokens::bodySmall, this);
  m_empty->setObjectName(QStringLiteral("sidebarEmpty"));
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setWordWrap(true);
  m_empty->setContentsMargins(kListInset, 0, kListInset, 0);
  m_listStack->addWidget(m_empty);
  column->addLayout(m_listStack, 1);

  m_footerDivider = new QvDivider({}, this);
  column->addWidget(m_footerDivider);
  m_count = createQvTextLabel(tokens::bodySmall, this);
  m_count->setObjectName(QStringLiteral("sidebarCount"));
  m_count->setContentsMargins(kHeaderInset + 4, 10, kHeaderInset, 12);
  column->addWidget(m_count);

  apply();
}

// Replaces the whole set without comparing it to the old one. Existing rows and buttons look up
// their callbacks in m_params when used, so they follow the new set at once.
void AppSidebar::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

// A runner receives the prepared QDrag in startDrag in place of QDrag::exec; an empty function
// brings exec back.
void AppSidebar::setDragRunner(std::function<void(QDrag&)> runner) { m_dragRunner = std::move(runner); }

void AppSidebar::apply() {
  const bool collapsed = m_params.collapsed;
  // The collapsed width ignores m_params.width. Otherwise the wanted width is rounded first and
  // then held within the limits, so an out-of-range value ends at the nearer limit.
  setFixedWidth(collapsed ? kCollapsedWidth
                          : std::clamp(int(std::lround(m_params.width)), kMinWidth, kMaxWidth));

  applyHeader();
  m_addSplit->setVisible(!collapsed);
  m_addIcon->setVisible(collapsed);
  m_captionRow->setVisible(!collapsed);
  m_foldersCaption->setText(m_params.foldersCaption);
  m_footerDivider->setVisible(!collapsed);
  m_count->setVisible(!collapsed);
  m_count->setText(m_params.countText);

  // Folders count as content even without apps. The indicator therefore appears only while there
  // is nothing to list, and a reload with rows present keeps them on screen.
  const bool empty = m_params.unfiledApps.isEmpty() && m_params.folders.isEmpty();
  if (m_params.loading && empty) {
    m_listStack->setCurrentWidget(m_loading);
  } else if (empty) {
    m_empty->setText(collapsed ? QStringLiteral("—") : m_params.emptyText);
    m_listStack->setCurrentWidget(m_empty);
  } else {
    m_listStack->setCurrentWidget(m_listArea);
  }
  // Runs for the loading and empty pages too, so that rows no longer in the parameters are removed
  // and m_tree does not keep their entries.
  rebuildTree();
}

void AppSidebar::applyHeader() {
  // The buttons call through the sidebar, so they always run its current callbacks.
  const QPointer<AppSidebar> self(this);
  auto call = [self](std::function<void()> Params::*member) {
    return [self, member] {
      if (!self) return;
      // Copied before the call: the callback may set new parameters, which would replace the
      // stored function while it is still running.
      const auto callback = self->m_params.*member;
      if (callback) callback();
    };
  };
  m_addSplit->setParams({.label = m_params.addAppLabel,
                         .icon = QvIcon::add,
                         .onPressed = call(&Params::onAddApp),
                         .onMenuPressed = [self] {
                           if (!self) return;
                           const auto onAddMenu = self->m_params.onAddMenu;
                           const QvSplitButton* button = self->m_addSplit;
                           // The menu is anchored in global coordinates at the button's left edge,
                           // kMenuOffset below its bottom.
                           if (onAddMenu) onAddMenu(button->mapToGlobal(QPoint(0, button->height() + kMenuOffset)));
                         }});
  m_addIcon->setParams({.icon = QvIcon::add, .tooltip = m_params.addAppLabel, .onPressed = call(&Params::onAddApp),
                        .tone = QvButtonTone::primary});
  m_newFolder->setParams({.icon = QvIcon::add, .tooltip = m_params.newFolderLabel,
                          .onPressed = call(&Params::onNewFolder), .tone = QvButtonTone::ghost,
                          .size = QvButtonSize::small});
}

// Lists the unfiled apps first, then each folder followed by its apps if it is expanded.
// Collapsed, there are no captions or folder rows, and the apps of all folders appear without
// indent, whether expanded or not.
void AppSidebar::rebuildTree() {
  QList<TreeItem> items;
  // An entry listed twice by mistake still gets a row of its own.
  QHash<QString, int> uses;
  auto keyFor = [&uses](const QString& base) {
    // A new base starts at 0 and keeps its plain key; the next uses get a suffix. Three entries
    // with base "folder:a" become "folder:a", "folder:a#1" and "folder:a#2".
    const int n = uses[base]++;
    return n == 0 ? base : base + QLatin1Char('#') + QString::number(n);
  };
  const bool collapsed = m_params.collapsed;
  auto addApps = [&](const QString& folderId, const QList<QvAppSummary>& apps, int indent) {
    for (const QvAppSummary& app : apps) {
      // The folder is part of the key, so an app listed in two folders has two rows, and an app
      // moved to another folder gets a different widget. An unfiled app x has the key "app::x".
      const QString key = keyFor(QStringLiteral("app:") + folderId + QLatin1Char(':') + app.id);
      items.append({key, takeAppRow(key, app, indent), QvPortfolioDragData{app.id, QvPortfolioDragType::app}});
    }
  };

  if (!m_params.unfiledApps.isEmpty()) {
    if (!collapsed) items.append({kUnfiledCaptionKey, takeCaption(kUnfiledCaptionKey, m_params.unfiledCaption), {}});
    addApps({}, m_params.unfiledApps, 0);
  }
  for (const QvFolderModel& folder : m_params.folders) {
    if (!collapsed) {
      const QString key = keyFor(QStringLiteral("folder:") + folder.id);
      items.append({key, takeFolderRow(key, folder), QvPortfolioDragData{folder.id, QvPortfolioDragType::folder}});
    }
    if (collapsed || m_params.expandedFolders.contains(folder.id))
      addApps(folder.id, m_params.appsByFolder.value(folder.id), collapsed ? 0 : kFolderIndent);
  }
  placeTree(items);
  // Rows made by this rebuild carry no marker yet, so a rebuild in the middle of a drag has to
  // apply the remembered hover again.
  showHover(m_hover);
}

// Makes the layout match the items: widgets not among them are retired, the others are put in the
// given order. Reused widgets are never destroyed here, so their own state survives.
void AppSidebar::placeTree(const QList<TreeItem>& items) {
  auto* layout = static_cast<QBoxLayout*>(m_listContent->layout());
  QSet<QWidget*> kept;
  for (const TreeItem& item : items) kept.insert(item.widget);
  for (auto it = m_widgets.begin(); it != m_widgets.end();) {
    if (kept.contains(it.value())) {
      ++it;
      continue;
    }
    // Later: a callback of this very row may be what rebuilt the tree.
    layout->removeWidget(it.value());
    // Deletion waits for the event loop, so the row is hidden now; it would otherwise stay visible
    // outside the layout until then.
    it.value()->hide();
    it.value()->deleteLater();
    it = m_widgets.erase(it);
  }
  // Taking all the rows out first makes the insert index equal to the item index, and anything
  // else in the layout ends up behind the rows.
  for (const TreeItem& item : items) layout->removeWidget(item.widget);
  for (int i = 0; i < items.size(); ++i) {
    layout->insertWidget(i, items[i].widget);
    items[i].widget->show();
  }
  // Replaced in the same call that schedules the deletions, so lookups after it do not meet a
  // retired widget.
  m_tree = items;
}

// Updates the row already stored under the key, or creates and stores one. The handlers hold the
// id by value and a guarded pointer to the sidebar, so they stay valid after the app list is
// replaced and do nothing once the sidebar is gone.
SidebarAppRow* AppSidebar::takeAppRow(const QString& key, const QvAppSummary& app, int indent) {
  const QPointer<AppSidebar> self(this);
  const QString id = app.id;
  SidebarAppRow::Params params{
      .app = app,
      .selected = m_params.selectedApp == id,
      .collapsed = m_params.collapsed,
      .onTap =
          [self, id] {
            if (!self) return;
            const auto onSelect = self->m_params.onSelect;
            if (onSelect) onSelect(id);
          },
      .onMenu =
          [self, id] {
            if (!self) return;
            const auto onAppMenu = self->m_params.onAppMenu;
            if (onAppMenu) onAppMenu(id);
          },
      .onMenuAt =
          [self, id](QPoint global) {
            if (!self) return;
            const auto onAppMenuAt = self->m_params.onAppMenuAt;
            if (onAppMenuAt) onAppMenuAt(id, global);
          },
  };
  auto* row = qobject_cast<SidebarAppRow*>(m_widgets.value(key));
  if (row) {
    row->setParams(std::move(params));
  } else {
    row = new SidebarAppRow(std::move(params), m_listContent);
    row->setObjectName(QStringLiteral("sidebarApp"));
    // Installed once, at creation; through it eventFilter sees the row's mouse events and can
    // begin a drag.
    row->installEventFilter(this);
    m_widgets.insert(key, row);
  }
  // Set on reused rows as well. The indent is a contents margin, so dropRows, which measures
  // contentsRect, leaves it out of the row's drop box.
  row->setContentsMargins(indent, 0, 0, 0);
  return row;
}

FolderTreeRow* AppSidebar::takeFolderRow(const QString& key, const QvFolderModel& folder) {
  const QPointer<AppSidebar> self(this);
  const QString id = folder.id;
  // Shared by onToggle and onTap, so both open or close the folder. Whether it is expanded comes
  // from the parameters, so the row changes when the owner sends a new set.
  auto toggle = [self, id] {
    if (!self) return;
    const auto onToggle = self->m_params.onToggleFolder;
    if (onToggle) onToggle(id);
  };
  FolderTreeRow::Params params{
      .folder = folder,
      .expanded = m_params.expandedFolders.contains(id),
      .dropState = QvDropState::none,
      .onToggle = toggle,
      .onTap = toggle,
      .onMenu =
          [self, id] {
            if (!self) return;
            const auto onFolderMenu = self->m_params.onFolderMenu;
            if (onFolderMenu) onFolderMenu(id);
          },
  };
  auto* row = qobject_cast<FolderTreeRow*>(m_widgets.value(key));
  if (row) {
    // The drop zone is the hover's, set again right after the rebuild.
    params.dropState = row->params().dropState;
    row->setParams(std::move(params));
  } else {
    row = new FolderTreeRow(std::move(params), m_listContent);
    row->setObjectName(QStringLiteral("sidebarFolder"));
    row->installEventFilter(this);
    m_widgets.insert(key, row);
  }
  return row;
}

QLabel* AppSidebar::takeCaption(const QString& key, const QString& text) {
  auto* caption = qobject_cast<QLabel*>(m_widgets.value(key));
  if (!caption) {
    caption = createQvTextLabel(tokens::labelMedium, m_listContent);
    caption->setObjectName(QStringLiteral("sidebarCaption"));
    // The list already insets its content by 8, so 12 + 4 - 8 = 8 here puts the text 16 from the
    // sidebar's edge, in line with the folders caption above the list.
    caption->setContentsMargins(kHeaderInset + 4 - kListInset, 8, 0, 4);
    m_widgets.insert(key, caption);
  }
  caption->setText(text);
  return caption;
}

QWidget* AppSidebar::dropViewport() const { return m_listArea->viewport(); }

QList<QWidget*> AppSidebar::treeWidgets() const {
  QList<QWidget*> widgets;
  for (const TreeItem& item : m_tree) widgets << item.widget;
  return widgets;
}

// Finds the first row with this app. The result is null when the app has no row at present, for
// example because its folder is closed.
SidebarAppRow* AppSidebar::appRow(const QString& appId) const {
  for (const TreeItem& item : m_tree) {
    if (item.entry && item.entry->type == QvPortfolioDragType::app && item.entry->id == appId)
      return static_cast<SidebarAppRow*>(item.widget);
  }
  return nullptr;
}

FolderTreeRow* AppSidebar::folderRow(const QString& folderId) const {
  for (const TreeItem& item : m_tree) {
    if (item.entry && item.entry->type == QvPortfolioDragType::folder && item.entry->id == folderId)
      return static_cast<FolderTreeRow*>(item.widget);
  }
  return nullptr;
}

// Looks in the parameters rather than in m_tree, so an app inside a closed folder is still known
// and can be dropped if its folder closes during the drag.
bool AppSidebar::knows(const QvPortfolioDragData& drag) const {
  if (drag.type == QvPortfolioDragType::folder)
    return std::any_of(m_params.folders.begin(), m_params.folders.end(),
                       [&drag](const QvFolderModel& folder) { return folder.id == drag.id; });
  auto lists = [&drag](const QList<QvAppSummary>& apps) {
    return std::any_of(apps.begin(), apps.end(), [&drag](const QvAppSummary& app) { return app.id == drag.id; });
  };
  if (lists(m_params.unfiledApps)) return true;
  return std::any_of(m_params.appsByFolder.begin(), m_params.appsByFolder.end(), lists);
}

// Returns the rows in display order with their boxes in viewport coordinates, so the scroll offset
// is already counted. Captions have no entry and are left out.
QList<SidebarDropRow> AppSidebar::dropRows() const {
  QList<SidebarDropRow> rows;
  const QWidget* viewport = dropViewport();
  for (const TreeItem& item : m_tree) {
    if (!item.entry) continue;
    const QRect box = item.widget->contentsRect();
    const SidebarRowKind kind =
        item.entry->type == QvPortfolioDragType::folder ? SidebarRowKind::folder : SidebarRowKind::app;
    rows.append({kind, item.entry->id, QRectF(item.widget->mapTo(viewport, box.topLeft()), box.size())});
  }
  return rows;
}

// Measures the rows again on each call, so scrolling or a rebuild between two drag events cannot
// leave old boxes behind.
SidebarDropTarget AppSidebar::dropTargetAt(const QvPortfolioDragData& drag, const QPointF& viewportPosition) const {
  return resolveSidebarDrop(dropRows(), drag, viewportPosition);
}

// Marks the target and clears the marker of the other rows; a default target clears them all. The
// target is kept in m_hover for rebuildTree.
void AppSidebar::showHover(const SidebarDropTarget& target) {
  m_hover = target;
  for (const TreeItem& item : m_tree) {
    if (!item.entry) continue;
    // The id alone does not decide: the kind is compared below, so a folder and an app with equal
    // ids are not confused. An app with several rows is marked on all of them.
    const bool here = item.entry->id == target.id;
    if (auto* app = qobject_cast<SidebarAppRow*>(item.widget)) {
      app->setDropMarker(here && target.kind == SidebarDropKind::app);
    } else if (auto* folder = qobject_cast<FolderTreeRow*>(item.widget)) {
      const QvDropState zone = here && target.kind == SidebarDropKind::folder ? target.zone : QvDropState::none;
      // Move events come often, and most leave the zone as it is, so an unchanged folder row is
      // not given its parameters again.
      if (folder->params().dropState == zone) continue;
      auto params = folder->params();
      params.dropState = zone;
      folder->setParams(std::move(params));
    }
  }
}

// Takes y in sidebar coordinates, so the bands lie at the sidebar's own top and bottom, header and
// footer included. Each call moves one step. With a band of 40 and a height of 600, y = 39 scrolls
// up, 40 to 560 does nothing and 561 scrolls down.
void AppSidebar::autoScroll(int y) {
  if (!m_listArea->isVisible()) return;
  int step = 0;
  if (y < kAutoScrollBand) step = -kAutoScrollStep;
  else if (y > height() - kAutoScrollBand) step = kAutoScrollStep;
  if (step == 0) return;
  QScrollBar* bar = m_listArea->verticalScrollBar();
  bar->setValue(std::clamp(bar->value() + step, bar->minimum(), bar->maximum()));
}

// The receiver is the list's viewport, by way of eventFilter, or the sidebar, by way of its drag
// handlers. The result is true when the event was dealt with, which for the filter means the
// viewport does not get it.
bool AppSidebar::handleDragEvent(QWidget* receiver, QEvent* event) {
  // Over the header or the footer there is nothing to drop on, but a movement there still scrolls.
  const bool overList = receiver == dropViewport();
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* move = static_cast<QDragMoveEvent*>(event);
      const auto drag = readQvPortfolioDrag(move->mimeData());
      // A drag without portfolio data, or with an entry this sidebar does not list, is refused and
      // leaves no marker.
      if (!drag || !knows(*drag)) {
        showHover({});
        move->ignore();
        return true;
      }
      const bool entering = event->type() == QEvent::DragEnter;
      // Scrolls before the target is resolved, so the row found is the one under the pointer after
      // the scroll.
      if (!entering) autoScroll(receiver->mapTo(this, move->position().toPoint()).y());
      SidebarDropTarget target;
      if (overList) target = dropTargetAt(*drag, move->position());
      showHover(target);
      // Entering is always accepted: Qt sends moves only after an accepted enter, and the first
      // move follows at once.
      if (entering || target.kind != SidebarDropKind::none) {
        move->setDropAction(Qt::MoveAction);
        move->accept();
      } else {
        move->ignore();
      }
      return true;
    }
    case QEvent::DragLeave:
      showHover({});
      return true;
    case QEvent::Drop: {
      auto* dropEvent = static_cast<QDropEvent*>(event);
      const auto drag = readQvPortfolioDrag(dropEvent->mimeData());
      SidebarDropTarget target;
      // The target is worked out from the drop's own position, not taken from m_hover. Outside the
      // list it stays none and the drop is refused below.
      if (overList && drag && knows(*drag)) target = dropTargetAt(*drag, dropEvent->position());
      showHover({});
      if (target.kind == SidebarDropKind::none) {
        dropEvent->ignore();
        return true;
      }
      dropEvent->setDropAction(Qt::MoveAction);
      // The event is answered and the marker cleared before the callbacks run, because they may
      // rebuild the sidebar or remove it; nothing after drop touches a member.
      dropEvent->accept();
      drop(*drag, target);
      return true;
    }
    default:
      return false;
  }
}

// Chooses the callback by the kind of target. The list and app cases do not look at drag.type, so
// they rely on resolveSidebarDrop returning these kinds for app drags alone.
void AppSidebar::drop(const QvPortfolioDragData& drag, const SidebarDropTarget& target) {
  // Copies: a callback may rebuild the sidebar with new parameters.
  const QString id = drag.id;
  switch (target.kind) {
    case SidebarDropKind::list: {
      const auto onMoveApp = m_params.onMoveApp;
      // The missing folder id tells the callback that the app was dropped on the list and not on a
      // folder.
      if (onMoveApp) onMoveApp(id, std::nullopt);
      return;
    }
    case SidebarDropKind::app: {
      const auto onReorderApp = m_params.onReorderApp;
      // The last argument is true for the zone before the target; any other zone counts as after
      // it.
      if (onReorderApp) onReorderApp(id, target.id, target.zone == QvDropState::before);
      return;
    }
    case SidebarDropKind::folder:
      // An app goes into the folder whatever the zone. A folder is reordered and its zone passed
      // on, and a folder dropped on itself does nothing.
      if (drag.type == QvPortfolioDragType::app) {
        const auto onMoveApp = m_params.onMoveApp;
        if (onMoveApp) onMoveApp(id, target.id);
      } else if (id != target.id) {
        const auto onReorderFolder = m_params.onReorderFolder;
        if (onReorderFolder) onReorderFolder(id, target.id, target.zone);
      }
      return;
    case SidebarDropKind::none:
      return;
  }
}

// Viewport events go to the drag handling; the rest come from rows, where a left press followed by
// enough movement becomes a drag. Presses and releases are still passed on, so the row's own
// clicks keep working.
bool AppSidebar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dropViewport()) return handleDragEvent(dropViewport(), event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::LeftButton) {
        m_pressedRow = qobject_cast<QWidget*>(watched);
        m_pressPosition = press->position().toPoint();
      }
      break;
    }
    case QEvent::MouseMove: {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (!m_pressedRow || m_pressedRow != watched || !move->buttons().testFlag(Qt::LeftButton)) break;
      // Compares the sum of the horizontal and vertical movement. With a start distance of 10, a
      // move by (6, 3) gives 9 and is not yet a drag; (6, 4) gives 10 and starts one.
      if ((move->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance()) break;
      QWidget* row = m_pressedRow;
      // Cleared before the drag runs, so further moves of the same press cannot start a second
      // one.
      m_pressedRow = nullptr;
      const auto item = std::find_if(m_tree.cbegin(), m_tree.cend(),
                                     [row](const TreeItem& candidate) { return candidate.widget == row; });
      if (item == m_tree.cend() || !item->entry) break;
      // A copy: the drag's drop may rebuild the tree, and may even take the sidebar away.
      const QvPortfolioDragData entry = *item->entry;
      startDrag(row, entry);
      // The row does not get this move. The constant result also matters because the sidebar may
      // no longer exist after startDrag.
      return true;
    }
    case QEvent::MouseButtonRelease:
      m_pressedRow = nullptr;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// Builds the drag, fades the row while it runs, then restores the row. The drag runs its own event
// loop, in which a drop can rebuild the tree or destroy the sidebar, so the row and the sidebar
// are held by guarded pointers and checked afterwards.
void AppSidebar::startDrag(QWidget* row, const QvPortfolioDragData& entry) {
  QString name;
  if (const auto* app = qobject_cast<SidebarAppRow*>(row)) name = app->params().app.name;
  else if (const auto* folder = qobject_cast<FolderTreeRow*>(row)) name = folder->params().folder.name;

  // Qt deletes a drag it ran, also when its source went away meanwhile; a drag it did not run
  // is ours to delete.
  const QPointer<QDrag> drag = new QDrag(row);
  // QDrag takes ownership of the mime data, hence the release.
  drag->setMimeData(qvPortfolioDragMimeData(entry).release());
  drag->setPixmap(dragCard(name, entry.type, devicePixelRatioF()));
  const QMarginsF shadow = qvShadowMargins(tokens::shadowMedium);
  // Puts the pointer on the centre of the card's icon: 10 + 16 / 2 = 18 from the card's left and
  // 36 / 2 = 18 from its top, both moved by the shadow margin around the card.
  drag->setHotSpot(QPoint(int(shadow.left()) + kAppSidebarCardPadding + kCardIcon / 2, int(shadow.top()) + kCardHeight / 2));

  const QPointer<QWidget> source(row);
  auto* faded = new QGraphicsOpacityEffect(row);
  faded->setOpacity(kDraggedOpacity);
  // The row owns the effect from here on, and setting a null effect afterwards deletes it.
  row->setGraphicsEffect(faded);

  const QPointer<AppSidebar> self(this);
  // A local copy, since the member goes away with the sidebar if the drag removes it.
  const auto runner = m_dragRunner;
  if (runner) {
    runner(*drag);
    if (drag) drag->deleteLater();
  } else {
    drag->exec(Qt::MoveAction);
  }

  if (source) {
    source->setGraphicsEffect(nullptr);
    // The drag swallowed the button's release; a release off the row ends its press without a tap.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers before it returns and does not take the event over, so an event on the
    // stack is fine; postEvent would need one on the heap.
    QCoreApplication::sendEvent(source, &release);
  }
  // Also covers a drag that was cancelled or ended elsewhere, which could leave a marker behind.
  if (self) self->showHover({});
}

QPixmap AppSidebar::dragCard(const QString& name, QvPortfolioDragType type, qreal devicePixelRatio) {
  const QFont font = QvTheme::font(tokens::labelLarge);
  const QFontMetrics metrics(font);
  // Padding, icon and gap leave 240 - 20 - 16 - 8 = 196 for the name, and a longer one is cut with
  // an ellipsis. A shorter name narrows the card: a text 100 wide gives 20 + 16 + 8 + 100 = 144.
  const QString text =
      metrics.elidedText(name, Qt::ElideRight, kCardMaxWidth - 2 * kAppSidebarCardPadding - kCardIcon - kAppSidebarCardGap);
  const int cardWidth = 2 * kAppSidebarCardPadding + kCardIcon + kAppSidebarCardGap + metrics.horizontalAdvance(text);
  const QMarginsF shadow = qvShadowMargins(tokens::shadowMedium);
  const QSizeF size(cardWidth + shadow.left() + shadow.right(), kCardHeight + shadow.top() + shadow.bottom());

  // Allocated in device pixels: a size of 200 by 60 at ratio 2 becomes 400 by 120. Once the ratio
  // is set on the pixmap, the painting below works in logical units.
  QPixmap pixmap((size * devicePixelRatio).toSize());
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap has undefined content, so it must be cleared for the corners and the shadow
  // margin to be see-through.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card(shadow.left(), shadow.top(), cardWidth, kCardHeight);
  paintQvShadow(painter, card, tokens::radiusMedium, tokens::shadowMedium);
  paintQvRoundedBox(painter, card, tokens::radiusMedium, tokens::white, tokens::primary, 1.5);
  const QRectF icon(card.left() + kAppSidebarCardPadding, card.center().y() - kCardIcon / 2.0, kCardIcon, kCardIcon);
  paintQvIcon(painter, type == QvPortfolioDragType::folder ? QvIcon::folder : QvIcon::apps, icon, tokens::primary);
  painter.setFont(font);
  painter.setPen(tokens::text);
  painter.drawText(QRectF(icon.right() + kAppSidebarCardGap, card.top(), metrics.horizontalAdvance(text) + 1, kCardHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  return pixmap;
}

// This handler and the three below pass the sidebar itself as receiver, so no target is looked up
// and a drop here is refused.
void AppSidebar::dragEnterEvent(QDragEnterEvent* event) { handleDragEvent(this, event); }

void AppSidebar::dragMoveEvent(QDragMoveEvent* event) { handleDragEvent(this, event); }

void AppSidebar::dragLeaveEvent(QDragLeaveEvent* event) { handleDragEvent(this, event); }

void AppSidebar::dropEvent(QDropEvent* event) { handleDragEvent(this, event); }

// The width is the fixed one set by apply; the height is just a starting preference, as the list
// takes whatever height is left.
QSize AppSidebar::sizeHint() const { return QSize(width(), 600); }

void AppSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), tokens::white);
  // Paints the rightmost pixel column, which the layout's right margin of 1 keeps free of
  // children.
  painter.fillRect(QRect(width() - 1, 0, 1, height()), tokens::border);
}

}  // namespace qv
