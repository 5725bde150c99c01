// The window's floating layer. Menus, popovers, toasts and modals are child widgets of it, drawn
// above everything else in the window instead of in popup windows of their own, so they behave
// the same offscreen as on screen.
//
// Entries stand outside the tree they were opened from, so they would outlive it. A part of the
// window that owns private data (a session's workspace in one mode) is marked as an overlay scope:
// every entry opened from inside it, or from an entry opened from inside it, closes when it goes
// (a sign-out, an expiry, a mode switch), whatever kind of overlay it is.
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
    // The widget the entry was opened from: the entry belongs to the overlay scope around it.
    QPointer<QWidget> openedFrom = {};
    // How the entry closes when its scope goes; none: it is removed.
    std::function<void()> closeWithScope = {};
  };

  // The layer of `widget`'s window, created on first use; null without a widget.
  static QvOverlayLayer* of(QWidget* widget);
  // Makes `widget` an overlay scope: the entries that belong to it close when it goes, before
  // anything it provides to its subtree (its state holders) does. Mark it before it gets any
  // other child. Marking twice does nothing.
  static void markScope(QWidget* widget);
  ~QvOverlayLayer() override;

  // Takes `entry` as a child and shows it; the caller places it with setGeometry() in layer
  // coordinates. Adding an entry again replaces its options.
  // Adding an entry again with `openedFrom` moves it to that widget's scope.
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
    QPointer<QObject> scope;  // the marker of the scope the entry belongs to, or none
    QMetaObject::Connection scopeGone;
  };

  explicit QvOverlayLayer(QWidget* window);

  void sync();
  // The scope marker of the widget an entry was opened from: the nearest marked ancestor, or the
  // scope of the entry it stands in.
  QObject* scopeOf(QWidget* openedFrom) const;
  void bindToScope(Entry& entry, QObject* scope);
  void closeWithScope(QWidget* entry);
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
