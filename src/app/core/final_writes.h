// Writes a state holder starts while it closes (a last save of what the user typed), which the
// program's quit waits for, within its bound, before the services go. One per process.
#pragma once

#include "core/task.h"

#include <cstddef>
#include <functional>

namespace qv {

class FinalWrites {
 public:
  // Runs `write` detached (an escaped exception goes to the detach handler) and counts it until
  // it ends.
  void track(Task<void> write);
  std::size_t pending() const { return m_pending; }
  bool idle() const { return m_pending == 0; }
  // Called each time the last pending write ends (the quit's wait ends on it); empty for none.
  void setOnIdle(std::function<void()> onIdle) { m_onIdle = std::move(onIdle); }

 private:
  static Task<void> counted(FinalWrites* self, Task<void> write);

  std::size_t m_pending = 0;
  std::function<void()> m_onIdle;
};

FinalWrites& finalWrites();

}  // namespace qv
