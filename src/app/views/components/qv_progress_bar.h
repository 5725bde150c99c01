// A thin progress bar with round ends: a fraction of the track filled, or a sweeping segment
// while the amount is unknown.
#pragma once

#include "views/components/qv_frame_ticker.h"

#include <QWidget>

#include <optional>
#include <utility>

namespace qv {

enum class QvProgressState { active };

class QvProgressBar : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::optional<qreal> value = {};  // clamped to 0..1; none runs the indeterminate sweep
    QvProgressState state = QvProgressState::active;

    bool operator==(const Params&) const = default;
  };

  static constexpr int kHeight = 7;

  explicit QvProgressBar(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // The part of the track filled now, as fractions of its width from the left edge.
  std::pair<qreal, qreal> filledSpan() const;
  bool isSweeping() const { return m_frames->isWanted(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();

  Params m_params;
  QvFrameTicker* m_frames;
};

}  // namespace qv
