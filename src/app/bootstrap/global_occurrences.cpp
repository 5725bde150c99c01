// Occurrences per thrown object: AppErrors by identity while alive, other exceptions by pointer.
#include "bootstrap/global_occurrences.h"

#include "core/app_error.h"

#include <algorithm>

namespace qv {

GlobalOccurrence GlobalOccurrences::fresh(Instant now) {
  return {QStringLiteral("fl-global-%1").arg(static_cast<qint64>(now.time_since_epoch().count())), now};
}

GlobalOccurrence GlobalOccurrences::occurrenceOf(const std::exception_ptr& error, Instant now) {
  if (!error) return fresh(now);
  try {
    std::rethrow_exception(error);
  } catch (const AppError& appError) {
    if (const GlobalOccurrence* known = m_appErrors.find(appError)) return *known;
    const GlobalOccurrence occurrence = fresh(now);
    m_appErrors.remember(appError, occurrence);
    return occurrence;
  } catch (const std::exception&) {
    // exception_ptr equality compares the thrown objects themselves, and holding the pointer
    // keeps the address from being reused by a later exception.
    const auto found = std::find_if(m_exceptions.begin(), m_exceptions.end(),
                                    [&](const ExceptionSlot& slot) { return slot.object == error; });
    if (found != m_exceptions.end()) return found->occurrence;
    const GlobalOccurrence occurrence = fresh(now);
    m_exceptions.push_back({error, occurrence});
    if (m_exceptions.size() > kRetainedExceptions) m_exceptions.pop_front();
    return occurrence;
  } catch (...) {
    return fresh(now);
  }
}

}  // namespace qv
