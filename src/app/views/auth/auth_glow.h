// A faint filled circle behind the sign-in card; decoration only, so screen readers skip it
// and the pointer passes through it.
#pragma once

#include <QColor>
#include <QWidget>

namespace qv {

class AuthGlow : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    int diameter;
    QColor color;

    bool operator==(const Params&) const = default;
  };

  explicit AuthGlow(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  QSize sizeHint() const override { return {m_params.diameter, m_params.diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params m_params;
};

}  // namespace qv
