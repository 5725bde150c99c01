// One page of the gallery: a titled grid of components with row and column captions, saved as a PNG.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QGridLayout;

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

// Transient states a pointer or the keyboard would give, without a window to give them.
void simulateHover(QWidget* widget);
void simulateKeyboardFocus(QWidget* widget);

}  // namespace qv::gallery
