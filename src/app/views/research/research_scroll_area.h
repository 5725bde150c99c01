// The transparent, thin-barred scroll area of the research dialogs, which asks for as much height
// as its content wants so the dialog frame can size itself and let it scroll only when held back.
#pragma once

#include <QScrollArea>

namespace qv {

class ResearchScrollArea final : public QScrollArea {
  Q_OBJECT

 public:
  // Takes `content` over.
  explicit ResearchScrollArea(QWidget* content, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
};

}  // namespace qv
