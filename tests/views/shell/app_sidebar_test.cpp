// The sidebar: the tree and the rail built from its parameters, the empty and loading states, the
// app rows (markers, tooltips, keys, menus), every drop decided in the list's viewport (driven by
// drag events, as Qt delivers them), the refusals, the auto-scroll and a drag started from a row.
// Snapshots are saved in the shots folder for a look.
#include "views/shell/app_sidebar.h"

#include "views/components/qv_glyph_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_shadow.h"
#include "views/components/qv_split_button.h"
#include "views/components/qv_tokens.h"
#include "views/portfolio/folder_tree_row.h"
#include "views/shell/sidebar_app_row.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Folder name given to test::shotPath() for each image saved here, so the pictures of this suite
// stay together.
const QString kSidebarShots = QStringLiteral("quorvanta_sidebar");

// The result of save() is ignored, so an image that can't be written doesn't fail the test that
// asked for it.
void shootSidebar(QWidget& widget, const QString& name) {
  test::snapshot(widget).save(test::shotPath(kSidebarShots, name + QStringLiteral(".png")));
}

// The flags keep their defaults and the semantic label ends in ", app publicada". A test that sets
// a flag afterwards has to replace the label itself if it wants the two to agree.
QvAppSummary app(const QString& id, const QString& name) {
  QvAppSummary summary;
  summary.id = id;
  summary.name = name;
  summary.semanticLabel = name + QStringLiteral(", app publicada");
  return summary;
}

// Writes a point as "x,y", for example "40,10", so that a callback's position can be compared as
// part of one string in `calls`.
QString pointText(QPoint p) { return QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y()); }

// The switch has no default, so a compiler that checks enum switches can point out a zone added
// later. Until it gets a case here, such a zone would read as "none".
QString zoneText(QvDropState zone) {
  switch (zone) {
    case QvDropState::before:
      return QStringLiteral("before");
    case QvDropState::inside:
      return QStringLiteral("inside");
    case QvDropState::after:
      return QStringLiteral("after");
    case QvDropState::none:
      break;
  }
  return QStringLiteral("none");
}

// The caller owns the mime data and must keep it alive while drag events are sent, because the
// events hold only a pointer to it.
std::unique_ptr<QMimeData> payload(const QString& id, QvPortfolioDragType type = QvPortfolioDragType::app) {
  return qvPortfolioDragMimeData({id, type});
}

// Puts bytes under the app's own mime type without going through qvPortfolioDragMimeData(), so the
// reader can be given payloads that the writer wouldn't produce.
std::unique_ptr<QMimeData> rawPayload(const QByteArray& bytes) {
  auto mime = std::make_unique<QMimeData>();
  mime->setData(QString::fromLatin1(kQvPortfolioDragMimeType), bytes);
  return mime;
}

