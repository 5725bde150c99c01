// Writes the program's quit waits for, within its bound, before the services go: those a state
// holder starts while it closes (a last save of what the user typed), and the preference writes
// still queued on the preference store (a first-run guide step stored just before the close).
// One per process.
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

  // Counts a write that runs elsewhere from now until the returned mark goes. Move-only.
  class Mark {
   public:
    Mark() = default;
    Mark(Mark&& other) noexcept : m_writes(other.m_writes) { other.m_writes = nullptr; }
    Mark& operator=(Mark&&) = delete;
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;
    ~Mark();

   private:
    friend class FinalWrites;
    explicit Mark(FinalWrites* writes) : m_writes(writes) {}
    FinalWrites* m_writes = nullptr;
  };
  [[nodiscard]] Mark mark();

  std::size_t pending() const { return m_pending; }
  bool idle() const { return m_pending == 0; }
  // Called each time the last pending write ends (the quit's wait ends on it); empty for none.
  void setOnIdle(std::function<void()> onIdle) { m_onIdle = std::move(onIdle); }

 private:
  static Task<void> counted(FinalWrites* self, Task<void> write);
  void ended();

  std::size_t m_pending = 0;
  std::function<void()> m_onIdle;
};

FinalWrites& finalWrites();

}  // namespace qv
