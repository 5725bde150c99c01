// The small logo with the running version under it, as the platform reports it.
#pragma once

#include <QWidget>

class QLabel;

namespace qv {

class QvBrand;

class QvVersionedBrand : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kBrandSize = 25;

  explicit QvVersionedBrand(QWidget* parent = nullptr);

  QvBrand* brand() const { return m_brand; }
  // "Consultando versión…" until the platform gives version and build, then "v1.2 · build 34".
  QString versionText() const;

 private:
  QvBrand* m_brand = nullptr;
  QLabel* m_version = nullptr;
};

}  // namespace qv
