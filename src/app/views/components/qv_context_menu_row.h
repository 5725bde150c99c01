// One entry of a context menu: its glyph and label in the entry's colours; a disabled entry
// ignores presses.
#pragma once

#include "views/components/qv_menu_item.h"
#include "views/components/qv_pressable_widget.h"

#include <QColor>

#include <functional>

namespace qv {

class QvGlyph;

class QvContextMenuRow final : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    QvMenuItem item;
    std::function<void()> onPressed = {};
  };

  static constexpr int kHeight = 34;
  // The width that shows `item` whole: padding, glyph and label.
  static int naturalWidth(const QvMenuItem& item);

  explicit QvContextMenuRow(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }

  // Glyph and label colours of an entry.
  static QColor glyphColor(const QvMenuItem& item);
  static QColor labelColor(const QvMenuItem& item);

  QvGlyph* glyph() const { return m_glyph; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool canPress() const override { return m_params.item.enabled; }
  void press() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Params m_params;
  QvGlyph* m_glyph;
};

}  // namespace qv
