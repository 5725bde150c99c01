// Gallery pages of the workspace window's frame: the top bar, sidebar, content and status bar at
// a wide and a compact size, and the overlay host's toast column, menu and modal over them.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "views/components/async_state_panel.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_motion.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/experience/experience_mode_selector.h"
#include "views/shell/app_sidebar.h"
#include "views/shell/desktop_app_shell.h"
#include "views/shell/desktop_shortcut_registry.h"
#include "views/shell/desktop_status_bar.h"
#include "views/shell/desktop_top_bar.h"
#include "views/shell/global_overlay_host.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv::gallery {

namespace {

// The name also serves as the semantic label. The flags keep their defaults, and gallerySidebar
// sets the ones it wants to show on the returned copy.
QvAppSummary galleryApp(const QString& id, const QString& name) {
  QvAppSummary app;
  app.id = id;
  app.name = name;
  app.semanticLabel = name;
  return app;
}

// A portfolio of two unfiled apps and two folders, the first open.
AppSidebar* gallerySidebar() {
  // The two apps with special flags are prepared first: `idea` goes among the unfiled apps,
  // `paused` into the open folder, where it shows the paused and favourite marks together.
  QvAppSummary idea = galleryApp(QStringLiteral("u2"), QStringLiteral("Idea: juego de palabras"));
  idea.temporary = true;
  QvAppSummary paused = galleryApp(QStringLiteral("a2"), QStringLiteral("Notas rápidas"));
  paused.paused = true;
  paused.favorite = true;
  // The ids tie the parts together: "f1" names the folder, its list of apps and its open state,
  // and the selected "a1" is in that list. Folder "f2" is closed and has no list, just its count
  // of 3. The total is plain text and has to be kept in step by hand: 2 unfiled apps plus 2 plus 3
  // make 7.
  return new AppSidebar(
      {.folders = {{QStringLiteral("f1"), QStringLiteral("Mis apps"), 2},
                   {QStringLiteral("f2"), QStringLiteral("Competidores"), 3}},
       .appsByFolder = {{QStringLiteral("f1"), {galleryApp(QStringLiteral("a1"), QStringLiteral("Tiempo local")), paused}}},
       .unfiledApps = {galleryApp(QStringLiteral("u1"), QStringLiteral("Recetas")), idea},
       .expandedFolders = {QStringLiteral("f1")},
       .selectedApp = QStringLiteral("a1"),
       .countText = QStringLiteral("7 apps")});
}

// The values are given by position, so they depend on the order of the members of QvAction.
std::vector<QvAction> utilities() {
  return {{QStringLiteral("academy"), QStringLiteral("Academia"), QvIcon::school, true},
          {QStringLiteral("settings"), QStringLiteral("Settings"), QvIcon::settings, true},
          {QStringLiteral("documentation"), QStringLiteral("Documentación"), QvIcon::book, true},
          {QStringLiteral("support"), QStringLiteral("Soporte"), QvIcon::help, true},
          {QStringLiteral("feedback"), QStringLiteral("Feedback"), QvIcon::review, true}};
}

// The workspace frame as the home page will fill it, in `window`.
GlobalOverlayHost* buildFrame(QWidget* window, Scheduler* scheduler) {
  // The locale is attached to the window before the frame is built, so the widgets that end up
  // under this window find Spanish as their scope.
  AppLocalizations::setScope(window, AppLocale(QStringLiteral("es")));
  auto* topBar = new DesktopTopBar(
      {.utilityActions = utilities(),
       .experienceModeView = new ExperienceModeSelector({.mode = ExperienceMode::demo, .onChanged = [](ExperienceMode) {}}),
       .onSearch = [] {},
       .searchHistoryView =
           new QvIconButton({.icon = QvIcon::moreHorizontal, .tooltip = QStringLiteral("Historial"), .onPressed = [] {},
                             .size = QvButtonSize::small}),
       .onUtility = [](const QString&) {},
       .onProfile = [] {},
       .keyHint = DesktopShortcutRegistry::hint(DesktopActionBo::find),
       .searchPlaceholder = QStringLiteral("Buscar apps, keywords, desarrolladores…"),
       .onBrand = [] {},
       .brandTooltip = QStringLiteral("Inicio")});
  auto* content = new QWidget();
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(24, 24, 24, 24);
  contentLayout->addWidget(new AsyncStatePanel({.state = QvAsyncState::empty,
                                                .title = QStringLiteral("Selecciona una app"),
                                                .message = QStringLiteral("Elige una app de la barra lateral."),
                                                .variant = AsyncStatePanelVariant::card}));
  // The time of the last synchronisation is a constant instead of the current time, so it is the
  // same in every run.
  auto* status = new DesktopStatusBar({.connection = DesktopConnectionBo::connected,
                                       .lastSynchronisation = Instant(std::chrono::seconds(1'700'000'000)),
                                       .stale = false,
                                       .onRefresh = [] {},
                                       .onConnection = [] {}});
  // The host is created before the shell because the shell takes it as a parameter. It is also
  // what this function returns, so that overlaysPage can open toasts, a menu and a modal on it.
  auto* host = new GlobalOverlayHost({.scheduler = scheduler});
  // The parts above were made without a parent and are handed over through the parameters; the
  // shell itself is the one widget here created directly in `window`.
  auto* shell = new DesktopAppShell({.topBar = topBar,
                                     .sidebar = gallerySidebar(),
                                     .content = content,
                                     .statusBar = status,
                                     .sidebarCollapsed = false,
                                     .sidebarHidden = false,
                                     .sidebarWidth = 272,
                                     .onSidebarWidthChanged = [](double) {},
                                     .overlayHost = host},
                                    window);
  auto* layout = new QVBoxLayout(window);
  // Without margins the shell fills the stage from edge to edge, so the picture has exactly the
  // size its file name gives.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(shell);
  return host;
}

// The stage's size sets the width and height available to the frame, which is how the same content
// is shown wide and compact. The host returned by buildFrame is not needed, since this page opens
// no overlays.
bool framePage(const QString& folder, QSize size, const QString& name, Scheduler* scheduler) {
  GalleryStage stage(size);
  buildFrame(stage.window(), scheduler);
  GallerySheet sheet(QStringLiteral("DesktopAppShell — %1 × %2").arg(size.width()).arg(size.height()),
                     {QStringLiteral("window")});
  // The caption is empty because the page has a single row; the picture still goes into grid
  // column 1, under "window".
  sheet.addRow(QString(), {stage.shoot([] {})});
  return sheet.save(folder, name);
}

// Both pictures come from the same stage and host, so the second one builds on the first: the
// toasts opened in the first call are still there when the modal opens. Swapping the two rows
// would change what they show.
bool overlaysPage(const QString& folder, Scheduler* scheduler) {
  GalleryStage stage(QSize(1440, 900));
  GlobalOverlayHost* host = buildFrame(stage.window(), scheduler);
  GallerySheet sheet(QStringLiteral("GlobalOverlayHost — toast column and context menu, then a modal"),
                     {QStringLiteral("window")});
  sheet.addRow(QStringLiteral("toasts, menu"), {stage.shoot([host] {
                 host->showToast({.id = QStringLiteral("saved"),
                                  .message = QStringLiteral("La carpeta se ha creado."),
                                  .tone = QvToastTone::success});
                 host->showToast({.id = QStringLiteral("external-link"),
                                  .message = QStringLiteral("Abriendo el navegador…"),
                                  .tone = QvToastTone::info,
                                  .persistent = true,
                                  .progress = 0});
                 host->showToast({.id = QStringLiteral("error-network"),
                                  .message = QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de "
                                                            "nuevo. · Código QV-FL-NET-01"),
                                  .tone = QvToastTone::danger,
                                  .persistent = true,
                                  .action = QvAction::report(),
                                  .onAction = [] {}});
                 // The three flags after the icon are, in order, enabled, destructive and divider
                 // before: "settings" is a normal row below a divider, "delete" a destructive one
                 // below another. The menu is asked for at x = 1300 in a window 1440 wide, which
                 // leaves 140 pixels to the right edge.
                 host->showContextMenu({{QStringLiteral("add-app"), QStringLiteral("Añadir app"), QvIcon::add},
                                        {QStringLiteral("refresh"), QStringLiteral("Actualizar datos"), QvIcon::refresh},
                                        {QStringLiteral("settings"), QStringLiteral("Settings"), QvIcon::settings,
                                         true, false, true},
                                        {QStringLiteral("delete"), QStringLiteral("Eliminar"), QvIcon::trash, true,
                                         true, true}},
                                       [](const QString&) {}, QPoint(1300, 160));
               })});
  sheet.addRow(QStringLiteral("modal under the toasts"), {stage.shoot([host] {
                 // The label is created inside `act` without a parent, and the builder passed to
                 // showModal hands it over as the modal's content.
                 QLabel* body = createQvTextLabel(tokens::bodyMedium);
                 body->setText(QStringLiteral("El contenido de un diálogo."));
                 // One line of text would make a very flat dialog; the minimum height gives the
                 // frame something to enclose.
                 body->setMinimumHeight(160);
                 // Nobody answers this modal: the builder ignores the close function it receives,
                 // so the body cannot close the modal and it is still open when the picture is
                 // taken. The result is detached instead of awaited, which lets `act` return at
                 // once.
                 detach(host->showModal<bool>(QStringLiteral("example"),
                                              [body](GlobalOverlayHost::ModalClose<bool>) { return body; }));
               })});
  return sheet.save(folder, QStringLiteral("shell_overlays"));
}

}  // namespace

// Has to run while the time source set in main is in place. The stages are local to the page
// functions, so the hosts that were given the scheduler are gone before main resets the source.
bool renderShellPages(const QString& folder) {
  // The gallery's frozen clock: the toasts' timers never fire.
  Scheduler* scheduler = &QvMotion::scheduler();
  bool ok = framePage(folder, QSize(1440, 900), QStringLiteral("shell_frame_1440x900"), scheduler);
  ok = framePage(folder, QSize(1000, 700), QStringLiteral("shell_frame_1000x700"), scheduler) && ok;
  ok = overlaysPage(folder, scheduler) && ok;
  return ok;
}

}  // namespace qv::gallery
