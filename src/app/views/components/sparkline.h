// A small trend line whose segments are coloured by their own step: green when the step improves,
// red when it worsens, grey when flat. With `lowerIsBetter` (rank positions) a falling series is
// an improvement and is drawn rising. Fewer than two values show "—". The tooltip and the
// accessible label word the change from the first to the last value.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace qv {

enum class SparklineVariant { line, area };

class Sparkline final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QList<double> values;  // oldest first
    SparklineVariant variant;
    bool lowerIsBetter;
    bool showDots;

    bool operator==(const Params&) const = default;
  };

  static constexpr QColor kImproving{0x20, 0xA4, 0x64};
  static constexpr QColor kWorsening{0xC9, 0x36, 0x36};
  static constexpr QColor kFlat{0xA8, 0xAF, 0xBC};

  explicit Sparkline(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // "Sin cambio", or "Mejora"/"Empeora" and the whole absolute change (halves upwards); empty
  // with fewer than two values.
  static QString summary(const Params& params);
  // The colour of the step from values[i] to values[i + 1].
  static QColor segmentColor(const Params& params, int i);

  QSize sizeHint() const override { return {120, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void describe();

  Params m_params;
};

}  // namespace qv
