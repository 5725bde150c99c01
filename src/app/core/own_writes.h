// A holder's own writes set against its reads of what they change, so that a value read on the
// server before a write landed never undoes that write on screen.
//
// A write still running stands over every value read meanwhile through its `running` patch (none:
// it shows nothing before its answer). A read begun after a write's answer holds the write. A
// read whose time on the server is not known against a write's — it began before the write was
// answered, and answered while the write ran or after its answer — may hold it or not: the
// write's effect is applied over its value (an answer that comes later is applied over the screen
// anyway), and one more read is owed once no write runs and no read is open. That read begins
// after every answer and so shows the server as it is, another writer's change included; while a
// read is open, its own answer settles what is owed. Only the latest read begun is applied at
// all: an older one's answer never replaces a newer value. A write that failed changes nothing; a
// write whose answer never came may have landed, and owes a read like an unknown order does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

template <typename Value>
class OwnWrites {
 public:
  using Ticket = std::uint64_t;
  // What a write did, or is doing, to a value, whichever value it is given; applied again to a
  // value that holds it already, it changes nothing.
  using Patch = std::function<Value(const Value&)>;

  Ticket readStarted() {
    m_latestRead = ++m_now;
    m_readOpen = true;
    return m_latestRead;
  }
  // The read's answer is shown no more (it failed, or its holder dropped it).
  void readEnded(Ticket read) {
    if (read != m_latestRead) return;
    m_readOpen = false;
    // Every read from now on begins after these answers.
    std::erase_if(m_writes, [](const Write& write) { return write.answered.has_value(); });
  }
  // The holder forgot what it was reading: no read begun so far is open.
  void readsDropped() { readEnded(m_latestRead); }
  // The value to show for the read's answer: `value` with the writes it may not hold applied;
  // none when a newer read has begun since.
  std::optional<Value> readAnswered(Ticket read, Value value) {
    if (read != m_latestRead) return std::nullopt;
    bool unordered = false;
    for (const Write& write : m_writes) {
      if (!write.answered) {
        if (write.running) value = write.running(value);
        unordered = true;
      } else if (*write.answered > read) {
        if (write.patch) value = write.patch(value);
        unordered = true;
      }
    }
    // A read that began after every answer, with nothing running, is the server's value as it
    // is: it pays what an earlier one owed.
    m_rereadOwed = unordered;
    readEnded(read);
    return value;
  }
  // A value the server gave outside the reads (a write's own answer) with what the writes still
  // running show over it.
  Value overRunning(Value value) const {
    for (const Write& write : m_writes)
      if (!write.answered && write.running) value = write.running(value);
    return value;
  }

  Ticket writeStarted(Patch running = {}) {
    const Ticket started = ++m_now;
    m_writes.push_back({.started = started, .running = std::move(running)});
    return started;
  }
  // The write's answer is on screen: `patch` what it did, none when it failed.
  void writeAnswered(Ticket write, Patch patch) { settle(write, std::move(patch), false); }
  // No answer came: the write may have landed or not.
  void writeUnsettled(Ticket write) { settle(write, {}, true); }

  // True once, when a read whose order with a write is not known has been shown (or a write's
  // outcome is not known), no write runs and no read is open: the caller reads again.
  bool takeReread() {
    const bool running = std::any_of(m_writes.cbegin(), m_writes.cend(),
                                     [](const Write& write) { return !write.answered; });
    if (!m_rereadOwed || running || m_readOpen) return false;
    m_rereadOwed = false;
    return true;
  }

 private:
  struct Write {
    Ticket started = 0;
    Patch running;
    std::optional<Ticket> answered;
    Patch patch;
  };

  void settle(Ticket write, Patch patch, bool unknown) {
    const auto at = std::find_if(m_writes.begin(), m_writes.end(),
                                 [write](const Write& kept) { return kept.started == write; });
    if (at == m_writes.end()) return;
    if (unknown) m_rereadOwed = true;
    // Only a read still open may have been read before this write landed.
    if ((!patch && !unknown) || !m_readOpen) {
      m_writes.erase(at);
      return;
    }
    at->answered = ++m_now;
    at->running = {};
    at->patch = std::move(patch);
  }

  Ticket m_now = 0;
  Ticket m_latestRead = 0;
  bool m_readOpen = false;
  bool m_rereadOwed = false;
  std::vector<Write> m_writes;  // running, or answered while a read that began before was open
};

}  // namespace qv
