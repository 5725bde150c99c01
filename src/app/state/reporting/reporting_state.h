// What the latest reporting operation is doing: idle, loading, loaded (with the report or
// feedback id) or error. States compare by identity, so only re-emitting the very same state
// object is a no-op.
#pragma once

#include "core/app_error.h"

#include <cstdint>
#include <optional>

namespace qv {

enum class ReportingStatus { idle, loading, loaded, error };

class ReportingState {
 public:
  explicit ReportingState(ReportingStatus status = ReportingStatus::idle, std::optional<std::int64_t> reportId = std::nullopt,
                          std::optional<std::int64_t> feedbackId = std::nullopt,
                          std::optional<AppError> error = std::nullopt);

  // The one loading state without ids, shared by every operation that starts.
  static const ReportingState& loading();

  ReportingStatus status() const { return m_status; }
  const std::optional<std::int64_t>& reportId() const { return m_reportId; }
  const std::optional<std::int64_t>& feedbackId() const { return m_feedbackId; }
  const std::optional<AppError>& error() const { return m_error; }

  // A copy is the same state; every constructed state is a new one.
  bool operator==(const ReportingState& other) const { return m_identity == other.m_identity; }

 private:
  ReportingStatus m_status;
  std::optional<std::int64_t> m_reportId;
  std::optional<std::int64_t> m_feedbackId;
  std::optional<AppError> m_error;
  std::uint64_t m_identity;
};

}  // namespace qv
