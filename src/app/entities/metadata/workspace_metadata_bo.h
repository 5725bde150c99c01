// Business objects of the metadata workspace: a private draft of an app's store-listing texts in
// one storefront, the platform's length limits, and the server's analysis of a set of texts.
// Immutable values; the demo service builds them directly.
#pragma once

#include "core/clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

namespace qv {

struct MetadataDraftBo {
  QString uuid{};
  QString ownerType{};  // "tracked" or "temporary"
  QString ownerUuid{};  // the tracked or temporary app
  QString storefront{};
  QString title{};
  QString subtitle{};
  QString keywordField{};
  std::int64_t version = 0;  // the server's revision, sent back as the expected version on save
  Instant createdAt{};       // UTC

  bool operator==(const MetadataDraftBo&) const = default;
};

// The largest allowed length per listing field ("title", "subtitle", "keyword_field"), in the
// order the server listed them.
struct MetadataRuleSetBo {
  QList<std::pair<QString, std::int64_t>> limits{};

  // None when the rules hold no limit for `field`.
  std::optional<std::int64_t> limitFor(const QString& field) const;

  bool operator==(const MetadataRuleSetBo&) const = default;
};

struct MetadataIssueBo {
  QString field{};     // "title", "subtitle" or "keyword_field"
  QString severity{};  // "error", "warning", ...
  QString message{};   // Spanish, shown as sent

  bool operator==(const MetadataIssueBo&) const = default;
};

// A keyword the texts cover, or one proposed for them.
struct MetadataCoverageBo {
  QString keyword{};
  QStringList fields{};  // where it occurs; the first decides which text box is highlighted
  std::optional<std::int64_t> popularity{};
  std::optional<double> difficulty{};
  std::optional<std::int64_t> rank{};

  bool operator==(const MetadataCoverageBo&) const = default;
};

struct MetadataAnalysisBo {
  QList<MetadataIssueBo> issues{};
  QList<MetadataCoverageBo> coverage{};
  QList<MetadataCoverageBo> candidates{};
  QStringList duplicatedTerms{};

  bool operator==(const MetadataAnalysisBo&) const = default;
};

}  // namespace qv
