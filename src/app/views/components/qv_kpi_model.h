// The data of one KPI card of the keyword dashboard.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct QvKpiModel {
  QString label;
  QString value;                // already formatted, or a placeholder text
  std::optional<double> delta;  // percent; an up arrow for zero or more, a down arrow below
  QList<double> sparkline;      // oldest first; no line when empty
  std::optional<QString> help;  // shown on demand from an information glyph

  bool operator==(const QvKpiModel&) const = default;
};

}  // namespace qv
