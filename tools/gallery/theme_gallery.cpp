// Gallery pages of the tokens and of both themes over standard Qt controls, next to a QvButton
// that must look the same under both.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "views/components/qv_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::gallery {

namespace {

// Draws the colour palette, the type scale, and one page of controls for each of the two themes.
// The palette and type pages turn tables of names and tokens into sheet rows. The theme pages
// install a theme on the whole application, build the same set of controls under it, and show the
// sheet so that one field can hold the focus while it is saved. The theme stays installed
// afterwards, so the order of the calls in the exported function decides which theme the
// application is left with.
QWidget* themeGallerySwatch(const QColor& colour) {
  auto* cell = new QFrame();
  cell->setFixedSize(96, 28);
  cell->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #D4D9E4; border-radius: 6px;")
                          .arg(colour.name(QColor::HexArgb)));
  return cell;
}

// The value is written as #RRGGBB, without alpha, whereas the swatch is filled from the form that
// includes it. A half-transparent colour would therefore look paler than its written value
// suggests.
QLabel* hexLabel(const QColor& colour) {
  auto* label = new QLabel(colour.name(QColor::HexRgb).toUpper());
  label->setFont(QvTheme::font(tokens::bodySmall));
  return label;
}

bool palettePage(const QString& folder) {
  const std::pair<QString, QColor> colours[] = {
      {QStringLiteral("primary"), tokens::primary},
      {QStringLiteral("primary hovered"), tokens::primaryHovered},
      {QStringLiteral("text"), tokens::text},
      {QStringLiteral("secondary text"), tokens::secondaryText},
      {QStringLiteral("faint text"), tokens::faintText},
      {QStringLiteral("border"), tokens::border},
      {QStringLiteral("strong border"), tokens::strongBorder},
      {QStringLiteral("focus"), tokens::focus},
      {QStringLiteral("page background"), tokens::pageBackground},
      {QStringLiteral("disabled fill"), tokens::disabledFill},
      {QStringLiteral("hover fill"), tokens::hoverFill},
      {QStringLiteral("selected fill"), tokens::selectedFill},
      {QStringLiteral("success"), tokens::success},
      {QStringLiteral("info"), tokens::info},
      {QStringLiteral("warning"), tokens::warning},
      {QStringLiteral("danger"), tokens::danger},
      {QStringLiteral("purple"), tokens::purple},
  };
  GallerySheet sheet(QStringLiteral("Palette"), {QStringLiteral("swatch"), QStringLiteral("value")});
  // The two cells match the swatch and value columns. Both come from the same token, so the
  // written value cannot drift from the colour shown.
  for (const auto& [name, colour] : colours) sheet.addRow(name, {themeGallerySwatch(colour), hexLabel(colour)});
  return sheet.save(folder, QStringLiteral("palette"));
}

bool typeScalePage(const QString& folder) {
  // The size and weight in each caption are typed by hand and not read from the token, so a change
  // to a token needs the same change here.
  const std::pair<QString, tokens::TextStyle> styles[] = {
      {QStringLiteral("display 28/700"), tokens::display},
      {QStringLiteral("headline large 20/700"), tokens::headlineLarge},
      {QStringLiteral("headline medium 16/700"), tokens::headlineMedium},
      {QStringLiteral("headline small 14/600"), tokens::headlineSmall},
      {QStringLiteral("title large 26/700"), tokens::titleLarge},
      {QStringLiteral("title medium 18/700"), tokens::titleMedium},
      {QStringLiteral("body large 14/400"), tokens::bodyLarge},
      {QStringLiteral("body medium 14/400"), tokens::bodyMedium},
      {QStringLiteral("body small 12/400"), tokens::bodySmall},
      {QStringLiteral("label large 13/600"), tokens::labelLarge},
      {QStringLiteral("label medium 11/600"), tokens::labelMedium},
  };
  GallerySheet sheet(QStringLiteral("Type scale"), {QStringLiteral("sample")});
  for (const auto& [name, style] : styles) {
    QLabel* sample = createQvTextLabel(style);
    sample->setText(QStringLiteral("Palabras clave y posiciones 1234"));
    // Pins the sample to one line of the style, so the row shows the line height and not just the
    // size of the letters.
    sample->setFixedHeight(style.lineHeight);
    sheet.addRow(name, {sample});
  }
  return sheet.save(folder, QStringLiteral("type_scale"));
}

