// The guide's header: the brand mark and four step dots, on one line when there is room (620
// wide), else the dots under the brand. The dots read "Paso n de 4" to screen readers.
#pragma once

#include <QWidget>

namespace qv {

class QvBrand;

class OnboardingStepDots final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSteps = 4;
  static constexpr int kDot = 9;
  static constexpr int kPillWidth = 30;
  static constexpr int kGap = 8;

  explicit OnboardingStepDots(int step, QWidget* parent = nullptr);

  int step() const { return m_step; }
  void setStep(int step);
  // "Paso 2 de 4" on the second slide.
  QString accessibleText() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_step;
};

class OnboardingHeader final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOneLineMinWidth = 620;
  static constexpr int kBrandSize = 34;

  explicit OnboardingHeader(int step, QWidget* parent = nullptr);

  void setStep(int step);
  bool isOneLine() const { return width() >= kOneLineMinWidth; }
  QvBrand* brand() const { return m_brand; }
  OnboardingStepDots* dots() const { return m_dots; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  QvBrand* m_brand;
  OnboardingStepDots* m_dots;
};

}  // namespace qv
