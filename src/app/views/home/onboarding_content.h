// The card the workspace shows while the portfolio holds no app at all: a rocket, "Añade tu
// primera app", why, and the three ways to start. A plain view that reports presses.
#pragma once

#include <QFrame>

#include <functional>

class QLabel;

namespace qv {

class QvButton;

class OnboardingContent final : public QFrame {
  Q_OBJECT

 public:
  struct Params {
    std::function<void()> onAddApp;
    std::function<void()> onCreateTemporaryApp;
    std::function<void()> onOpenDocumentation;
  };

  static constexpr int kTextMaxWidth = 580;
  static constexpr int kButtonGap = 8;

  explicit OnboardingContent(Params params, QWidget* parent = nullptr);

  void setParams(Params params);

  QLabel* titleLabel() const { return m_title; }
  QLabel* textLabel() const { return m_text; }
  // "Añadir app", "Crear app temporal", "Abrir documentación", in that order.
  QvButton* addAppButton() const { return m_addApp; }
  QvButton* temporaryAppButton() const { return m_temporaryApp; }
  QvButton* documentationButton() const { return m_documentation; }

 private:
  Params m_params;
  QLabel* m_title = nullptr;
  QLabel* m_text = nullptr;
  QvButton* m_addApp = nullptr;
  QvButton* m_temporaryApp = nullptr;
  QvButton* m_documentation = nullptr;
};

}  // namespace qv
