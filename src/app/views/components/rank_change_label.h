// How many positions a keyword gained or lost: "+3" in bold green, "-4" in bold red, "0" or "—"
// in muted grey, with a worded tooltip that also names it for assistive technologies.
#pragma once

#include <QLabel>

#include <optional>

namespace qv {

class RankChangeLabel final : public QLabel {
  Q_OBJECT

 public:
  // Positive: the app moved up.
  explicit RankChangeLabel(std::optional<int> change, QWidget* parent = nullptr);

  std::optional<int> change() const { return m_change; }
  void setChange(std::optional<int> change);

  static QString textFor(std::optional<int> change);
  // Empty without a change.
  static QString descriptionFor(std::optional<int> change);
  static QColor colorFor(std::optional<int> change);
  static bool boldFor(std::optional<int> change) { return change && *change != 0; }

 private:
  void apply();

  std::optional<int> m_change;
};

}  // namespace qv
