// The left column of the workspace: the add buttons, the portfolio as a tree of folders and apps
// (or, collapsed, a 64-wide rail of every app, unfiled ones first) and the app count, with drag
// and drop to move apps between folders and reorder apps and folders. A plain view built from its
// parameters; of its own it keeps only the list's scroll position and the drag in progress.
//
// Every drop is decided in the list's viewport by resolveSidebarDrop (sidebar_drop_target.h):
// Qt hands a drop to the widget under the pointer and never falls back to a parent, so the rows
// take no drops themselves. A drag of another type, of a malformed payload or of an entry the
// sidebar does not list is refused and calls nothing. Each drag movement over the sidebar scrolls
// the list by 16, at once and within its range, while the pointer is within 100 of its top or
// bottom edge; the header and footer take drag movements for that alone (a drop there is refused),
// since the header fills most of the top band.
#pragma once

#include "views/components/qv_app_summary.h"
#include "views/components/qv_drop_state.h"
#include "views/components/qv_folder_model.h"
#include "views/components/qv_portfolio_drag_data.h"
#include "views/shell/sidebar_drop_target.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDrag;
class QLabel;
class QScrollArea;
class QStackedLayout;

namespace qv {

class FolderTreeRow;
class QvDivider;
class QvIconButton;
class QvSplitButton;
class SidebarAppRow;

class AppSidebar final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QList<QvFolderModel> folders;                       // in portfolio order
    QHash<QString, QList<QvAppSummary>> appsByFolder;   // folder id → its apps in order
    QList<QvAppSummary> unfiledApps;                    // in portfolio order
    QSet<QString> expandedFolders;
    std::optional<QString> selectedApp;
    bool collapsed = false;
    double width = 280;  // kept within 224..360 when expanded
    std::function<void()> onAddApp = {};
    std::function<void(QString folderId)> onToggleFolder = {};
    std::function<void(QString appId)> onSelect = {};
    std::function<void()> onNewFolder = {};
    std::function<void(QPoint global)> onAddMenu = {};
    std::function<void(QString appId)> onAppMenu = {};  // a row with no place to hang the menu from
    std::function<void(QString appId, QPoint global)> onAppMenuAt = {};
    std::function<void(QString folderId)> onFolderMenu = {};
    std::function<void(QString appId, std::optional<QString> folderId)> onMoveApp = {};
    std::function<void(QString appId, QString targetAppId, bool before)> onReorderApp = {};
    std::function<void(QString folderId, QString targetFolderId, QvDropState zone)> onReorderFolder = {};
    bool loading = false;  // the portfolio loads and holds no apps yet
    QString countText;
    QString addAppLabel = QStringLiteral("Añadir app");
    QString foldersCaption = QStringLiteral("CARPETAS");
    QString unfiledCaption = QStringLiteral("SIN CARPETA");
    QString emptyText = QStringLiteral("Todavía no hay apps ni carpetas.");
    QString newFolderLabel = QStringLiteral("Nueva carpeta");
  };

  static constexpr int kCollapsedWidth = 64;
  static constexpr int kMinWidth = 224;
  static constexpr int kMaxWidth = 360;
  static constexpr int kFolderIndent = 28;
  static constexpr int kAutoScrollBand = 100;
  static constexpr int kAutoScrollStep = 16;
  static constexpr int kMenuOffset = 4;

  explicit AppSidebar(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // Runs a drag that a row started; by default QDrag::exec with the move action. Tests replace it
  // to drive the drop events themselves while the drag is "running".
  void setDragRunner(std::function<void(QDrag&)> runner);

  QvSplitButton* addButton() const { return m_addSplit; }
  QvIconButton* collapsedAddButton() const { return m_addIcon; }
  QvIconButton* newFolderButton() const { return m_newFolder; }
  QScrollArea* listArea() const { return m_listArea; }
  // The widget that receives every drag over the tree.
  QWidget* dropViewport() const;
  QWidget* loadingIndicator() const { return m_loading; }
  QLabel* emptyLabel() const { return m_empty; }
  QLabel* countLabel() const { return m_count; }
  // The rows of the tree from top to bottom: app rows, folder rows and the unfiled caption.
  QList<QWidget*> treeWidgets() const;
  SidebarAppRow* appRow(const QString& appId) const;
  FolderTreeRow* folderRow(const QString& folderId) const;
  // What a drop at the viewport position would reach now.
  SidebarDropTarget dropTargetAt(const QvPortfolioDragData& drag, const QPointF& viewportPosition) const;

  // The card that follows the pointer while an entry is dragged.
  static QPixmap dragCard(const QString& name, QvPortfolioDragType type, qreal devicePixelRatio);

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct TreeItem {
    QString key;
    QWidget* widget = nullptr;
    std::optional<QvPortfolioDragData> entry;  // rows only
  };

  void apply();
  void applyHeader();
  void rebuildTree();
  void placeTree(const QList<TreeItem>& items);
  SidebarAppRow* takeAppRow(const QString& key, const QvAppSummary& app, int indent);
  FolderTreeRow* takeFolderRow(const QString& key, const QvFolderModel& folder);
  QLabel* takeCaption(const QString& key, const QString& text);
  bool knows(const QvPortfolioDragData& drag) const;
  QList<SidebarDropRow> dropRows() const;
  void showHover(const SidebarDropTarget& target);
  void autoScroll(int sidebarY);
  bool handleDragEvent(QWidget* receiver, QEvent* event);
  void drop(const QvPortfolioDragData& drag, const SidebarDropTarget& target);
  void startDrag(QWidget* row, const QvPortfolioDragData& entry);

  Params m_params;
  std::function<void(QDrag&)> m_dragRunner;

  QvSplitButton* m_addSplit = nullptr;
  QvIconButton* m_addIcon = nullptr;
  QWidget* m_captionRow = nullptr;
  QLabel* m_foldersCaption = nullptr;
  QvIconButton* m_newFolder = nullptr;
  QStackedLayout* m_listStack = nullptr;
  QScrollArea* m_listArea = nullptr;
  QWidget* m_listContent = nullptr;
  QWidget* m_loading = nullptr;
  QLabel* m_empty = nullptr;
  QvDivider* m_footerDivider = nullptr;
  QLabel* m_count = nullptr;

  QList<TreeItem> m_tree;  // in order
  QHash<QString, QWidget*> m_widgets;  // by key, kept across rebuilds
  SidebarDropTarget m_hover;

  QPointer<QWidget> m_pressedRow;  // a row the left button went down on, until it moves or comes up
  QPoint m_pressPosition;
};

}  // namespace qv
