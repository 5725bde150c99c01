// Caption and field stacked at the start edge.
#include "views/auth/field_label.h"

#include "views/components/qv_text_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

// Stacks a caption over one replaceable field. Setting a new field first releases the current one,
// which the layout then no longer manages.
FieldLabel::FieldLabel(const QString& caption, QWidget* field, QWidget* parent)
    : QWidget(parent), m_caption(createQvTextLabel(tokens::labelLarge, this)), m_column(new QVBoxLayout(this)) {
  m_caption->setText(caption);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(6);
  m_column->addWidget(m_caption, 0, Qt::AlignLeft);
  setField(field);
}

void FieldLabel::setField(QWidget* field) {
  if (field == m_field) return;
  if (m_field) takeField();
  m_field = field;
  if (m_field) {
    // Adding reparents the field, so it must come before show(); a parentless widget would
    // otherwise open as its own window.
    m_column->addWidget(m_field);
    m_field->show();
  }
}

QWidget* FieldLabel::takeField() {
  QWidget* field = std::exchange(m_field, nullptr);
  if (field) m_column->removeWidget(field);
  return field;
}

}  // namespace qv