// Two unfiled apps; folder "f1" (expanded) with two apps, "f2" (closed) with one, "f3" empty.
class AppSidebarTest : public ::testing::Test {
 protected:
  // The sidebar gets `window` as its parent and is deleted with it, so the fixture needs no
  // destructor. The stretch after it takes the spare width, which lets the tests check the width
  // that the sidebar sets for itself.
  AppSidebarTest() {
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xF7, 0xF8, 0xFB));
    window.setPalette(palette);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    sidebar = new AppSidebar(portfolio(), &window);
    row->addWidget(sidebar);
    row->addStretch(1);
    // 420 is more than the widest sidebar, 360, so the width checks aren't limited by the window.
    window.resize(420, 640);
  }

  // Builds a fresh value on each call, so a test can change its copy and pass it to show() without
  // touching the next one. The callbacks append one string each to `calls`, in the order they
  // fire, and that list is what the tests compare. "f3" has no entry in appsByFolder, which covers
  // a folder whose apps are looked up and not found.
  AppSidebar::Params portfolio() {
    QvAppSummary idea = app(QStringLiteral("u2"), QStringLiteral("Idea de juego de palabras muy larga"));
    idea.temporary = true;
    QvAppSummary paused = app(QStringLiteral("a2"), QStringLiteral("Notas"));
    paused.paused = true;
    paused.favorite = true;
    return {
        .folders = {{QStringLiteral("f1"), QStringLiteral("Mis apps"), 2},
                    {QStringLiteral("f2"), QStringLiteral("Competidores"), 1},
                    {QStringLiteral("f3"), QStringLiteral("Vacía"), 0}},
        .appsByFolder = {{QStringLiteral("f1"), {app(QStringLiteral("a1"), QStringLiteral("Tiempo")), paused}},
                         {QStringLiteral("f2"), {app(QStringLiteral("c1"), QStringLiteral("Rival"))}}},
        .unfiledApps = {app(QStringLiteral("u1"), QStringLiteral("Sin carpeta")), idea},
        .expandedFolders = {QStringLiteral("f1")},
        .selectedApp = QStringLiteral("a1"),
        .collapsed = false,
        .width = 280,
        .onAddApp = [this] { calls << QStringLiteral("add"); },
        .onToggleFolder = [this](QString id) { calls << QStringLiteral("toggle:") + id; },
        .onSelect = [this](QString id) { calls << QStringLiteral("select:") + id; },
        .onNewFolder = [this] { calls << QStringLiteral("newFolder"); },
        .onAddMenu = [this](QPoint at) { calls << QStringLiteral("addMenu:") + pointText(at); },
        .onAppMenu = [this](QString id) { calls << QStringLiteral("menu:") + id; },
        .onAppMenuAt = [this](QString id, QPoint at) { calls << QStringLiteral("menuAt:") + id + ':' + pointText(at); },
        .onFolderMenu = [this](QString id) { calls << QStringLiteral("folderMenu:") + id; },
        .onMoveApp = [this](QString id,
                            std::optional<QString> folder) { calls << QStringLiteral("move:") + id + ':' + folder.value_or("-"); },
        .onReorderApp =
            [this](QString id, QString target, bool before) {
              calls << QStringLiteral("reorderApp:") + id + ':' + target + ':' + (before ? "before" : "after");
            },
        .onReorderFolder =
            [this](QString id, QString target, QvDropState zone) {
              calls << QStringLiteral("reorderFolder:") + id + ':' + target + ':' + zoneText(zone);
            },
        .loading = false,
        .countText = QStringLiteral("5 apps"),
    };
  }

  // Events are processed after the window is shown so that layout and visibility are settled
  // before a test reads sizes or maps points. It can be called again on the same sidebar, which
  // then has to move from its former state to the new one.
  void show(AppSidebar::Params params) {
    sidebar->setParams(std::move(params));
    window.show();
    QCoreApplication::processEvents();
  }

  QWidget* viewport() const { return sidebar->dropViewport(); }

  // A point in `widget` at the given fractions of its width and height, in viewport coordinates.
  QPoint at(QWidget* widget, qreal fx, qreal fy) const {
    // The widget must lie inside the viewport, as mapTo() needs an ancestor. Fractions are cut to
    // whole pixels: a row of 200 x 30 at 0.5 and 0.25 gives (100, 7) before mapping.
    return widget->mapTo(viewport(), QPoint(int(widget->width() * fx), int(widget->height() * fy)));
  }

  // Delivers drag events as the window does: the widget under the pointer that takes drops gets
  // a DragEnter when the pointer reaches it (after a DragLeave to the one before), then the move.
  // Qt hands moves, leaves and the drop only to the widget whose DragEnter was accepted.
  bool moveDrag(const QMimeData& mime, QWidget* widget, QPoint point) {
    // A repeated call on the same widget skips this block and sends just the move, as when the
    // pointer stays inside one widget. `point` must be in the coordinates of `widget`.
    if (widget != dragTarget) {
      leaveDrag();
      QDragEnterEvent enter(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(widget, &enter);
      // leaveDrag() has already cleared dragTarget, so after a refusal there is no target: a drop
      // is then not sent, and the next call tries a new DragEnter.
      if (!enter.isAccepted()) return false;
      dragTarget = widget;
    }
    // Also sent straight after an accepted enter, so one call gives the widget both events. A
    // refused move leaves dragTarget set, so a later drop is still delivered and the receiver has
    // to refuse it itself.
    QDragMoveEvent move(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    return move.isAccepted();
  }

  bool hover(const QMimeData& mime, QPoint point) { return moveDrag(mime, viewport(), point); }

  // Does nothing when no widget has accepted the drag, so it can be called at any point.
  void leaveDrag() {
    if (!dragTarget) return;
    QDragLeaveEvent leave;
    // std::exchange empties dragTarget before the event goes out, so the fixture is already
    // without a target while the handler runs.
    QApplication::sendEvent(std::exchange(dragTarget, nullptr), &leave);
  }

  // The drop goes to the widget that accepted the last DragEnter, whatever the point, so `point`
  // has to be in that widget's coordinates. With no such widget it returns false and sends
  // nothing. The target is cleared either way, and the next drag starts with a new enter.
  bool dropDrag(const QMimeData& mime, QPoint point) {
    if (!dragTarget) return false;
    QDropEvent drop(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(std::exchange(dragTarget, nullptr), &drop);
    return drop.isAccepted();
  }

  // Over the list through every point, then the drop at the last; whether the drop was taken.
  bool dragAndDrop(const QMimeData& mime, const QList<QPoint>& path) {
    // The path must hold at least one point, since back() is read below. The results of the moves
    // are ignored: only the answer to the drop counts.
    for (const QPoint& point : path) hover(mime, point);
    return dropDrag(mime, path.back());
  }

  // Declared before `window`, so it exists before any widget is built and is destroyed after them.
  test::ComponentEnvironment env;
  QWidget window;
  // Owned by `window` through its parent, never deleted here.
  AppSidebar* sidebar = nullptr;
  QStringList calls;
  // The widget whose DragEnter was accepted last, or null when no drag is over one. moveDrag(),
  // leaveDrag() and dropDrag() share it.
  QWidget* dragTarget = nullptr;
};

// Turns the list's widgets into short strings, so one comparison checks kind, order, indentation
// and open folders. The number after "+" is the row's left contents margin: "app a1 +28" is an app
// indented by 28. A widget of another type is left out without a trace.
QStringList describe(const QList<QWidget*>& widgets) {
  QStringList rows;
  for (QWidget* widget : widgets) {
    if (auto* row = qobject_cast<SidebarAppRow*>(widget))
      rows << QStringLiteral("app ") + row->params().app.id + QStringLiteral(" +") +
                  QString::number(row->contentsMargins().left());
    else if (auto* folder = qobject_cast<FolderTreeRow*>(widget))
      rows << QStringLiteral("folder ") + folder->params().folder.id + (folder->params().expanded ? " open" : "");
    else if (auto* label = qobject_cast<QLabel*>(widget))
      rows << QStringLiteral("caption ") + label->text();
  }
  return rows;
}

TEST_F(AppSidebarTest, theExpandedTreeListsUnfiledAppsThenEveryFolderWithTheAppsOfOpenFoldersIndented) {
  show(portfolio());
  // "f2" is closed, so its app "c1" has no row here, and "f3" is listed although it is empty.
  EXPECT_EQ(describe(sidebar->treeWidgets()),
            (QStringList{"caption SIN CARPETA", "app u1 +0", "app u2 +0", "folder f1 open", "app a1 +28", "app a2 +28",
                         "folder f2", "folder f3"}));
  EXPECT_EQ(sidebar->width(), 280);
  EXPECT_TRUE(sidebar->addButton()->isVisible());
  EXPECT_EQ(sidebar->addButton()->params().label, QStringLiteral("Añadir app"));
  EXPECT_FALSE(sidebar->collapsedAddButton()->isVisible());
  EXPECT_TRUE(sidebar->newFolderButton()->isVisible());
  EXPECT_EQ(sidebar->newFolderButton()->params().tooltip, QStringLiteral("Nueva carpeta"));
  // The folders caption and the count aren't among treeWidgets(), so they are looked for in the
  // labels below the whole sidebar. Hidden labels are skipped, as a label that exists but isn't
  // shown would prove nothing.
  QStringList texts;
  for (const QLabel* label : sidebar->findChildren<QLabel*>())
    if (label->isVisible()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("CARPETAS")));
  EXPECT_TRUE(texts.contains(QStringLiteral("5 apps")));
  EXPECT_TRUE(sidebar->appRow("a1")->params().selected);
  EXPECT_FALSE(sidebar->appRow("u1")->params().selected);
  EXPECT_EQ(sidebar->appRow("u1")->height(), SidebarAppRow::kExpandedHeight);
  shootSidebar(window, QStringLiteral("expanded_tree"));

  // Widths are kept within 224..360.
  auto narrow = portfolio();
  narrow.width = 100;
  show(narrow);
  EXPECT_EQ(sidebar->width(), AppSidebar::kMinWidth);
  auto wide = portfolio();
  wide.width = 900;
  show(wide);
  EXPECT_EQ(sidebar->width(), AppSidebar::kMaxWidth);
}

TEST_F(AppSidebarTest, theCollapsedRailListsEveryAppUnfiledFirstWithNoFolderRowsOrTexts) {
  auto params = portfolio();
  params.collapsed = true;
  show(params);
  // "c1" is listed although its folder is closed, and the apps of "f1" lose their indentation: the
  // rail ignores both the expanded state and the nesting.
  EXPECT_EQ(describe(sidebar->treeWidgets()),
            (QStringList{"app u1 +0", "app u2 +0", "app a1 +0", "app a2 +0", "app c1 +0"}));
  EXPECT_EQ(sidebar->width(), AppSidebar::kCollapsedWidth);
  EXPECT_FALSE(sidebar->addButton()->isVisible());
  ASSERT_TRUE(sidebar->collapsedAddButton()->isVisible());
  EXPECT_EQ(sidebar->collapsedAddButton()->params().tooltip, QStringLiteral("Añadir app"));
  EXPECT_EQ(sidebar->collapsedAddButton()->params().tone, QvButtonTone::primary);
  EXPECT_FALSE(sidebar->newFolderButton()->isVisible());
  EXPECT_FALSE(sidebar->countLabel()->isVisible());
  // "c1" is the app that has a row only in the rail, which makes it the one to check for size,
  // tooltip and selection.
  SidebarAppRow* row = sidebar->appRow("c1");
  EXPECT_EQ(row->height(), SidebarAppRow::kCollapsedHeight);
  EXPECT_FALSE(row->menuButton()->isVisible());
  EXPECT_EQ(row->toolTip(), QStringLiteral("Rival, app publicada"));
  QTest::mouseClick(sidebar->collapsedAddButton(), Qt::LeftButton);
  QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_EQ(calls, (QStringList{"add", "select:c1"}));
  shootSidebar(window, QStringLiteral("collapsed_rail"));

  // Back to the tree: the same rows are reused, so a focused row keeps its focus.
  SidebarAppRow* before = sidebar->appRow("a1");
  show(portfolio());
  EXPECT_EQ(sidebar->appRow("a1"), before);
  EXPECT_EQ(sidebar->appRow("a1")->height(), SidebarAppRow::kExpandedHeight);
}

TEST_F(AppSidebarTest, anEmptyPortfolioShowsItsTextOrTheRailDashAndALoadingOneAnIndicator) {
  struct Case {
    bool collapsed;
    bool loading;
    bool withApps;
    const char* shown;  // "tree", "loading" or the empty text
    const char* shot;
  };
  // The cases run in order on one sidebar, so each also checks the switch from the state before
  // it, such as from the empty text to the indicator.
  const Case cases[] = {
      {false, false, false, "Todavía no hay apps ni carpetas.", "empty_expanded"},
      {true, false, false, "—", "empty_collapsed"},
      {false, true, false, "loading", "loading_expanded"},
      {true, true, false, "loading", "loading_collapsed"},
      {false, true, true, "tree", nullptr},  // a refresh with apps keeps the tree
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    auto params = portfolio();
    params.collapsed = c.collapsed;
    params.loading = c.loading;
    // The folders go too, because a portfolio with an empty folder still has a row to list.
    if (!c.withApps) {
      params.folders.clear();
      params.appsByFolder.clear();
      params.unfiledApps.clear();
      params.countText = QStringLiteral("Ninguna app");
    }
    show(params);
    const QString shown = QString::fromUtf8(c.shown);
    // Exactly one of the list, the indicator and the text is expected to be visible. Loading wins
    // over the empty text, and apps win over loading.
    EXPECT_EQ(sidebar->listArea()->isVisible(), shown == "tree");
    EXPECT_EQ(sidebar->loadingIndicator()->isVisible(), shown == "loading");
    EXPECT_EQ(sidebar->emptyLabel()->isVisible(), shown != "tree" && shown != "loading");
    if (sidebar->emptyLabel()->isVisible()) {
      EXPECT_EQ(sidebar->emptyLabel()->text(), shown);
    }
    // Checked in each case, even while the label is hidden, since the format doesn't depend on the
    // state.
    EXPECT_EQ(sidebar->emptyLabel()->textFormat(), Qt::PlainText);
    if (c.shot) shootSidebar(window, QString::fromUtf8(c.shot));
  }
}

TEST_F(AppSidebarTest, anAppRowShowsItsMarkersInOrderAndNamesItsActionsAndItselfAsPlainText) {
  QvAppSummary flagged = app(QStringLiteral("x"), QStringLiteral("<b>Todo</b> marcado"));
  flagged.paused = true;
  flagged.favorite = true;
  flagged.temporary = true;
  flagged.removedFromStore = true;
  flagged.semanticLabel = QStringLiteral("<b>Todo</b> marcado, retirada de App Store");
  // The flags were set in another order than the icons come out, which shows that the order is
  // fixed by markers() and not by the caller.
  EXPECT_EQ(SidebarAppRow::markers(flagged),
            (QList<QvIcon>{QvIcon::prohibited, QvIcon::star, QvIcon::clock, QvIcon::pauseCircleFilled}));
  EXPECT_TRUE(SidebarAppRow::markers(app("y", "Nada")).isEmpty());

  auto params = portfolio();
  params.unfiledApps.prepend(flagged);
  show(params);
  SidebarAppRow* row = sidebar->appRow("x");
  ASSERT_TRUE(row);
  // The button's params keep the name as it was given, while the Qt tooltip checked below must not
  // contain raw tags. The escaping therefore happens on the way from params to toolTip().
  EXPECT_EQ(row->menuButton()->params().tooltip, QStringLiteral("Acciones de <b>Todo</b> marcado"));
  EXPECT_EQ(row->menuButton()->size(), QSize(28, 28));
  // Markup in a name is shown as it stands, never as rich text.
  EXPECT_FALSE(row->toolTip().contains(QStringLiteral("<b>")));
  // Qt shows a tooltip that looks like markup as rich text, so the name has to be escaped for its
  // tags to appear as characters.
  EXPECT_TRUE(row->toolTip().contains(QStringLiteral("&lt;b&gt;Todo")));
  EXPECT_FALSE(row->menuButton()->toolTip().contains(QStringLiteral("<b>")));

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
  ASSERT_TRUE(accessible);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  // The accessible name keeps the tags unescaped: it is read as plain text, and escaping it would
  // make a screen reader speak the entities.
  EXPECT_EQ(accessible->text(QAccessible::Name), flagged.semanticLabel);
  EXPECT_FALSE(accessible->state().selected);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(sidebar->appRow("a1"))->state().selected);

  // The name is cut to leave room for the markers and the actions button.
  EXPECT_LT(row->nameRect().right(), row->menuButton()->x() - 4 * 14);
  shootSidebar(window, QStringLiteral("markers"));
}

