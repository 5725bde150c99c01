// Wire objects of the version check: the response and the signed release it may carry. Read
// strictly: a missing required value or one of the wrong type fails the whole check.
#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct UpdateCurrentDto {
  QString version{};
  int build = 0;

  static UpdateCurrentDto fromJson(const Json& json);
  bool operator==(const UpdateCurrentDto&) const = default;
};

struct UpdateReleaseDto {
  QString version{};
  int build = 0;
  QString channel{};
  QString releaseNotes{};
  std::optional<QString> publishedAt{};
  std::optional<QString> minimumOsVersion{};  // read, not used
  QString platform{};
  QString architecture{};
  std::int64_t fileSize = 0;
  QString artifactUrl{};
  QString artifactSha256{};
  QString codeSigningIdentity{};
  QString signature{};  // base64 of the Ed25519 signature

  static UpdateReleaseDto fromJson(const Json& json);
  bool operator==(const UpdateReleaseDto&) const = default;
};

struct UpdateCheckDto {
  QString status{};
  bool betaEligible = false;
  std::optional<int> schemaVersion{};
  bool mandatory = false;  // absent reads as false
  std::optional<UpdateCurrentDto> current{};
  std::optional<UpdateReleaseDto> release{};

  static UpdateCheckDto fromJson(const Json& json);
  bool operator==(const UpdateCheckDto&) const = default;
};

}  // namespace qv
