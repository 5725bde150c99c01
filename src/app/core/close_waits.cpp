// Holding and releasing the answers a close of the window waits for.
#include "core/close_waits.h"

namespace qv {

CloseWaits::Hold& CloseWaits::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    // Ends the wait held so far before taking over the other one, so the listener may run in the
    // middle of the assignment.
    release();
    m_owner = other.m_owner;
    m_id = other.m_id;
    other.m_owner = nullptr;
  }
  return *this;
}

void CloseWaits::Hold::release() {
  // Cleared before the owner is told, so a release made from the listener, or a later one by the
  // destructor, does nothing.
  CloseWaits* owner = m_owner;
  m_owner = nullptr;
  if (owner) owner->release(m_id);
}

CloseWaits::Hold CloseWaits::hold(Reason reason) {
  const std::uint64_t id = m_nextId++;
  m_held.emplace(id, std::move(reason));
  changed();
  return Hold(this, id);
}

CloseWaits::Reason CloseWaits::reason() const { return m_held.empty() ? Reason{} : m_held.begin()->second; }

void CloseWaits::release(std::uint64_t id) {
  // An unknown id changes nothing and leaves the listener uncalled.
  if (m_held.erase(id) != 0) changed();
}

void CloseWaits::setOnChange(const void* owner, std::function<void()> onChange) {
  m_listener = owner;
  m_onChange = std::move(onChange);
}

void CloseWaits::clearOnChange(const void* owner) {
  // A former owner cannot remove the listener that has since replaced its own.
  if (m_listener != owner) return;
  m_listener = nullptr;
  m_onChange = {};
}

void CloseWaits::changed() const {
  // A copy: the callback may replace itself.
  if (const std::function<void()> onChange = m_onChange) onChange();
}

CloseWaits& closeWaits() {
  static CloseWaits waits;
  return waits;
}

}  // namespace qv
