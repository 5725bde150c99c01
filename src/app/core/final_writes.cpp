// Counting a closing holder's last writes.
#include "core/final_writes.h"

#include <utility>

namespace qv {

FinalWrites::Mark::~Mark() {
  if (m_writes) m_writes->ended();
}

FinalWrites::Mark FinalWrites::mark() {
  ++m_pending;
  return Mark(this);
}

void FinalWrites::ended() {
  // The count is already zero here, so idle() is true inside the callback.
  if (--m_pending == 0 && m_onIdle) m_onIdle();
}

Task<void> FinalWrites::counted(FinalWrites* self, Task<void> write) {
  // Takes over the count track() added, without adding another; its destructor lowers it even when
  // the write throws.
  const Mark running(self);
  co_await std::move(write);
}

void FinalWrites::track(Task<void> write) {
  ++m_pending;
  detach(counted(this, std::move(write)));
}

FinalWrites& finalWrites() {
  static FinalWrites writes;
  return writes;
}

}  // namespace qv
