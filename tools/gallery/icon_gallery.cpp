// Gallery page of the icon set at the sizes the components use.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "views/components/qv_icon.h"
#include "views/components/qv_tokens.h"

#include <QPainter>

namespace qv::gallery {

namespace {

// Draws one icon on a white square with a margin of 4 pixels on each side. The icon's size and the
// cell's size are both fixed at construction, so the sheet's grid cannot stretch the cell and the
// icon is drawn at exactly the size its column names.
class GlyphCell final : public QWidget {
 public:
  // The extra 8 pixels are the two margins of 4: size 12 gives a cell of 20 by 20, size 48 one of
  // 56 by 56.
  GlyphCell(QvIcon icon, int size) : m_icon(icon), m_size(size) { setFixedSize(size + 8, size + 8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), tokens::white);
    // The rectangle starts at (4, 4), which matches the 8 pixels added in the constructor; if one
    // changes without the other, the icon sits off centre or is cut at the edge.
    paintQvIcon(painter, m_icon, QRectF(4, 4, m_size, m_size), tokens::secondaryText);
  }

 private:
  QvIcon m_icon;
  int m_size;
};

}  // namespace

// Builds a table with a row per icon and a column per size, then saves it as icons.png. The cells
// paint themselves while save grabs the sheet, and they are destroyed with the sheet when the
// function returns.
bool renderIconPage(const QString& folder) {
  // The list is written by hand and nothing here compares it with the enum, so a new icon shows up
  // on the page once it gets an entry. The order of the entries is the order of the rows, and the
  // string is the row's caption, so it has to be kept equal to the enumerator's name by hand.
  const std::pair<QvIcon, QString> icons[] = {
      {QvIcon::add, QStringLiteral("add")},
      {QvIcon::arrowRight, QStringLiteral("arrowRight")},
      {QvIcon::barChart, QStringLiteral("barChart")},
      {QvIcon::check, QStringLiteral("check")},
      {QvIcon::checkCircle, QStringLiteral("checkCircle")},
      {QvIcon::checkCircleFilled, QStringLiteral("checkCircleFilled")},
      {QvIcon::chevronDown, QStringLiteral("chevronDown")},
      {QvIcon::chevronLeft, QStringLiteral("chevronLeft")},
      {QvIcon::chevronRight, QStringLiteral("chevronRight")},
      {QvIcon::circleFilled, QStringLiteral("circleFilled")},
      {QvIcon::close, QStringLiteral("close")},
      {QvIcon::cloudOff, QStringLiteral("cloudOff")},
      {QvIcon::error, QStringLiteral("error")},
      {QvIcon::eye, QStringLiteral("eye")},
      {QvIcon::eyeOff, QStringLiteral("eyeOff")},
      {QvIcon::inbox, QStringLiteral("inbox")},
      {QvIcon::info, QStringLiteral("info")},
      {QvIcon::lock, QStringLiteral("lock")},
      {QvIcon::mail, QStringLiteral("mail")},
      {QvIcon::moreHorizontal, QStringLiteral("moreHorizontal")},
      {QvIcon::numbers, QStringLiteral("numbers")},
      {QvIcon::pauseCircleFilled, QStringLiteral("pauseCircleFilled")},
      {QvIcon::personAdd, QStringLiteral("personAdd")},
      {QvIcon::prohibited, QStringLiteral("prohibited")},
      {QvIcon::refresh, QStringLiteral("refresh")},
      {QvIcon::search, QStringLiteral("search")},
      {QvIcon::shield, QStringLiteral("shield")},
      {QvIcon::sync, QStringLiteral("sync")},
      {QvIcon::trash, QStringLiteral("trash")},
      {QvIcon::trendingUp, QStringLiteral("trendingUp")},
      {QvIcon::warning, QStringLiteral("warning")},
      {QvIcon::warningFilled, QStringLiteral("warningFilled")},
      {QvIcon::person, QStringLiteral("person")},
      {QvIcon::school, QStringLiteral("school")},
      {QvIcon::settings, QStringLiteral("settings")},
      {QvIcon::book, QStringLiteral("book")},
      {QvIcon::help, QStringLiteral("help")},
      {QvIcon::review, QStringLiteral("review")},
      {QvIcon::zoomIn, QStringLiteral("zoomIn")},
      {QvIcon::zoomOut, QStringLiteral("zoomOut")},
      {QvIcon::fitScreen, QStringLiteral("fitScreen")},
      {QvIcon::arrowUp, QStringLiteral("arrowUp")},
      {QvIcon::arrowDown, QStringLiteral("arrowDown")},
      {QvIcon::flask, QStringLiteral("flask")},
      {QvIcon::appGrid, QStringLiteral("appGrid")},
      {QvIcon::folder, QStringLiteral("folder")},
      {QvIcon::folderOpen, QStringLiteral("folderOpen")},
      {QvIcon::dragHandle, QStringLiteral("dragHandle")},
      {QvIcon::addCircle, QStringLiteral("addCircle")},
      {QvIcon::apps, QStringLiteral("apps")},
      {QvIcon::star, QStringLiteral("star")},
      {QvIcon::clock, QStringLiteral("clock")},
      {QvIcon::speedometer, QStringLiteral("speedometer")},
      {QvIcon::sparkle, QStringLiteral("sparkle")},
      {QvIcon::starOutline, QStringLiteral("starOutline")},
      {QvIcon::rocket, QStringLiteral("rocket")},
      {QvIcon::slideshow, QStringLiteral("slideshow")},
      {QvIcon::sidebar, QStringLiteral("sidebar")},
      {QvIcon::openInNew, QStringLiteral("openInNew")},
      {QvIcon::edit, QStringLiteral("edit")},
      {QvIcon::moveToFolder, QStringLiteral("moveToFolder")},
      {QvIcon::play, QStringLiteral("play")},
      {QvIcon::pause, QStringLiteral("pause")},
      {QvIcon::history, QStringLiteral("history")},
      {QvIcon::searchOff, QStringLiteral("searchOff")},
      {QvIcon::deviceRemove, QStringLiteral("deviceRemove")},
      {QvIcon::signOut, QStringLiteral("signOut")},
      {QvIcon::signIn, QStringLiteral("signIn")},
      {QvIcon::editNote, QStringLiteral("editNote")},
      {QvIcon::brokenImage, QStringLiteral("brokenImage")},
      {QvIcon::tune, QStringLiteral("tune")},
      {QvIcon::palette, QStringLiteral("palette")},
      {QvIcon::storage, QStringLiteral("storage")},
      {QvIcon::hub, QStringLiteral("hub")},
      {QvIcon::copy, QStringLiteral("copy")},
      {QvIcon::headphones, QStringLiteral("headphones")},
      {QvIcon::pdf, QStringLiteral("pdf")},
      {QvIcon::circleOutline, QStringLiteral("circleOutline")},
      {QvIcon::replay, QStringLiteral("replay")},
      {QvIcon::forward, QStringLiteral("forward")},
      {QvIcon::volume, QStringLiteral("volume")},
      {QvIcon::download, QStringLiteral("download")},
      {QvIcon::upload, QStringLiteral("upload")},
      {QvIcon::table, QStringLiteral("table")},
      {QvIcon::calendar, QStringLiteral("calendar")},
      {QvIcon::expand, QStringLiteral("expand")},
      {QvIcon::collapse, QStringLiteral("collapse")},
      {QvIcon::listBulleted, QStringLiteral("listBulleted")}};
  // These headings repeat the sizes in the loop below as text. Cells are matched to headings by
  // position alone, so both lists need the same sizes in the same order; a size added to just one
  // of them would leave a column without a heading or a heading without cells.
  GallerySheet sheet(QStringLiteral("Icon set"), {QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"),
                                                  QStringLiteral("17"), QStringLiteral("18"), QStringLiteral("19"),
                                                  QStringLiteral("38"), QStringLiteral("48")});
  for (const auto& [icon, name] : icons) {
    // A widget can sit in one place only, so the cells are made anew for each icon.
    std::vector<QWidget*> cells;
    // The cells start without a parent; addRow gives them to the sheet, so nothing here deletes
    // them. The cell for size 12 comes first and lands in grid column 1, under the heading "12".
    for (const int size : {12, 14, 16, 17, 18, 19, 38, 48}) cells.push_back(new GlyphCell(icon, size));
    sheet.addRow(name, cells);
  }
  return sheet.save(folder, QStringLiteral("icons"));
}

}  // namespace qv::gallery
