// A one-line plain-text label that cuts its text with an ellipsis when narrower than the text,
// for titles and queries in rows that must keep their height.
#pragma once

#include "views/components/qv_tokens.h"

#include <QLabel>

namespace qv {

class ElidedTextLabel final : public QLabel {
  Q_OBJECT

 public:
  ElidedTextLabel(const tokens::TextStyle& style, QWidget* parent = nullptr);

  // The whole text; text() is what fits.
  QString fullText() const { return m_fullText; }
  void setFullText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();

  QString m_fullText;
};

}  // namespace qv
