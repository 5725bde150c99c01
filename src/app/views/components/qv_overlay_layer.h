// The window's floating layer. Menus, popovers, toasts and modals are child widgets of it, drawn
// above everything else in the window instead of in popup windows of their own, so they behave
// the same offscreen as on screen.
#pragma once

#include "views/components/qv_tokens.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QWindow;

namespace qv {

// The layer covers its window but takes pointer input only where an entry is: everywhere else
// presses, hover and the wheel reach the widgets below. It is hidden while it holds no entry. A shadow asked for by an entry is drawn
// by a mouse-transparent sibling under the layer, so it never catches the pointer either.
class QvOverlayLayer final : public QWidget {
  Q_OBJECT

 public:
  struct EntryOptions {
    // Runs when a mouse button goes down anywhere outside the entry and outside every widget of
    // `tapGroup`. The press still reaches whatever it landed on.
    std::function<void()> onOutsidePress = {};
    std::vector<QPointer<QWidget>> tapGroup = {};
    // Drawn under the entry, which should be opaque, around a rounded rectangle of `radius`.
    std::optional<tokens::Shadow> shadow = {};
    qreal radius = 0;
  };

  // The layer of `widget`'s window, created on first use; null without a widget.
  static QvOverlayLayer* of(QWidget* widget);
  ~QvOverlayLayer() override;

  // Takes `entry` as a child and shows it; the caller places it with setGeometry() in layer
  // coordinates. Adding an entry again replaces its options.
  void addEntry(QWidget* entry, EntryOptions options);
  // Hides the entry and deletes it once control returns to the event loop, so an entry may
  // remove itself from one of its own event handlers. Nothing happens for unknown widgets.
  void removeEntry(QWidget* entry);
  bool hasEntry(const QWidget* entry) const;

 Q_SIGNALS:
  // The window changed size; placed entries work out their geometry again.
  void areaChanged();
  // An entry came or went.
  void entriesChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> widget;
    EntryOptions options;
    QPointer<QWidget> shadowCaster;
  };

  explicit QvOverlayLayer(QWidget* window);

  void sync();
  void raiseAboveContent();
  void watchPresses(bool on);
  void handlePress(QObject* receiver, const QPointF& globalPosition);
  std::vector<Entry>::iterator find(const QWidget* entry);
  std::vector<Entry>::const_iterator find(const QWidget* entry) const;

  QWidget* m_shadows = nullptr;
  std::vector<Entry> m_entries;
  bool m_watchingPresses = false;
};

}  // namespace qv