TEST_F(AppSidebarTest, anAppWithoutArtworkShowsTheAppsIconOnALightAccentSquare) {
  QPixmap red(44, 44);
  red.fill(Qt::red);
  auto params = portfolio();
  // Only "u1" gets artwork. "u2" stays without it and serves as the comparison in the same window.
  params.unfiledApps[0].artwork = red;
  show(params);
  const QImage withArtwork = test::snapshot(*sidebar->appRow("u1"));
  const QImage without = test::snapshot(*sidebar->appRow("u2"));
  // The middle of the 22 x 22 tile, right of the drag handle.
  const QPoint tile(4 + 14 + 4 + 11, SidebarAppRow::kExpandedHeight / 2);
  EXPECT_TRUE(test::colourIs(withArtwork.pixelColor(tile), Qt::red));
  // Nine pixels up and left of the centre is 2 pixels inside the tile's corner, at x = 24. The
  // icon in the middle doesn't reach there, so the square's own fill is what is read.
  EXPECT_TRUE(test::colourIs(without.pixelColor(tile + QPoint(-9, -9)), tokens::selectedFill));
  EXPECT_TRUE(test::containsColour(without, tokens::primary));
}

TEST_F(AppSidebarTest, keysAndClicksOpenTheAppMenuAtThePointerOrJustBelowTheRow) {
  show(portfolio());
  SidebarAppRow* row = sidebar->appRow("u1");
  // The expected place is 4 pixels below the row's lower left corner, in global coordinates, which
  // is what the menu callback receives.
  const QString below = pointText(row->mapToGlobal(QPoint(0, row->height() + 4)));
  row->setFocus();

  QTest::keyClick(row, Qt::Key_F10);
  EXPECT_TRUE(calls.isEmpty());  // F10 alone does nothing
  QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
  QTest::keyClick(row, Qt::Key_Menu);
  QTest::mouseClick(row->menuButton(), Qt::LeftButton);
  QTest::keyClick(row, Qt::Key_Space);
  // The position is away from the row's corner, so a menu that ignored the pointer would give a
  // different point from the one expected below.
  QTest::mouseClick(row, Qt::RightButton, Qt::NoModifier, QPoint(40, 10));
  const QString pointer = pointText(row->mapToGlobal(QPoint(40, 10)));
  // The first three entries come from Shift+F10, the Menu key and the actions button, which share
  // the place below the row. Space selects the app, and only the right click uses the pointer.
  EXPECT_EQ(calls, (QStringList{"menuAt:u1:" + below, "menuAt:u1:" + below, "menuAt:u1:" + below, "select:u1",
                                "menuAt:u1:" + pointer}));

  // An indented row hangs the menu from its own left edge.
  calls.clear();
  SidebarAppRow* indented = sidebar->appRow("a1");
  QTest::keyClick(indented, Qt::Key_F10, Qt::ShiftModifier);
  // 28 is the left margin of an app inside a folder, so the menu lines up with the row's visible
  // content and not with the list's edge.
  EXPECT_EQ(calls, QStringList{"menuAt:a1:" + pointText(indented->mapToGlobal(QPoint(28, indented->height() + 4)))});

  // A row with no place on screen asks for the menu without a position.
  calls.clear();
  sidebar->hide();
  row->openMenu();
  EXPECT_EQ(calls, QStringList{"menu:u1"});
}

