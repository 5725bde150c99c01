// The product logo: the "Qv" mark and the "Quorvanta." wordmark, drawn in proportion to the
// mark's edge and scaled down as a whole when its room is smaller. Screen readers see one image.
#pragma once

#include <QWidget>

namespace qv {

class QvBrand : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    qreal size;  // edge of the square mark
    bool wordmark = true;  // false: the square mark alone

    bool operator==(const Params&) const = default;
  };

  explicit QvBrand(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // The logo at full size, before any scaling down.
  QSizeF naturalSize() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params m_params;
};

}  // namespace qv
