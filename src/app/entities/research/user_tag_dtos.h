// Wire objects of the user's keyword tags: a tag, the bodies that write a tag or its keyword
// relations, and the answer of a tag deletion.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

namespace qv {

struct UserTagDto {
  QString uuid{};
  QString name{};
  QString color{};
  int keywordCount = 0;

  static UserTagDto fromJson(const Json& json);
  bool operator==(const UserTagDto&) const = default;
};

struct TagWriteDto {
  QString name{};
  QString color{};

  Json toJson() const;
  bool operator==(const TagWriteDto&) const = default;
};

struct TagDeleteResultDto {
  int affectedRelations = 0;

  static TagDeleteResultDto fromJson(const Json& json);
  bool operator==(const TagDeleteResultDto&) const = default;
};

enum class TagRelationAction { assign, remove };

// Puts a tag on tracked keywords, or takes it off them.
struct TagRelationWriteDto {
  QString tagUuid{};
  QList<QString> trackedKeywordUuids{};
  TagRelationAction action = TagRelationAction::assign;  // sent as "assign" or "remove"

  Json toJson() const;
  bool operator==(const TagRelationWriteDto&) const = default;
};

}  // namespace qv
