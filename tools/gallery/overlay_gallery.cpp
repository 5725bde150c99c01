// Gallery pages of the floating components: toasts in every tone and form, context menus,
// a popover, a modal frame and bottom sheets, alone and in a window's overlay layer.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "views/components/qv_bottom_sheet.h"
#include "views/components/qv_button.h"
#include "views/components/qv_context_menu.h"
#include "views/components/qv_context_menu_row.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_popover.h"
#include "views/components/qv_select.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_toast.h"
#include "views/components/qv_tokens.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::gallery {

namespace {

// Fills in what the toasts on this page have in common and leaves the other parameters at their
// defaults. The result is returned by value, so callers can add an action or progress to their own
// copy.
QvToast::Params toast(QvToastTone tone, const QString& message) {
  return {.message = message, .tone = tone, .onClose = [] {}};
}

// The toast at its natural size (440 wide).
QWidget* toastCell(QvToast::Params params, void (*state)(QvToast*) = nullptr) {
  // The hint is asked for a second time after the resize, so a hint that depends on the widget's
  // current width is taken at the new width before the size is fixed. `state` comes last because
  // simulateHover works out the widget's centre from its size.
  auto* widget = new QvToast(std::move(params));
  widget->resize(widget->sizeHint());
  widget->setFixedSize(widget->sizeHint());
  if (state) state(widget);
  return widget;
}

// The label has no parent yet; the layout or component it is passed to takes it. Word wrap lets a
// long text grow in height instead of widening the frame around it.
QLabel* text(const QString& value, const tokens::TextStyle& style = tokens::bodySmall) {
  QLabel* label = createQvTextLabel(style);
  label->setText(value);
  label->setWordWrap(true);
  return label;
}

// After the four tones, the rows vary a few parameter sets step by step: `report` has an action,
// `inactive` is a copy of it without the callback, and `progress` is reused with new values.
bool toastPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvToast"), {QStringLiteral("toast")});
  const std::pair<QvToastTone, QString> tones[] = {{QvToastTone::success, QStringLiteral("success")},
                                                   {QvToastTone::info, QStringLiteral("info")},
                                                   {QvToastTone::warning, QStringLiteral("warning")},
                                                   {QvToastTone::danger, QStringLiteral("danger")}};
  for (const auto& [tone, name] : tones) {
    sheet.addRow(name, {toastCell(toast(tone, QStringLiteral("La carpeta se ha creado.")))});
  }
  auto report = toast(QvToastTone::danger,
                      QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de nuevo. · Código QV-FL-NET-01"));
  report.action = QvAction::report();
  report.onAction = [] {};
  report.persistent = true;
  sheet.addRow(QStringLiteral("danger, action, long message"), {toastCell(report)});
  // Copied from `report`, so this row differs from the one above in nothing but the empty
  // callback.
  auto inactive = report;
  inactive.onAction = nullptr;
  sheet.addRow(QStringLiteral("action without callback"), {toastCell(inactive)});
  auto progress = toast(QvToastTone::info, QStringLiteral("Importando keywords…"));
  progress.progress = 0.4;
  sheet.addRow(QStringLiteral("progress 0.4"), {toastCell(progress)});
  // toastCell takes its parameters by value, so changing `progress` here leaves the toast already
  // placed at 0.4 as it is.
  progress.progress = 0.0;
  sheet.addRow(QStringLiteral("progress 0"), {toastCell(progress)});
  // A value above 1 shows how the toast draws progress that runs past the end.
  progress.progress = 1.3;
  sheet.addRow(QStringLiteral("progress 1.3"), {toastCell(progress)});
  // The two hover events are sent one after the other with no leave event between them, so one
  // picture shows both buttons hovered, which a single pointer could not do. `report` is used
  // because it has an action. The lambda captures nothing, as it must to convert to the plain
  // function pointer toastCell takes.
  sheet.addRow(QStringLiteral("close hovered, action hovered"),
               {toastCell(report, [](QvToast* t) {
                 simulateHover(t->closeButton());
                 simulateHover(t->actionButton());
               })});
  return sheet.save(folder, QStringLiteral("toasts"));
}

// The five items cover the row kinds: normal, disabled, destructive after a divider, and disabled
// and destructive at once. Their order matters to menuPage, which hovers the row at index 1.
std::vector<QvMenuItem> folderMenu() {
  return {{.id = QStringLiteral("rename"), .label = QStringLiteral("Renombrar carpeta"), .icon = QvIcon::refresh},
          {.id = QStringLiteral("add"), .label = QStringLiteral("Añadir app"), .icon = QvIcon::add},
          {.id = QStringLiteral("more"),
           .label = QStringLiteral("Opciones avanzadas no disponibles"),
           .icon = QvIcon::moreHorizontal,
           .enabled = false},
          {.id = QStringLiteral("delete"),
           .label = QStringLiteral("Eliminar carpeta"),
           .icon = QvIcon::trash,
           .destructive = true,
           .dividerBefore = true},
          {.id = QStringLiteral("purge"),
           .label = QStringLiteral("Vaciar papelera"),
           .icon = QvIcon::trash,
           .enabled = false,
           .destructive = true}};
}

// A height of 0 means the menu's natural height; a positive one is forced on it, as with 120 for
// the scrolling cell. The size is fixed before `state` runs, so a simulated hover hits the middle
// of a row that has its final place.
QWidget* menuCell(void (*state)(QvContextMenu*) = nullptr, int height = 0) {
  auto* menu = new QvContextMenu({.items = folderMenu(), .onSelected = [](const QString&) {}, .width = 190});
  menu->setFixedSize(menu->sizeHint().width(), height > 0 ? height : menu->sizeHint().height());
  if (state) state(menu);
  return menu;
}

bool menuPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvContextMenu"),
                     {QStringLiteral("rest"), QStringLiteral("second row hovered"), QStringLiteral("held to 120: scrolls"),
                      QStringLiteral("in a window's layer")});
  GalleryStage stage(QSize(300, 260));
  auto* anchor = new QWidget(stage.window());
  auto* shown = new QvContextMenu({.items = folderMenu(), .onSelected = [](const QString&) {}, .width = 190});
  // The anchor serves just to find the layer of the stage's window. The menu is not placed
  // relative to it: its rectangle is given outright, with the top left corner at (40, 30) and the
  // size from its own hint.
  QvOverlayLayer* layer = QvOverlayLayer::of(anchor);
  shown->setGeometry(QRect(QPoint(40, 30), shown->sizeHint()));
  layer->addEntry(shown, shown->entryOptions());
  // The cells follow the order of the column headings. The last one needs no action in shoot,
  // because the menu was put into the layer above and appears as soon as the stage is shown.
  sheet.addRow(QStringLiteral("190 wide"),
               {menuCell(), menuCell([](QvContextMenu* m) { simulateHover(m->rows()[1]); }), menuCell(nullptr, 120),
                stage.shoot([] {})});
  return sheet.save(folder, QStringLiteral("context_menu"));
}

