// An action offered by a toast, a state panel or a menu; the component reports its id back.
#pragma once

#include "views/components/qv_icon.h"

#include <QString>

#include <optional>

namespace qv {

struct QvAction {
  QString id;
  QString label;
  std::optional<QvIcon> icon;
  bool enabled = true;

  bool operator==(const QvAction&) const = default;

  // The state panels' retry and the error toast's report.
  static QvAction retry() { return {QStringLiteral("retry"), QStringLiteral("Reintentar"), std::nullopt, true}; }
  static QvAction report() { return {QStringLiteral("report"), QStringLiteral("Informar"), std::nullopt, true}; }
};

}  // namespace qv
