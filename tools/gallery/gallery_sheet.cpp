// Layout and saving of gallery pages; captions use the type scale like the product does.
#include "gallery_sheet.h"

#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv::gallery {

namespace {

QLabel* caption(const QString& text, const tokens::TextStyle& style, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, parent);
  label->setText(text);
  return label;
}

}  // namespace

// Grid row 0 holds the column headings and grid column 0 is kept for row captions, so heading c
// goes into column c + 1 and the top left corner stays empty.
GallerySheet::GallerySheet(const QString& title, const QStringList& columns) {
  m_root.setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(&m_root);
  outer->setContentsMargins(24, 20, 24, 24);
  outer->setSpacing(16);
  outer->addWidget(caption(title, tokens::headlineMedium, &m_root));
  m_grid = new QGridLayout();
  m_grid->setHorizontalSpacing(20);
  m_grid->setVerticalSpacing(14);
  outer->addLayout(m_grid);
  for (int c = 0; c < columns.size(); ++c) {
    m_grid->addWidget(caption(columns[c], tokens::labelMedium, &m_root), 0, c + 1, Qt::AlignLeft);
  }
  // Row 0 is taken by the headings, even when there are none, so the first addRow fills row 1.
  m_rows = 1;
}

void GallerySheet::addRow(const QString& rowCaption, const std::vector<QWidget*>& cells) {
  m_grid->addWidget(caption(rowCaption, tokens::bodySmall, &m_root), m_rows, 0, Qt::AlignLeft | Qt::AlignVCenter);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    // The index still advances past a null cell, so later cells keep their headings: in {a,
    // nullptr, b}, b lands in grid column 3.
    if (!cells[c]) continue;
    cells[c]->setParent(&m_root);
    m_grid->addWidget(cells[c], m_rows, int(c) + 1, Qt::AlignLeft | Qt::AlignVCenter);
  }
  ++m_rows;
}

bool GallerySheet::save(const QString& folder, const QString& name) {
  m_root.adjustSize();
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  const bool saved = m_root.grab().save(path);
  qInfo("%s %s", saved ? "wrote" : "could not write", qPrintable(path));
  return saved;
}

GalleryStage::GalleryStage(QSize size) {
  m_window.setAutoFillBackground(true);
  QPalette p = m_window.palette();
  p.setColor(QPalette::Window, tokens::pageBackground);
  m_window.setPalette(p);
  m_window.resize(size);
}

// The window is shown and active before `act` runs, so focus can be set there. Posted events, such
// as pending layout requests, are delivered before the grab, or the picture could miss them. The
// returned label has no parent and holds its own pixmap, so it outlives the stage.
QLabel* GalleryStage::shoot(const std::function<void()>& act, QWidget* subject) {
  m_window.show();
  QApplication::setActiveWindow(&m_window);
  act();
  QCoreApplication::sendPostedEvents();
  auto* shot = new QLabel();
  shot->setPixmap(subject ? subject->grab() : m_window.grab());
  m_window.hide();
  return shot;
}

void simulateHover(QWidget* widget) {
  const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
  QEnterEvent enter(inside, inside, widget->mapToGlobal(inside));
  QApplication::sendEvent(widget, &enter);
}

// The event goes straight to the widget's handler; the application's focus widget stays as it was.
// The Tab reason marks the focus as coming from the keyboard.
void simulateKeyboardFocus(QWidget* widget) {
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(widget, &focusIn);
}

}  // namespace qv::gallery
