// Counting a closing holder's last writes.
#include "core/final_writes.h"

#include <utility>

namespace qv {

Task<void> FinalWrites::counted(FinalWrites* self, Task<void> write) {
  struct Done {
    FinalWrites* writes;
    ~Done() {
      if (--writes->m_pending == 0 && writes->m_onIdle) writes->m_onIdle();
    }
  } done{self};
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
