// A caption above one field of the sign-in page, both aligned to the start.
#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qv {

class FieldLabel : public QWidget {
  Q_OBJECT

 public:
  // Takes `field` as its child; a field may be taken back with takeField() and shown elsewhere.
  FieldLabel(const QString& caption, QWidget* field, QWidget* parent = nullptr);

  QLabel* captionLabel() const { return m_caption; }
  QWidget* field() const { return m_field; }
  void setField(QWidget* field);
  QWidget* takeField();

 private:
  QLabel* m_caption;
  QVBoxLayout* m_column;
  QWidget* m_field = nullptr;
};

}  // namespace qv