TEST_F(AppSidebarTest, theHeaderFolderRowsAndButtonsReportTheirPresses) {
  show(portfolio());
  QvSplitButton* add = sidebar->addButton();
  // A split button has two parts. A press at x = 20 lands on the main one, and one 8 pixels from
  // the right edge, on the next line, lands on the part that opens the menu.
  QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, QPoint(20, add->height() / 2));
  QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, QPoint(add->width() - 8, add->height() / 2));
  QTest::mouseClick(sidebar->newFolderButton(), Qt::LeftButton);
  FolderTreeRow* folder = sidebar->folderRow("f2");
  QTest::mouseClick(folder->expandButton(), Qt::LeftButton);
  // A press on the row away from its buttons toggles the folder just as the expand button does, so
  // "toggle:f2" is expected twice.
  QTest::mouseClick(folder, Qt::LeftButton, Qt::NoModifier, QPoint(120, 16));
  QTest::mouseClick(folder->menuButton(), Qt::LeftButton);
  // The right click and the menu button both end in onFolderMenu, which carries no position,
  // unlike the menu of an app row.
  QTest::mouseClick(folder, Qt::RightButton, Qt::NoModifier, QPoint(120, 16));
  EXPECT_EQ(calls, (QStringList{"add", "addMenu:" + pointText(add->mapToGlobal(QPoint(0, add->height() + 4))),
                                "newFolder", "toggle:f2", "toggle:f2", "folderMenu:f2", "folderMenu:f2"}));
}

