// The coloured message of the sign-in page: green with a check mark for good news, red with an
// exclamation mark otherwise. The text can be selected, so a support code can be copied.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace qv {

class StatusMessage : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString text;
    bool success;

    bool operator==(const Params&) const = default;
  };

  explicit StatusMessage(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);
  QLabel* textLabel() const { return m_text; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();

  Params m_params;
  QLabel* m_text;
};

}  // namespace qv
