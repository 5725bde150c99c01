// The start-up screen's sign: a turning activity arc while start-up runs, a warning triangle
// once it failed.
#pragma once

#include <QWidget>

namespace qv {

class QvFrameTicker;

class BootstrapIndicator : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 36;

  struct Params {
    bool failed;

    bool operator==(const Params&) const = default;
  };

  explicit BootstrapIndicator(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);
  // The arc turns only while shown and not failed.
  bool isAnimating() const;

  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params m_params;
  QvFrameTicker* m_frames;
};

}  // namespace qv
