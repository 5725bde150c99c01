// Asks before a link found in a document leaves for the browser: an alert with the link's host
// and two actions side by side.
#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

namespace qv {

class QvButton;
class QvModalPresenter;

class ExternalLinkConfirmationDialog : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QUrl url;
    std::function<void(bool)> onAnswer;  // true: "Abrir"
  };

  static constexpr int kWidth = 340;

  explicit ExternalLinkConfirmationDialog(Params params, QWidget* parent = nullptr);

  QvButton* cancelButton() const { return m_cancel; }
  QvButton* openButton() const { return m_open; }

  // Shows the alert over `anchor`'s window. A click beside it does not close it; Escape and
  // "Cancelar" answer false. `onAnswer` runs at most once, after the alert closed.
  static QvModalPresenter* present(QWidget* anchor, const QUrl& url, std::function<void(bool)> onAnswer);

 private:
  void answer(bool open);

  Params m_params;
  QvButton* m_cancel;
  QvButton* m_open;
};

}  // namespace qv
