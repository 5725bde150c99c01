// One folder row of the portfolio tree in the sidebar: drag handle, expand arrow, folder glyph,
// name, entry count and menu button, with the marker of where a dragged entry would land. A plain
// view: it shows what it is given and reports presses.
#pragma once

#include "views/components/qv_drop_state.h"
#include "views/components/qv_folder_model.h"
#include "views/components/qv_pressable_widget.h"

#include <QRect>

#include <functional>

namespace qv {

class QvGlyphButton;

class FolderTreeRow final : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    QvFolderModel folder;
    bool expanded = false;
    QvDropState dropState = QvDropState::none;
    std::function<void()> onToggle = {};  // the expand arrow
    std::function<void()> onTap = {};     // the row elsewhere
    std::function<void()> onMenu = {};    // the menu button, or a secondary click anywhere
  };

  static constexpr int kHeight = 32;

  explicit FolderTreeRow(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  QvGlyphButton* expandButton() const { return m_expand; }
  QvGlyphButton* menuButton() const { return m_menu; }
  // Where the name is drawn (elided to fit).
  QRect nameRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool canPress() const override { return bool(m_params.onTap); }
  void press() override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply();
  void placeButtons();
  int countWidth() const;

  Params m_params;
  QvGlyphButton* m_expand = nullptr;
  QvGlyphButton* m_menu = nullptr;
};

}  // namespace qv
