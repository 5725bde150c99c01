// One competitor app shown for a tracked keyword.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace qv {

struct KeywordCompetitorPreviewBo {
  std::optional<QString> storeAppId{};
  int position = 0;
  QString name{};
  std::optional<QUrl> artworkUrl{};  // none when the server sent none or an address that does not parse

  bool operator==(const KeywordCompetitorPreviewBo&) const = default;
};

}  // namespace qv
