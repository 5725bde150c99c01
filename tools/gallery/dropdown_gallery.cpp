// Gallery pages of QvDropdownSelector and QvSelect: the field in every state and size, and open
// menus (current value, search box, no match, upward, leading visuals, a disabled option).
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_select.h"
#include "views/components/qv_tokens.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <memory>

namespace qv::gallery {

namespace {

// Draws the dropdown components into two sheets, one of closed and open fields and one of open
// menus. Closed fields go into the sheet as live widgets, while anything open is first placed on a
// temporary GalleryStage, opened with a key press and captured by shoot(), whose result becomes
// the cell. marketParams and numbered supply the shared sample data, which the callers adjust on
// their own copies. Both pages report whether they were saved, and renderDropdownPages combines
// the two answers.
const std::vector<QString> kMarkets{QStringLiteral("España"), QStringLiteral("México"), QStringLiteral("Argentina"),
                                    QStringLiteral("Estados Unidos de América")};

// The current value is one of kMarkets, and labelOf returns the value unchanged because the values
// are already display text.
QvDropdownSelector<QString>::Params marketParams() {
  return {.values = kMarkets,
          .value = QStringLiteral("México"),
          .onChanged = [](const QString&) {},
          .labelOf = [](const QString& v) { return v; }};
}

// Values start at 1, so numbered(12) gives 1 to 12 with the labels "Opción 1" to "Opción 12"; a
// count of zero gives an empty list.
std::vector<QvSelectOption<int>> numbered(int count) {
  std::vector<QvSelectOption<int>> options;
  for (int i = 1; i <= count; ++i) options.push_back({i, QStringLiteral("Opción %1").arg(i), true});
  return options;
}

// A round colour dropdownGallerySwatch, as a tag colour picker would pass for each value.
QPixmap dropdownGallerySwatch(const QColor& color) {
  QPixmap pixmap(12, 12);
  // A new QPixmap has undefined content, so it is cleared to keep the corners around the circle
  // transparent.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(color);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(0, 0, 12, 12));
  return pixmap;
}

enum class DropdownGalleryState { rest, hovered, open, disabled, noCallback, placeholder };

// Headings are paired with kDropdownGalleryStates by position, so a state added to one list needs
// its entry at the same place in the other.
const QStringList kDropdownGalleryStateNames{QStringLiteral("rest"),     QStringLiteral("hovered"),     QStringLiteral("open (field)"),
                              QStringLiteral("disabled"), QStringLiteral("no callback"), QStringLiteral("no value")};
const std::vector<DropdownGalleryState> kDropdownGalleryStates{DropdownGalleryState::rest,     DropdownGalleryState::hovered,    DropdownGalleryState::open,
                                 DropdownGalleryState::disabled, DropdownGalleryState::noCallback, DropdownGalleryState::placeholder};

// sendEvent delivers at once and does not take ownership, so the event can live on the stack and
// its effects can be used by the next statement.
void pressKey(QWidget* widget, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// The field alone: the open state is drawn through a stage so the field gets its open border.
QWidget* fieldIn(DropdownGalleryState state, QvDropdownSelector<QString>::Params params) {
  // `params` is a by-value copy, so these changes stay within this cell. They come after the row's
  // own tweak, so the placeholder column loses its value even in the row that sets a long one.
  if (state == DropdownGalleryState::disabled) params.disabled = true;
  if (state == DropdownGalleryState::noCallback) params.onChanged = nullptr;
  if (state == DropdownGalleryState::placeholder) params.value.reset();
  if (state == DropdownGalleryState::open) {
    GalleryStage stage(QSize(300, 300));
    // An expanding field gets 232 here and again below for the closed states, so its cells have
    // the same width across the row.
    auto* selector = stage.place<QvDropdownSelector<QString>>(params, QPoint(8, 8), params.expand ? 232 : 0);
    return stage.shoot([selector] { pressKey(selector, Qt::Key_Down); }, selector);
  }
  auto* selector = new QvDropdownSelector<QString>(params);
  if (params.expand) selector->setFixedWidth(232);
  if (state == DropdownGalleryState::hovered) simulateHover(selector);
  return selector;
}

bool fieldStates(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvDropdownSelector — field by state"), kDropdownGalleryStateNames);
  // Starts from new parameters for each state, applies the row's tweak and lets fieldIn add the
  // state, in that order.
  const auto row = [&](const QString& caption, const std::function<void(QvDropdownSelector<QString>::Params&)>& tweak) {
    std::vector<QWidget*> cells;
    for (const DropdownGalleryState state : kDropdownGalleryStates) {
      auto params = marketParams();
      tweak(params);
      cells.push_back(fieldIn(state, params));
    }
    sheet.addRow(caption, cells);
  };
  row(QStringLiteral("standard 36"), [](auto&) {});
  row(QStringLiteral("compact 32"), [](auto& p) { p.height = 32; });
  row(QStringLiteral("caption"), [](auto& p) { p.fieldLabel = QStringLiteral("Mercado"); });
  row(QStringLiteral("leading visual"), [](auto& p) {
    // The parity of the label length picks the colour: "México" has 6 characters and gets `info`,
    // while "Argentina" has 9 and gets `success`.
    p.leadingBuilder = [](const QString& v) { return std::optional(dropdownGallerySwatch(v.size() % 2 ? tokens::success : tokens::info)); };
  });
  row(QStringLiteral("expand, long value"), [](auto& p) {
    p.expand = true;
    p.value = QStringLiteral("Estados Unidos de América");
  });
  return sheet.save(folder, QStringLiteral("dropdown_fields"));
}

// Each menu has its own stage in its own block, so that stage is gone before the next one is set
// up; only the captured widgets remain for the rows.
bool openMenus(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvDropdownSelector and QvSelect — open menus"),
                     {QStringLiteral("current value, row hovered"), QStringLiteral("9 options: search focused"),
                      QStringLiteral("search \"zz\": no match")});
  std::vector<QWidget*> first;
  {
    GalleryStage stage(QSize(280, 260));
    auto* selector = stage.place<QvDropdownSelector<QString>>(marketParams(), QPoint(16, 16));
    first.push_back(stage.shoot([selector] {
      // The menu has to be open before its rows are reached for the hover.
      pressKey(selector, Qt::Key_Down);
      simulateHover(selector->menu()->rows()[2]);
    }));
  }
  {
    GalleryStage stage(QSize(280, 320));
    auto* select = stage.place<QvSelect<int>>(
        QvSelect<int>::Params{.value = 3, .options = numbered(12), .onChanged = [](int) {}}, QPoint(16, 16));
    first.push_back(stage.shoot([select] { pressKey(select, Qt::Key_Down); }));
  }
  {
    GalleryStage stage(QSize(280, 320));
    auto* select = stage.place<QvSelect<int>>(
        QvSelect<int>::Params{.options = numbered(12), .width = QvSelectWidth::fixed, .onChanged = [](int) {}},
        QPoint(16, 16));
    first.push_back(stage.shoot([select] {
      pressKey(select, Qt::Key_Down);
      // Events posted while the menu was opening are delivered first, so the filter text is set on
      // a menu that has settled. None of the "Opción n" labels contains "zz", which produces the
      // no-match view.
      QCoreApplication::sendPostedEvents();
      select->menu()->searchBox()->setText(QStringLiteral("zz"));
    }));
  }
  sheet.addRow(QStringLiteral("downward"), first);

  std::vector<QWidget*> second;
  {
    GalleryStage stage(QSize(280, 260));
    // At y = 200 on a stage 260 high only 60 pixels remain from the top of the field to the bottom
    // edge, which leads the menu to open upward.
    auto* selector = stage.place<QvDropdownSelector<QString>>(marketParams(), QPoint(16, 200));
    second.push_back(stage.shoot([selector] { pressKey(selector, Qt::Key_Down); }));
  }
  {
    GalleryStage stage(QSize(280, 300));
    auto params = marketParams();
    params.fieldLabel = QStringLiteral("Color de etiqueta");
    params.leadingBuilder = [](const QString& v) {
      // The two markets that begin with E, "España" and "Estados Unidos de América", get `danger`
      // and the other two get `purple`, so both colours appear in one menu.
      return std::optional(dropdownGallerySwatch(v.startsWith(QLatin1Char('E')) ? tokens::danger : tokens::purple));
    };
    params.isEnabled = [](const QString& v) { return v != QStringLiteral("Argentina"); };
    auto* selector = stage.place<QvDropdownSelector<QString>>(params, QPoint(16, 16));
    second.push_back(stage.shoot([selector] { pressKey(selector, Qt::Key_Down); }));
  }
  {
    GalleryStage stage(QSize(280, 260));
    // At x = 170 on a stage 280 wide only 110 pixels remain to the right, so the menu lines up
    // with the right edge of the field.
    auto* selector = stage.place<QvDropdownSelector<QString>>(marketParams(), QPoint(170, 16));
    second.push_back(stage.shoot([selector] { pressKey(selector, Qt::Key_Down); }));
  }
  sheet.addRow(QStringLiteral("upward · leading + disabled option · right-aligned"), second);
  return sheet.save(folder, QStringLiteral("dropdown_menus"));
}

}  // namespace

bool renderDropdownPages(const QString& folder) {
  bool ok = fieldStates(folder);
  // openMenus is called before `ok` is tested, so the menu page is rendered even when the field
  // page failed to save.
  ok = openMenus(folder) && ok;
  return ok;
}

}  // namespace qv::gallery
