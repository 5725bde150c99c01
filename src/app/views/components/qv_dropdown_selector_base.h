// The untyped half of QvDropdownSelector: the field, its keys and pointer, the floating menu and
// where it goes. QvDropdownSelector<T> turns its values into rows of this widget and back.
#pragma once

#include "views/components/qv_dropdown_menu.h"
#include "views/components/qv_transition.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <vector>

class QAbstractScrollArea;

namespace qv {

class QvOverlayLayer;

class QvDropdownSelectorBase : public QWidget {
  Q_OBJECT

 public:
  // Everything the selector draws, with its values already turned into labels.
  struct Model {
    QvDropdownMenu::Content menu;  // the values, the current one, search box and empty text
    bool choosable = false;        // a callback receives chosen values
    QString placeholder;
    bool disabled = false;
    QString fieldLabel;
    bool expand = false;
    int height = 36;
    int maxMenuHeight = 320;

    bool operator==(const Model&) const = default;
  };

  ~QvDropdownSelectorBase() override;

  // Not disabled, and there is a callback for the chosen value.
  bool isInteractive() const;
  bool isOpen() const { return !m_menu.isNull(); }
  // The open menu, or null.
  QvDropdownMenu* menu() const { return m_menu; }
  // The field box under the caption: the menu's anchor.
  QRect fieldRect() const;
  // What the field shows: the current value's label, or the placeholder.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  QvDropdownSelectorBase(Model model, QWidget* parent);

  // Returns early, without a repaint or transition, when nothing drawn changed.
  void setModel(Model model);
  // Hands the value at `index` to the typed callback, which may delete this widget.
  virtual void report(std::size_t index) = 0;

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class QvDropdownSelectorAccessible;

  // What animates: the field's fill and border and the chevron's turn (0 closed, 0.5 open).
  struct Look {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    qreal chevronTurn = 0;

    bool operator==(const Look&) const = default;
  };

  void applyModel(bool animate);
  void open();
  void removeOverlay();
  void toggle();
  void select(std::size_t index);
  bool handleKey(const QKeyEvent& event);
  void scheduleReposition();
  void repositionMenu();
  void followSurroundings();
  void setHovered(bool hovered);
  void announceExpansion();
  Look targetLook() const;
  Look currentLook() const;
  void retarget(bool animate);
  int captionHeight() const;
  int fieldNaturalWidth() const;

  Model m_model;
  QPointer<QvDropdownMenu> m_menu;
  QPointer<QvOverlayLayer> m_layer;
  std::vector<QMetaObject::Connection> m_surroundings;
  bool m_repositionScheduled = false;
  bool m_hovered = false;
  bool m_pressedOnField = false;
  Look m_from;
  Look m_to;
  QvTransition m_transition;
};

}  // namespace qv
