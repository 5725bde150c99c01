// The amber notice under the slide when the guide cannot remember its progress. Screen readers
// hear it as an alert whenever it appears or its message changes.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace qv {

class OnboardingBanner final : public QWidget {
  Q_OBJECT

 public:
  explicit OnboardingBanner(QWidget* parent = nullptr);

  // Shows `message` (plain text); an empty one hides the banner.
  void setMessage(const QString& message);
  QString message() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void announce();

  QLabel* m_text;
};

}  // namespace qv
