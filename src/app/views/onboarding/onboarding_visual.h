// The illustrations of the guide's first three slides: fixed example values painted in a rounded
// frame 300 high with a soft diagonal gradient. Screen readers meet each as one image with a
// label that says what it shows.
#pragma once

#include <QString>
#include <QWidget>

namespace qv {

enum class OnboardingVisualKind { opportunity, competition, growth };

class OnboardingVisual final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 300;

  explicit OnboardingVisual(OnboardingVisualKind kind, QWidget* parent = nullptr);

  OnboardingVisualKind kind() const { return m_kind; }
  void setKind(OnboardingVisualKind kind);
  // What assistive technology announces in place of the picture.
  static QString label(OnboardingVisualKind kind);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  OnboardingVisualKind m_kind;
};

}  // namespace qv
