// What the metadata workspace shows: the private draft of the selected app's store-listing texts
// in the active storefront as the backend last returned it, the texts as the user edits them,
// the listing limits, the last analysis and the save status.
//
// Lengths are counted in Unicode code points (an emoji counts one); a text is over its limit only
// when longer than it. Without rules, or without a limit for a field, nothing is over the limit.
#pragma once

#include "core/app_error.h"
#include "core/text_length.h"
#include "entities/metadata/workspace_metadata_bo.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

enum class MetadataWorkspaceStatus {
  initial,  // nothing loaded yet
  loading,  // the draft and the limits (and, when needed, a new draft) are being fetched
  loaded,   // a draft is shown and nothing is pending
  saving,   // an edit waits for its autosave, or a save is in flight
  error,    // the draft could not be opened, or the last save failed otherwise than by a conflict
  conflict, // the last save was refused because the draft changed elsewhere
};

struct MetadataWorkspaceState {
  // The limit of a field the rules do not limit: in effect none.
  static constexpr std::int64_t kNoLimit = std::int64_t{1} << 30;

  MetadataWorkspaceStatus status = MetadataWorkspaceStatus::initial;
  std::optional<MetadataDraftBo> draft{};  // as last read from or written to the backend
  std::optional<MetadataAnalysisBo> analysis{};
  std::optional<MetadataRuleSetBo> rules{};
  QString title{};  // as edited
  QString subtitle{};
  QString keywordField{};
  std::optional<AppError> error{};
  bool unsaved = false;  // the edited texts differ from what the backend last accepted

  // New values for some fields. The rules are only set by a state built whole, and the draft and
  // analysis cannot be cleared here.
  struct Changes {
    std::optional<MetadataWorkspaceStatus> status = {};
    std::optional<MetadataDraftBo> draft = {};
    std::optional<MetadataAnalysisBo> analysis = {};
    std::optional<QString> title = {};
    std::optional<QString> subtitle = {};
    std::optional<QString> keywordField = {};
    std::optional<AppError> error = {};
    std::optional<bool> unsaved = {};
    bool clearError = false;  // wins over `error`
  };
  MetadataWorkspaceState copyWith(const Changes& changes) const;

  // Code points of the text of `field`: "title", "subtitle", anything else the keyword field.
  qsizetype count(const QString& field) const;
  // The limit of `field` ("title", "subtitle", "keyword_field"), or kNoLimit.
  std::int64_t limit(const QString& field) const;
  bool overLimit(const QString& field) const { return count(field) > limit(field); }

  bool operator==(const MetadataWorkspaceState&) const = default;
};

}  // namespace qv
