// Gallery page of the icon set at the sizes the components use.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "views/components/qv_icon.h"
#include "views/components/qv_tokens.h"

#include <QPainter>

namespace qv::gallery {

namespace {

class GlyphCell final : public QWidget {
 public:
  GlyphCell(QvIcon icon, int size) : m_icon(icon), m_size(size) { setFixedSize(size + 8, size + 8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), tokens::white);
    paintQvIcon(painter, m_icon, QRectF(4, 4, m_size, m_size), tokens::secondaryText);
  }

 private:
  QvIcon m_icon;
  int m_size;
};

}  // namespace

bool renderIconPage(const QString& folder) {
  const std::pair<QvIcon, QString> icons[] = {
      {QvIcon::add, QStringLiteral("add")},
      {QvIcon::check, QStringLiteral("check")},
      {QvIcon::chevronDown, QStringLiteral("chevronDown")},
      {QvIcon::chevronLeft, QStringLiteral("chevronLeft")},
      {QvIcon::chevronRight, QStringLiteral("chevronRight")},
      {QvIcon::close, QStringLiteral("close")},
      {QvIcon::moreHorizontal, QStringLiteral("moreHorizontal")},
      {QvIcon::prohibited, QStringLiteral("prohibited")},
      {QvIcon::refresh, QStringLiteral("refresh")},
      {QvIcon::search, QStringLiteral("search")},
      {QvIcon::trash, QStringLiteral("trash")}};
  GallerySheet sheet(QStringLiteral("Icon set"), {QStringLiteral("14"), QStringLiteral("17"), QStringLiteral("18"),
                                                  QStringLiteral("48")});
  for (const auto& [icon, name] : icons) {
    sheet.addRow(name, {new GlyphCell(icon, 14), new GlyphCell(icon, 17), new GlyphCell(icon, 18),
                        new GlyphCell(icon, 48)});
  }
  return sheet.save(folder, QStringLiteral("icons"));
}

}  // namespace qv::gallery