// A small dialog body: a caption, a select and two buttons, as the research dialogs have.
QWidget* dialogBody() {
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  // The body adds no margin of its own, so the space around it in the picture comes from the modal
  // frame.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(text(QStringLiteral("Nueva carpeta"), tokens::headlineMedium));
  column->addWidget(text(QStringLiteral("Las apps de la carpeta siguen disponibles en tu portfolio.")));
  column->addWidget(new QvSelect<int>({.value = 1,
                                       .options = {{1, QStringLiteral("España"), true}, {2, QStringLiteral("México"), true}},
                                       .onChanged = [](int) {}}));
  auto* buttons = new QHBoxLayout();
  // The stretch takes the spare width and pushes both buttons to the right edge.
  buttons->addStretch(1);
  buttons->addWidget(new QvButton({.label = QStringLiteral("Cancelar"),
                                   .tone = QvButtonTone::secondary,
                                   .size = QvButtonSize::medium,
                                   .variant = QvButtonVariant::text,
                                   .onPressed = [] {}}));
  buttons->addWidget(new QvButton({.label = QStringLiteral("Crear"),
                                   .tone = QvButtonTone::primary,
                                   .size = QvButtonSize::medium,
                                   .variant = QvButtonVariant::text,
                                   .onPressed = [] {}}));
  column->addLayout(buttons);
  return body;
}

// A scrolling list of numbered lines, taller than a small window: it gives way when the sheet
// reaches its limit.
QWidget* tallBody(int lines) {
  auto* scroll = new QScrollArea();
  scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the width of the viewport, so its wrapped labels break at the visible width
  // and the list scrolls vertically.
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 8));
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  for (int i = 1; i <= lines; ++i) column->addWidget(text(QStringLiteral("Keyword descubierta %1").arg(i)));
  scroll->setWidget(body);
  // This has to come after setWidget, because QScrollArea turns the background fill of its widget
  // on there. With the fill off for both the body and the viewport, the surface of the sheet shows
  // through behind the lines.
  body->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

