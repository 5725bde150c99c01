// One page of the gallery: a titled grid of components with row and column captions, saved as a PNG.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QLabel;

namespace qv::gallery {

class GallerySheet {
 public:
  GallerySheet(const QString& title, const QStringList& columns);

  // The sheet takes the cells; a null cell leaves its place empty.
  void addRow(const QString& caption, const std::vector<QWidget*>& cells);
  // Writes <folder>/<name>.png and reports whether it could.
  bool save(const QString& folder, const QString& name);

  QWidget* root() { return &m_root; }

 private:
  QWidget m_root;
  QGridLayout* m_grid = nullptr;
  int m_rows = 0;
};

// A shown window for components that need one: real focus, or an overlay layer for menus.
class GalleryStage {
 public:
  explicit GalleryStage(QSize size);

  template <typename Component, typename P>
  Component* place(P params, QPoint at, int width = 0) {
    auto* component = new Component(std::move(params), &m_window);
    component->move(at);
    component->resize(width > 0 ? QSize(width, component->sizeHint().height()) : component->sizeHint());
    return component;
  }

  // Shows the stage, lets `act` open, focus or change things, and returns a picture of
  // `subject`, or of the whole stage.
  QLabel* shoot(const std::function<void()>& act, QWidget* subject = nullptr);

  // The stage's window, for components that go into its overlay layer.
  QWidget* window() { return &m_window; }

 private:
  QWidget m_window;
};

// Transient states a pointer or the keyboard would give, without a window to give them.
void simulateHover(QWidget* widget);
void simulateKeyboardFocus(QWidget* widget);

}  // namespace qv::gallery
