// Which of the user's tag writes a tag list read may have missed.
#include "state/keywords/own_tag_writes.h"

#include <algorithm>

namespace qv {

OwnTagWrites::Ticket OwnTagWrites::readStarted() {
  m_latestRead = ++m_now;
  m_readOpen = true;
  return m_latestRead;
}

void OwnTagWrites::readEnded(Ticket read) {
  if (read != m_latestRead) return;
  m_readOpen = false;
  // Every read from now on begins after these answers.
  m_writes.removeIf([](const Write& write) { return write.answered.has_value(); });
}

std::optional<QList<UserTagBo>> OwnTagWrites::readAnswered(Ticket read, QList<UserTagBo> list) {
  if (read != m_latestRead) return std::nullopt;
  bool unordered = false;
  for (const Write& write : std::as_const(m_writes)) {
    if (!write.answered) {
      // Its answer comes later and is applied over whatever is shown then.
      unordered = true;
    } else if (*write.answered > read) {
      if (write.patch) list = write.patch(list);
      unordered = true;
    }
  }
  // A read that began after every answer, with nothing running, is the server's list as it is:
  // it pays what an earlier one owed.
  m_rereadOwed = unordered;
  readEnded(read);
  return list;
}

OwnTagWrites::Ticket OwnTagWrites::writeStarted() {
  const Ticket started = ++m_now;
  m_writes.append({.started = started});
  return started;
}

void OwnTagWrites::writeAnswered(Ticket write, Patch patch) {
  const auto at = std::find_if(m_writes.begin(), m_writes.end(), [write](const Write& kept) { return kept.started == write; });
  if (at == m_writes.end()) return;
  // Only a read still open may have been read before this write landed.
  if (!patch || !m_readOpen) {
    m_writes.erase(at);
    return;
  }
  at->answered = ++m_now;
  at->patch = std::move(patch);
}

bool OwnTagWrites::takeReread() {
  const bool running = std::any_of(m_writes.cbegin(), m_writes.cend(), [](const Write& write) { return !write.answered; });
  if (!m_rereadOwed || running) return false;
  m_rereadOwed = false;
  return true;
}

}  // namespace qv
