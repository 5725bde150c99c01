// The "Acerca de Quorvanta" dialog of the profile menu: the brand, the product's name and version
// and what it is for, with one button that closes it.
#pragma once

#include <QWidget>

#include <functional>

namespace qv {

class QvButton;

class AboutDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::function<void()> onClose;
  };

  static constexpr int kBrandSize = 52;

  explicit AboutDialog(Params params, QWidget* parent = nullptr);

  QvButton* closeButton() const { return m_close; }

 private:
  QvButton* m_close;
};

}  // namespace qv
