// One app row of the sidebar's portfolio tree: drag handle, artwork, name, status markers and
// the actions button, or only the artwork in the collapsed rail. A plain view: it shows what it
// is given and reports taps and menu requests.
#pragma once

#include "views/components/qv_app_summary.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_pressable_widget.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>

namespace qv {

class QvGlyphButton;

class SidebarAppRow final : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    QvAppSummary app;
    bool selected = false;
    bool collapsed = false;
    std::function<void()> onTap = {};
    std::function<void()> onMenu = {};               // the menu, when the row has no place on screen
    std::function<void(QPoint)> onMenuAt = {};       // the menu at a global position
  };

  static constexpr int kExpandedHeight = 34;
  static constexpr int kCollapsedHeight = 30;
  static constexpr int kArtworkSize = 22;
  static constexpr int kMenuOffset = 4;  // the keyboard's menu opens this far below the row

  explicit SidebarAppRow(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // A drag over the row would put the dragged app next to it: an accent line along its top.
  bool showsDropMarker() const { return m_dropMarker; }
  void setDropMarker(bool shown);

  // Markers that apply, in the order drawn: removed from the store, favourite, temporary, paused.
  static QList<QvIcon> markers(const QvAppSummary& app);

  QvGlyphButton* menuButton() const { return m_menu; }
  // Where the name is drawn (elided to fit); empty when collapsed.
  QRect nameRect() const;
  // Opens the menu 4 below the row's bottom-left corner, as the keyboard and the actions button do.
  void openMenu();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool canPress() const override { return bool(m_params.onTap); }
  void press() override;
  void describeState(QAccessible::State& state) const override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();
  void placeMenuButton();
  int markersWidth() const;
  QRectF artworkRect() const;

  Params m_params;
  bool m_dropMarker = false;
  bool m_focusRing = false;  // the focus came from the keyboard, not from a click
  QvGlyphButton* m_menu = nullptr;
};

}  // namespace qv