// Builds a new set of controls on each call, because each theme page needs its own copy created
// after its theme is applied.
QWidget* standardControls() {
  auto* box = new QWidget();
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* list = new QListWidget();
  list->addItems({QStringLiteral("Calendario"), QStringLiteral("Notas rápidas"), QStringLiteral("Tareas")});
  // Selects the middle entry, so a selected row is seen between two plain ones.
  list->setCurrentRow(1);
  list->setFixedSize(260, 90);
  auto* divider = new QFrame();
  divider->setFrameShape(QFrame::HLine);
  auto* field = new QLineEdit();
  field->setPlaceholderText(QStringLiteral("Buscar…"));
  // The theme page finds this field by its name. If the two strings differ, the lookup gives null
  // and the page is saved without a focused field, with no error.
  field->setObjectName(QStringLiteral("focusedField"));
  auto* idle = new QLineEdit(QStringLiteral("Texto escrito"));
  auto* card = new QFrame();
  // Marks the frame through a dynamic property. Qt style sheets match such properties when a
  // widget is polished, so it is set before the frame is shown.
  card->setProperty("qvCard", true);
  card->setFixedHeight(56);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->addWidget(new QLabel(QStringLiteral("Una tarjeta")));
  auto* check = new QCheckBox(QStringLiteral("Casilla"));
  check->setChecked(true);
  auto* progress = new QProgressBar();
  // A progress bar runs from 0 to 100 unless told otherwise, so this is 60 percent.
  progress->setValue(60);
  auto* push = new QPushButton(QStringLiteral("QPushButton"));
  push->setDefault(true);
  auto* qv = new QvButton(QvButton::Params{.label = QStringLiteral("QvButton primary"),
                                           .tone = QvButtonTone::primary,
                                           .size = QvButtonSize::medium,
                                           .variant = QvButtonVariant::text,
                                           .onPressed = [] {}});
  // The list type is spelled out because the pointers have different types, and a bare braced list
  // of them would not compile in this loop. The order is the order from top to bottom.
  for (QWidget* w : std::initializer_list<QWidget*>{list, divider, field, idle, card, check, progress, push, qv}) {
    layout->addWidget(w);
  }
  return box;
}

bool themePage(const QString& folder, const QvTheme& theme, const QString& title, const QString& name) {
  // Applied before the controls are built, so they are created under the new theme and need no
  // restyling.
  theme.applyTo(*qApp);
  GallerySheet sheet(title, {QStringLiteral("standard controls")});
  sheet.addRow(QString(), {standardControls()});
  // Focus styling needs a real focused field, so this page is shown (offscreen) while grabbed.
  sheet.root()->show();
  // A field in an inactive window does not receive the focus at once, so the window is shown
  // first, then activated, and then the field is focused.
  QApplication::setActiveWindow(sheet.root());
  if (auto* field = sheet.root()->findChild<QWidget*>(QStringLiteral("focusedField"))) field->setFocus();
  return sheet.save(folder, name);
}

}  // namespace

bool renderThemePages(const QString& folder) {
  // The palette and type pages come first, so they are drawn under the theme the caller had set.
  bool ok = palettePage(folder);
  ok = typeScalePage(folder) && ok;
  ok = themePage(folder, QvTheme::highContrastMaterialTheme(), QStringLiteral("highContrastMaterialTheme"),
                 QStringLiteral("theme_high_contrast")) &&
       ok;
  // Runs last, which leaves the standard theme on the application when this function returns.
  ok = themePage(folder, QvTheme::materialTheme(), QStringLiteral("materialTheme"), QStringLiteral("theme_standard")) &&
       ok;
  return ok;
}

}  // namespace qv::gallery
