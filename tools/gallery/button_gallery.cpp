// Gallery pages of QvButton, QvIconButton and QvSplitButton: every tone, size, variant and state.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "views/components/qv_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_split_button.h"

namespace qv::gallery {

namespace {

// Renders the button components into sheets, one picture per page, with a row per tone, size or
// component and a column per state or variant. A state reaches a button in two ways: loading,
// disabled and no command are set in the parameters before construction, while hover and keyboard
// focus are simulated on the finished widget. The page functions collect cells in column order,
// add them as rows and return whether the sheet was saved. renderButtonPages runs them all and
// merges the results.
enum class ButtonGalleryState { rest, hovered, focused, loading, disabled, noCommand };

// These names are the column headings and are matched to kButtonGalleryStates by position alone,
// so both lists must keep the same order and length.
const QStringList kButtonGalleryStateNames{QStringLiteral("rest"),    QStringLiteral("hovered"),  QStringLiteral("keyboard focus"),
                              QStringLiteral("loading"), QStringLiteral("disabled"), QStringLiteral("no command")};
const std::vector<ButtonGalleryState> kButtonGalleryStates{ButtonGalleryState::rest,    ButtonGalleryState::hovered,  ButtonGalleryState::focused,
                                 ButtonGalleryState::loading, ButtonGalleryState::disabled, ButtonGalleryState::noCommand};

// Handles only the states that are expressed as parameters; rest, hovered and focused leave
// `params` as it was. It must run before the button is constructed from them.
void applyState(QvButton::Params& params, ButtonGalleryState state) {
  if (state == ButtonGalleryState::loading) params.loading = true;
  if (state == ButtonGalleryState::disabled) params.enabled = false;
  if (state == ButtonGalleryState::noCommand) params.onPressed = nullptr;
}

// Complements applyState for the two states that need an existing widget. It returns the same
// pointer, so a button can be created, put in its state and stored as a cell in one expression,
// and being a template it serves all three button classes.
template <typename Button>
Button* inState(Button* button, ButtonGalleryState state) {
  if (state == ButtonGalleryState::hovered) simulateHover(button);
  if (state == ButtonGalleryState::focused) simulateKeyboardFocus(button);
  return button;
}

QString toneName(QvButtonTone tone) {
  switch (tone) {
    case QvButtonTone::primary:
      return QStringLiteral("primary");
    case QvButtonTone::secondary:
      return QStringLiteral("secondary");
    case QvButtonTone::ghost:
      return QStringLiteral("ghost");
    case QvButtonTone::danger:
      return QStringLiteral("danger");
  }
  // Reached only by a value outside the enumerators, since each case returns; the row would then
  // have an empty caption.
  return {};
}

// Four tones by six states give 24 buttons.
bool tonesByState(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvButton — tones by state (text, medium)"), kButtonGalleryStateNames);
  for (const auto tone : {QvButtonTone::primary, QvButtonTone::secondary, QvButtonTone::ghost, QvButtonTone::danger}) {
    std::vector<QWidget*> cells;
    for (const ButtonGalleryState state : kButtonGalleryStates) {
      // The parameters are built afresh for each cell, so a flag set for one state, such as
      // `loading`, cannot carry over into the next column.
      QvButton::Params params{.label = QStringLiteral("Guardar cambios"),
                              .tone = tone,
                              .size = QvButtonSize::medium,
                              .variant = QvButtonVariant::text,
                              .icon = QvIcon::check,
                              .onPressed = [] {}};
      applyState(params, state);
      cells.push_back(inState(new QvButton(params), state));
    }
    sheet.addRow(toneName(tone), cells);
  }
  return sheet.save(folder, QStringLiteral("button_tones"));
}

// Here the columns are content variants instead of states, so the six buttons in a row must follow
// the order of the six headings.
bool sizesAndVariants(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvButton — sizes and variants"),
                     {QStringLiteral("label"), QStringLiteral("glyph + label"), QStringLiteral("glyph only (text)"),
                      QStringLiteral("iconOnly"), QStringLiteral("split"), QStringLiteral("label past 280")});
  const std::pair<QvButtonSize, QString> sizes[] = {{QvButtonSize::small, QStringLiteral("small 32")},
                                                    {QvButtonSize::medium, QStringLiteral("medium 36")},
                                                    {QvButtonSize::large, QStringLiteral("large 42")}};
  for (const auto& [size, name] : sizes) {
    // The init capture gives the lambda its own copy of `size`, since not every compiler accepts
    // capturing a structured binding by its bare name.
    const auto make = [size = size](QString label, QvButtonVariant variant, std::optional<QvIcon> icon) {
      return new QvButton(QvButton::Params{.label = std::move(label),
                                           .tone = QvButtonTone::primary,
                                           .size = size,
                                           .variant = variant,
                                           .icon = icon,
                                           .onPressed = [] {},
                                           .onMenuPressed = [] {}});
    };
    // The third and fourth cells have the same empty label and the same glyph and differ only in
    // the variant, which lets the two glyph-only forms be compared side by side. The last label is
    // deliberately too long, to show how the text is cut.
    sheet.addRow(name, {make(QStringLiteral("Exportar"), QvButtonVariant::text, std::nullopt),
                        make(QStringLiteral("Exportar"), QvButtonVariant::text, QvIcon::add),
                        make({}, QvButtonVariant::text, QvIcon::add), make({}, QvButtonVariant::iconOnly, QvIcon::add),
                        make(QStringLiteral("Añadir"), QvButtonVariant::split, QvIcon::add),
                        make(QStringLiteral("Una etiqueta tan larga que no cabe en el botón y se corta con puntos"),
                             QvButtonVariant::text, std::nullopt)});
  }
  return sheet.save(folder, QStringLiteral("button_sizes"));
}

bool iconButtons(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvIconButton — ghost by size and state"), kButtonGalleryStateNames);
  for (const auto size : {QvButtonSize::small, QvButtonSize::medium, QvButtonSize::large}) {
    std::vector<QWidget*> cells;
    for (const ButtonGalleryState state : kButtonGalleryStates) {
      // Loading and disabled are worked out directly from the state here, because applyState
      // accepts only QvButton parameters. For `loading` this gives loading = true and enabled =
      // true; for `disabled` it gives false and false.
      QvIconButton::Params params{.icon = QvIcon::refresh,
                                  .tooltip = QStringLiteral("Actualizar"),
                                  .onPressed = [] {},
                                  .size = size,
                                  .loading = state == ButtonGalleryState::loading,
                                  .enabled = state != ButtonGalleryState::disabled};
      if (state == ButtonGalleryState::noCommand) params.onPressed = nullptr;
      cells.push_back(inState(new QvIconButton(params), state));
    }
    // The last branch stands for large, the only size left in the loop after small and medium.
    sheet.addRow(size == QvButtonSize::small ? QStringLiteral("small")
                 : size == QvButtonSize::medium ? QStringLiteral("medium")
                                                : QStringLiteral("large"),
                 cells);
  }
  return sheet.save(folder, QStringLiteral("icon_buttons"));
}

// A single row is enough, as only the state varies.
bool splitButtons(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvSplitButton — by state"), kButtonGalleryStateNames);
  std::vector<QWidget*> cells;
  for (const ButtonGalleryState state : kButtonGalleryStates) {
    QvSplitButton::Params params{.label = QStringLiteral("Añadir"),
                                 .icon = QvIcon::add,
                                 .onPressed = [] {},
                                 .onMenuPressed = [] {},
                                 .loading = state == ButtonGalleryState::loading,
                                 .enabled = state != ButtonGalleryState::disabled};
    // Only the main command is removed; onMenuPressed stays set, so this cell shows a split button
    // whose menu half still has a handler.
    if (state == ButtonGalleryState::noCommand) params.onPressed = nullptr;
    cells.push_back(inState(new QvSplitButton(params), state));
  }
  sheet.addRow(QStringLiteral("primary, medium"), cells);
  return sheet.save(folder, QStringLiteral("split_buttons"));
}

}  // namespace

// The page call stands to the left of `&& ok` so that short-circuiting cannot skip it. If the
// second page fails, `ok` becomes false, the third and fourth are still rendered, and the result
// stays false.
bool renderButtonPages(const QString& folder) {
  bool ok = tonesByState(folder);
  ok = sizesAndVariants(folder) && ok;
  ok = iconButtons(folder) && ok;
  ok = splitButtons(folder) && ok;
  return ok;
}

}  // namespace qv::gallery