TEST_F(AppSidebarTest, eachDropReachesTheFirstTargetThatAcceptsIt) {
  show(portfolio());
  struct Case {
    const char* name;
    QString id;
    QvPortfolioDragType type;
    std::function<QPoint()> where;
    bool taken;
    QString call;  // empty: nothing called
  };
  // The outer lambda's arguments are captured by value because the inner one runs after it has
  // returned. The row is looked up only when a case needs its point, so the position is that of
  // the layout at that moment.
  auto appAt = [this](const char* id, qreal fy) { return [this, id, fy] { return at(sidebar->appRow(id), 0.5, fy); }; };
  auto folderAt = [this](const char* id, qreal fy) {
    return [this, id, fy] { return at(sidebar->folderRow(id), 0.5, fy); };
  };
  auto caption = [this] { return at(sidebar->treeWidgets().front(), 0.5, 0.5); };
  // The eight widgets of this portfolio don't fill the viewport, so a point 5 pixels above its
  // bottom has no row under it.
  auto belowRows = [this] { return QPoint(40, viewport()->height() - 5); };
  // Hides the helper app() for the rest of this test.
  const auto app = QvPortfolioDragType::app;
  const auto folder = QvPortfolioDragType::folder;
  // A "-" means that onMoveApp got no folder, so the app becomes unfiled. For an app, a folder's
  // three zones all give the same move; for a folder, the zone decides between before, inside and
  // after. "c1" has no row while "f2" is closed, yet it can still be dropped. A folder on itself
  // is accepted but calls nothing, unlike the last two cases, which are refused.
  const Case cases[] = {
      {"an app on its own row leaves its folder", "a1", app, appAt("a1", 0.5), true, "move:a1:-"},
      {"an app on the upper half of another", "u1", app, appAt("u2", 0.3), true, "reorderApp:u1:u2:before"},
      {"an app on the lower half of another", "u1", app, appAt("a2", 0.7), true, "reorderApp:u1:a2:after"},
      {"an app on a folder's upper quarter", "u1", app, folderAt("f2", 0.1), true, "move:u1:f2"},
      {"an app on a folder's middle", "a1", app, folderAt("f3", 0.5), true, "move:a1:f3"},
      {"an app on a folder's lower quarter", "u2", app, folderAt("f1", 0.9), true, "move:u2:f1"},
      {"an app on the caption", "a2", app, caption, true, "move:a2:-"},
      {"an app below the rows", "c1", app, belowRows, true, "move:c1:-"},
      {"a folder on another's middle", "f1", folder, folderAt("f2", 0.5), true, "reorderFolder:f1:f2:inside"},
      {"a folder on another's upper quarter", "f3", folder, folderAt("f1", 0.1), true,
       "reorderFolder:f3:f1:before"},
      {"a folder on another's lower quarter", "f1", folder, folderAt("f3", 0.9), true, "reorderFolder:f1:f3:after"},
      {"a folder on itself", "f2", folder, folderAt("f2", 0.5), true, ""},
      {"a folder on an app row", "f2", folder, appAt("u1", 0.5), false, ""},
      {"a folder below the rows", "f2", folder, belowRows, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    const auto mime = payload(c.id, c.type);
    // A path of one point still sends an enter, a move and a drop. The drop clears the target, so
    // the next case starts with an enter that carries its own payload.
    EXPECT_EQ(dragAndDrop(*mime, {c.where()}), c.taken);
    EXPECT_EQ(calls, c.call.isEmpty() ? QStringList{} : QStringList{c.call});
  }
}

TEST_F(AppSidebarTest, dragsOfAnotherTypeMalformedPayloadsAndUnknownEntriesAreRefusedAndCallNothing) {
  show(portfolio());
  const QPoint onFolder = at(sidebar->folderRow("f2"), 0.5, 0.5);
  auto text = std::make_unique<QMimeData>();
  // The JSON is well formed and names a known app, but it is stored as plain text, so only the
  // missing mime type can get it refused.
  text->setText(QStringLiteral("{\"id\":\"u1\",\"type\":\"app\"}"));
  std::vector<std::unique_ptr<QMimeData>> refused;
  refused.push_back(std::move(text));
  // In order: no JSON, no object, an empty id, an unknown type, an id that isn't a string, no
  // type, an app that isn't in the portfolio, and an app's id given as a folder's.
  for (const char* bytes : {"not json", "[]", "{\"id\":\"\",\"type\":\"app\"}", "{\"id\":\"u1\",\"type\":\"widget\"}",
                            "{\"id\":5,\"type\":\"app\"}", "{\"id\":\"u1\"}", "{\"id\":\"ghost\",\"type\":\"app\"}",
                            "{\"id\":\"u1\",\"type\":\"folder\"}"})
    refused.push_back(rawPayload(bytes));
  // This one names a known app, so the reason to refuse it has to be the extra field, which adds
  // 2000 bytes.
  refused.push_back(rawPayload("{\"id\":\"u1\",\"type\":\"app\",\"pad\":\"" + QByteArray(2000, 'x') + "\"}"));
  for (const auto& mime : refused) {
    // The trace is empty for the plain-text payload, which has no bytes under this type.
    SCOPED_TRACE(mime->data(QString::fromLatin1(kQvPortfolioDragMimeType)).left(60).toStdString());
    EXPECT_FALSE(hover(*mime, onFolder));
    EXPECT_EQ(sidebar->folderRow("f2")->params().dropState, QvDropState::none);
    // Once the viewport has refused the DragEnter, dropDrag() has no target and returns false
    // without sending the event.
    EXPECT_FALSE(dropDrag(*mime, onFolder));
    // Over the header too.
    EXPECT_FALSE(moveDrag(*mime, sidebar, QPoint(60, 20)));
  }
  EXPECT_TRUE(calls.isEmpty());

  // The payload we write reads back; one of our own but unknown drags is what was refused above.
  EXPECT_EQ(readQvPortfolioDrag(payload("f1", QvPortfolioDragType::folder).get()),
            (QvPortfolioDragData{"f1", QvPortfolioDragType::folder}));
  // A null pointer has to read as no entry, not be dereferenced.
  EXPECT_EQ(readQvPortfolioDrag(nullptr), std::nullopt);
}

TEST_F(AppSidebarTest, hoveringShowsWhereTheDropWouldLandAndLeavingOrDroppingClearsIt) {
  show(portfolio());
  // The steps below hold raw pointers into these two payloads, so both have to live until the end
  // of the test.
  const auto app = payload("u1");
  const auto folder = payload("f3", QvPortfolioDragType::folder);
  FolderTreeRow* target = sidebar->folderRow("f1");
  struct Step {
    const QMimeData* mime;
    QWidget* row;
    qreal fy;
    QvDropState folderZone;  // of f1
    bool appMarker;          // on u2
    const char* shot;
  };
  const Step steps[] = {
      {app.get(), target, 0.1, QvDropState::before, false, "hover_folder_before"},
      {app.get(), target, 0.5, QvDropState::inside, false, "hover_folder_inside"},
      {app.get(), target, 0.9, QvDropState::after, false, "hover_folder_after"},
      {app.get(), sidebar->appRow("u2"), 0.7, QvDropState::none, true, "hover_app_row"},
      {folder.get(), target, 0.5, QvDropState::inside, false, "hover_folder_dragging_folder"},
      // A folder over an app row is refused there: no feedback anywhere.
      {folder.get(), sidebar->appRow("u2"), 0.5, QvDropState::none, false, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shot ? step.shot : "refused");
    // The steps form one drag: no leave is sent between them, and the payload changes from app to
    // folder without a new DragEnter. The list therefore has to judge each move by the mime data
    // it brings.
    const bool accepted = hover(*step.mime, at(step.row, 0.5, step.fy));
    // A step without a shot is the refused one, so the shot doubles as the expected answer.
    EXPECT_EQ(accepted, step.shot != nullptr);
    EXPECT_EQ(target->params().dropState, step.folderZone);
    EXPECT_EQ(sidebar->appRow("u2")->showsDropMarker(), step.appMarker);
    if (step.shot) shootSidebar(window, QString::fromUtf8(step.shot));
  }

  hover(*app, at(target, 0.5, 0.5));
  ASSERT_EQ(target->params().dropState, QvDropState::inside);
  // A new portfolio state during the drag keeps the highlight on the same folder.
  show(portfolio());
  // setParams() brings rows whose params know nothing of the drag, so the sidebar has to apply the
  // highlight again.
  EXPECT_EQ(sidebar->folderRow("f1")->params().dropState, QvDropState::inside);
  leaveDrag();
  // `target` was taken before the second show(), so this line relies on folder rows being reused
  // when the params change.
  EXPECT_EQ(target->params().dropState, QvDropState::none);

  // Back over the list: a drop clears the highlight it lands on.
  hover(*app, at(sidebar->appRow("a2"), 0.5, 0.2));
  ASSERT_TRUE(sidebar->appRow("a2")->showsDropMarker());
  // The drop at 0.2 of the row's height lands in the upper half, so the call ends in "before", the
  // side where the marker was shown.
  EXPECT_TRUE(dropDrag(*app, at(sidebar->appRow("a2"), 0.5, 0.2)));
  EXPECT_FALSE(sidebar->appRow("a2")->showsDropMarker());
  EXPECT_EQ(calls, QStringList{"reorderApp:u1:a2:before"});
}

TEST_F(AppSidebarTest, draggingNearAnEdgeScrollsTheListBy16PerMovementWithinItsRange) {
  auto params = portfolio();
  // Forty more unfiled apps make the list much taller than its viewport, without which there would
  // be no range to scroll.
  for (int i = 0; i < 40; ++i)
    params.unfiledApps << app(QStringLiteral("n%1").arg(i), QStringLiteral("App %1").arg(i));
  show(params);
  QScrollBar* bar = sidebar->listArea()->verticalScrollBar();
  // The range must be longer than the two steps of 16 taken in each direction, or the single steps
  // checked below would run into an end.
  ASSERT_GT(bar->maximum(), 100);
  const auto mime = payload("u1");
  // A movement at a height in the sidebar, header and footer included, sent where Qt would: to the
  // list's viewport over the list, else to the sidebar.
  auto moveAt = [&](int sidebarY) {
    const QPoint inViewport = viewport()->mapFrom(sidebar, QPoint(60, sidebarY));
    if (viewport()->rect().contains(inViewport)) return moveDrag(*mime, viewport(), inViewport);
    return moveDrag(*mime, sidebar, QPoint(60, sidebarY));
  };
  const int bottom = sidebar->height();
  const int listTop = viewport()->mapTo(sidebar, QPoint(0, 0)).y();
  // The heights 30 and 60 used below have to be over the header, outside the viewport, for the
  // moves to reach the sidebar.
  ASSERT_GT(listTop, 60) << "the header is what the top band mostly covers";
  // moveDrag() follows an accepted enter with a move, so an enter on its own is sent by hand.
  QDragEnterEvent enter(viewport()->mapFrom(sidebar, QPoint(60, bottom - 150)), Qt::MoveAction, mime.get(),
                        Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  // Set by hand to match the enter above. Otherwise the next move over the list would send a
  // second one.
  dragTarget = viewport();
  EXPECT_EQ(bar->value(), 0);  // entering is no movement

  // The lower band takes distances below 100 from the bottom. In a sidebar 640 high, 541 scrolls
  // and 540, tried further down, doesn't.
  moveAt(bottom - 99);
  EXPECT_EQ(bar->value(), 16);
  moveAt(bottom - 20);  // over the footer: nothing to drop on, but it scrolls
  EXPECT_EQ(bar->value(), 32);
  moveAt(bottom - 100);  // just outside the band
  moveAt(bottom / 2);
  EXPECT_EQ(bar->value(), 32);
  // 200 moves ask for 3200 pixels in all, and the value has to stop at the maximum.
  for (int i = 0; i < 200; ++i) moveAt(bottom - 60);
  EXPECT_EQ(bar->value(), bar->maximum());
  shootSidebar(window, QStringLiteral("scrolled_to_end"));

  // Within 100 of the top, over the header too, the list scrolls back up, to its start.
  EXPECT_FALSE(moveAt(30)) << "nothing to drop on in the header";
  EXPECT_EQ(bar->value(), bar->maximum() - 16);
  moveAt(99);
  EXPECT_EQ(bar->value(), bar->maximum() - 32);
  for (int i = 0; i < 200; ++i) moveAt(60);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_FALSE(moveAt(30));
  // The sidebar is the current target, so the drop below is delivered to it and refused there. It
  // isn't false merely for want of a receiver.
  EXPECT_EQ(dragTarget, sidebar);
  EXPECT_FALSE(dropDrag(*mime, QPoint(60, 30))) << "nothing to drop on in the header";
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(AppSidebarTest, aRowDragCarriesItsEntryFadesTheRowAndDropsThroughTheViewport) {
  show(portfolio());
  SidebarAppRow* row = sidebar->appRow("a1");
  std::optional<QvPortfolioDragData> carried;
  std::optional<qreal> opacity;
  QSize card;
  // The runner is called with the prepared QDrag, inside the mouse move that starts the drag. What
  // it captures can therefore be read as soon as sendEvent() returns.
  sidebar->setDragRunner([&](QDrag& drag) {
    carried = readQvPortfolioDrag(drag.mimeData());
    // `row` may be used only up to here: the setParams() below takes it out of the tree.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect())) opacity = effect->opacity();
    card = drag.pixmap().deviceIndependentSize().toSize();
    shootSidebar(window, QStringLiteral("dragging_row"));
    // The drop moves the app into "f2"; the portfolio answers at once with the new layout,
    // which takes the dragged row away while its drag still runs.
    sidebar->setParams([&] {
      auto moved = portfolio();
      moved.appsByFolder[QStringLiteral("f1")].removeFirst();
      moved.appsByFolder[QStringLiteral("f2")].append(app(QStringLiteral("a1"), QStringLiteral("Tiempo")));
      moved.onMoveApp = [this](QString id, std::optional<QString> folder) {
        calls << QStringLiteral("move:") + id + ':' + folder.value_or("-");
      };
      return moved;
    }());
    // Leaves only what the drop itself reports for the comparison after the drag.
    calls.clear();
    const auto mime = payload("a1");
    dragAndDrop(*mime, {at(sidebar->folderRow("f2"), 0.5, 0.5)});
  });

  const QPoint start(60, 17);
  QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, start);
  // Built by hand so that the event says the left button is held. The offset of (1, 1) is a
  // distance of 2, shorter than Qt's usual start distance.
  QMouseEvent small(QEvent::MouseMove, start + QPoint(1, 1), row->mapToGlobal(start + QPoint(1, 1)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(row, &small);
  EXPECT_FALSE(carried) << "a move shorter than the drag distance is still a click";
  // Two pixels past the start distance, whatever the platform sets it to.
  const QPoint far = start + QPoint(0, QApplication::startDragDistance() + 2);
  QMouseEvent move(QEvent::MouseMove, far, row->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  // The row can be deleted while its own event is being handled, so from here on it is reached
  // only through this pointer, which becomes null when that happens.
  QPointer<SidebarAppRow> watched(row);
  QApplication::sendEvent(row, &move);

  EXPECT_EQ(carried, (QvPortfolioDragData{"a1", QvPortfolioDragType::app}));
  EXPECT_EQ(opacity, 0.35);
  EXPECT_GT(card.width(), 0);
  EXPECT_EQ(calls, QStringList{"move:a1:f2"});
  // The row may be gone already or still wait for its deletion. If it is there, its fading must
  // have been undone.
  if (watched) {
    EXPECT_FALSE(watched->graphicsEffect());
  }
  // Deferred deletions normally wait for the event loop. Asking for this event type carries them
  // out now, so the next check doesn't depend on timing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(watched) << "the row of the moved app went with the rebuild";
  EXPECT_EQ(describe(sidebar->treeWidgets()).filter(QStringLiteral("a1")), QStringList{});
  // The press that started the drag ends without a tap.
  EXPECT_FALSE(calls.contains(QStringLiteral("select:a1")));
}

TEST_F(AppSidebarTest, aFolderRowDragEndsWithTheRowShownAgainAndUnpressed) {
  show(portfolio());
  FolderTreeRow* row = sidebar->folderRow("f3");
  int runs = 0;
  sidebar->setDragRunner([&](QDrag& drag) {
    ++runs;
    EXPECT_EQ(readQvPortfolioDrag(drag.mimeData()), (QvPortfolioDragData{"f3", QvPortfolioDragType::folder}));
  });
  QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(100, 16));
  // The move goes 24 pixels down from the press, which is past Qt's usual start distance.
  QMouseEvent move(QEvent::MouseMove, QPoint(100, 40), row->mapToGlobal(QPoint(100, 40)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(row, &move);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(row->graphicsEffect());
  // No release event is sent to the row, as a drag takes the release for itself, so the row has to
  // drop its pressed look when the drag ends.
  EXPECT_FALSE(row->isPressedDown());
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(AppSidebarTest, theDragCardIsAWhiteCardOfAtMost240WithTheEntrysIconAndName) {
  const QPixmap shortCard = AppSidebar::dragCard(QStringLiteral("Tiempo"), QvPortfolioDragType::app, 1);
  // Eighty wide letters need far more than 240 pixels, so the name has to be cut for the card to
  // keep its limit.
  const QPixmap longCard =
      AppSidebar::dragCard(QString(80, QLatin1Char('W')), QvPortfolioDragType::folder, 1);
  // The pixmap includes the room for the shadow around the card. The margins are taken off to
  // measure the card itself, and added to reach a point inside it.
  const QMarginsF shadow = qvShadowMargins(tokens::shadowMedium);
  EXPECT_LE(longCard.width() - shadow.left() - shadow.right(), 240);
  EXPECT_LT(shortCard.width(), longCard.width());
  const QImage image = longCard.toImage();
  // 60 pixels in and 4 down from the card's corner is close to its top edge, where the background
  // shows and not the icon or the name.
  EXPECT_TRUE(test::colourIs(image.pixelColor(int(shadow.left()) + 60, int(shadow.top()) + 4), tokens::white));
  shortCard.save(test::shotPath(kSidebarShots, QStringLiteral("drag_card_app.png")));
  longCard.save(test::shotPath(kSidebarShots, QStringLiteral("drag_card_folder.png")));
}

}  // namespace
}  // namespace qv