QvButton* sheetButton(const QString& label, QvButtonTone tone) {
  return new QvButton({.label = label,
                       .tone = tone,
                       .size = QvButtonSize::medium,
                       .variant = QvButtonVariant::text,
                       .onPressed = [] {}});
}

// Each component gets a stage in a block of its own, and the stage's window is gone when the block
// ends. What stays is the label with the picture, which waits in the vector until addRow gives it
// to the sheet.
bool framesPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvPopover, QvModalBase, QvBottomSheet — in a window's layer"),
                     {QStringLiteral("first"), QStringLiteral("second")});

  std::vector<QWidget*> first;
  {
    GalleryStage stage(QSize(480, 300));
    auto* popover = new QvPopover(
        {.child = text(QStringLiteral("El título cambió de «Notas rápidas» a «Notas rápidas y listas». La cobertura de "
                                      "keywords sube del 42 % al 48 %.")),
         .width = 420,
         .contentInsets = QMargins(16, 16, 16, 16)});
    QvOverlayLayer* layer = QvOverlayLayer::of(stage.window());
    // The popover is placed by hand at (30, 30) in its natural size before it joins the layer; how
    // the layer treats it comes from the options the popover supplies itself.
    popover->setGeometry(QRect(QPoint(30, 30), popover->sizeHint()));
    layer->addEntry(popover, popover->entryOptions());
    first.push_back(stage.shoot([] {}));
  }
  {
    GalleryStage stage(QSize(560, 360));
    auto* modal = new QvModalBase({.child = dialogBody(), .width = 420, .onDismiss = [] {}});
    QvOverlayLayer* layer = QvOverlayLayer::of(stage.window());
    const QSize size = modal->sizeHint();
    // Centres the modal in the stage: a width of 420 gives x = (560 - 420) / 2 = 70. The numbers
    // 560 and 360 repeat the stage's size and have to change with it.
    modal->setGeometry(QRect(QPoint((560 - size.width()) / 2, (360 - size.height()) / 2), size));
    layer->addEntry(modal, modal->entryOptions());
    first.push_back(stage.shoot([] {}));
  }
  sheet.addRow(QStringLiteral("popover 420 · modal 420"), first);

  std::vector<QWidget*> second;
  {
    GalleryStage stage(QSize(560, 360));
    auto* sheetWidget = new QvBottomSheet({.title = QStringLiteral("Añadir competidor"),
                                           .child = text(QStringLiteral("Busca la app de la competencia por nombre.")),
                                           .actions = {sheetButton(QStringLiteral("Cerrar"), QvButtonTone::secondary),
                                                       sheetButton(QStringLiteral("Añadir"), QvButtonTone::primary)},
                                           .width = 480});
    QvOverlayLayer* layer = QvOverlayLayer::of(stage.window());
    // No geometry is set for the bottom sheets, unlike the popover and the modal above; their
    // place is left to the layer and the sheet's own options.
    layer->addEntry(sheetWidget, sheetWidget->entryOptions());
    second.push_back(stage.shoot([] {}));
  }
  {
    // The stage is deliberately too small for what follows: the sheet asks for a width of 1120 in
    // a window of 420, and its body has 30 lines for a height of 360. So the picture shows the
    // limits at work, with the list scrolling and the three buttons wrapping.
    GalleryStage stage(QSize(420, 360));
    std::vector<QWidget*> actions;
    for (const QString& label : {QStringLiteral("Cerrar"), QStringLiteral("Seguir todas"),
                                 QStringLiteral("Seguir las seleccionadas")}) {
      actions.push_back(sheetButton(label, QvButtonTone::secondary));
    }
    auto* sheetWidget = new QvBottomSheet({.title = QStringLiteral("Palabras clave descubiertas"),
                                           .child = tallBody(30),
                                           .actions = actions,
                                           .width = 1120});
    QvOverlayLayer* layer = QvOverlayLayer::of(stage.window());
    layer->addEntry(sheetWidget, sheetWidget->entryOptions());
    second.push_back(stage.shoot([] {}));
  }
  sheet.addRow(QStringLiteral("sheet 480 · sheet 1120 in 420, tall: 90 %, actions wrap"), second);
  return sheet.save(folder, QStringLiteral("overlay_frames"));
}

}  // namespace

// The call stands to the left of `&& ok` so that a page is still drawn after an earlier one
// failed; the other way round, && would skip it. One failure is enough to make the result false.
bool renderOverlayPages(const QString& folder) {
  bool ok = toastPage(folder);
  ok = menuPage(folder) && ok;
  ok = framesPage(folder) && ok;
  return ok;
}

}  // namespace qv::gallery
