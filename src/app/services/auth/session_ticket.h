// Names one session operation: the session generation it started under and the attempt that
// started it. A result whose ticket is no longer current belongs to work the user has moved on from
// and must change nothing.
#pragma once

#include "core/generation.h"

#include <cstdint>

namespace qv {

struct SessionTicket {
  Generation::Ticket generation = 0;
  // 0: work the service starts on its own (restore, renewal), bound to the generation alone.
  std::uint64_t attempt = 0;

  bool operator==(const SessionTicket&) const = default;
};

// Hands out tickets and decides which one is current. An attempt stays current until the next one
// begins or a session change it did not make itself; its own sign-in or sign-out does not make it
// stale.
class SessionTickets {
 public:
  Generation::Ticket generation() const { return m_generation.current(); }

  // A new attempt: every attempt handed out before stops being current.
  SessionTicket beginAttempt() {
    m_latest = {m_generation.current(), m_latest.attempt + 1};
    return m_latest;
  }

  // Bound to the present generation only.
  SessionTicket unbound() const { return {m_generation.current(), 0}; }

  bool isCurrent(SessionTicket ticket) const {
    if (ticket.attempt == 0) return m_generation.isCurrent(ticket.generation);
    return ticket.attempt == m_latest.attempt && m_generation.isCurrent(m_latest.generation);
  }

  // Starts a new session generation for `ticket`'s operation and gives the ticket it goes on under.
  SessionTicket changeSession(SessionTicket ticket) {
    const Generation::Ticket next = m_generation.next();
    if (ticket.attempt != 0 && ticket.attempt == m_latest.attempt) m_latest.generation = next;
    return {next, ticket.attempt};
  }

 private:
  Generation m_generation;
  SessionTicket m_latest;
};

}  // namespace qv
