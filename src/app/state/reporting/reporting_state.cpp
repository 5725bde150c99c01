/*
 * Numbers each constructed state from one process-wide atomic counter, starting at 1, so two
 * states built from equal values still compare unequal while copies stay equal; the shared loading
 * state is constructed once and keeps its number.
 */
#include "state/reporting/reporting_state.h"

#include <atomic>

namespace qv {
namespace {

std::uint64_t nextReportingIdentity() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace

ReportingState::ReportingState(ReportingStatus status, std::optional<std::int64_t> reportId,
                               std::optional<std::int64_t> feedbackId, std::optional<AppError> error)
    : m_status(status),
      m_reportId(reportId),
      m_feedbackId(feedbackId),
      m_error(std::move(error)),
      m_identity(nextReportingIdentity()) {}

const ReportingState& ReportingState::loading() {
  static const ReportingState state(ReportingStatus::loading);
  return state;
}

}  // namespace qv
