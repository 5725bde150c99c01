/*
 * Turns the JSON answer of the version check into its wire objects. UpdateCheckDto is the outer
 * object and reads the running build and the offered release as nested ones. Values are checked
 * for presence and type here, not for meaning: status, channel and signature stay plain text.
 */
#include "entities/update/update_dtos.h"

namespace qv {

UpdateCurrentDto UpdateCurrentDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<QString>("version"), in.required<int>("build")};
}

UpdateReleaseDto UpdateReleaseDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {
      .version = in.required<QString>("version"),
      .build = in.required<int>("build"),
      .channel = in.required<QString>("channel"),
      .releaseNotes = in.required<QString>("release_notes"),
      .publishedAt = in.optional<QString>("published_at"),
      .minimumOsVersion = in.optional<QString>("minimum_os_version"),
      .platform = in.required<QString>("platform"),
      .architecture = in.required<QString>("architecture"),
      .fileSize = in.required<std::int64_t>("file_size"),
      .artifactUrl = in.required<QString>("artifact_url"),
      .artifactSha256 = in.required<QString>("artifact_sha256"),
      .codeSigningIdentity = in.required<QString>("code_signing_identity"),
      .signature = in.required<QString>("signature"),
  };
}

// A response with only status and beta_eligible is enough: schemaVersion, current and release then
// stay empty and mandatory becomes false.
UpdateCheckDto UpdateCheckDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {
      .status = in.required<QString>("status"),
      .betaEligible = in.required<bool>("beta_eligible"),
      .schemaVersion = in.optional<int>("schema_version"),
      .mandatory = in.optional<bool>("mandatory").value_or(false),
      .current = in.optional<UpdateCurrentDto>("current"),
      .release = in.optional<UpdateReleaseDto>("release"),
  };
}

}  // namespace qv
