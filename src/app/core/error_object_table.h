// Remembers a value per error object (by identity) without keeping the error alive: an entry is
// forgotten once every copy of its error is gone.
#pragma once

#include "core/app_error.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace qv {

template <typename Value>
class ErrorObjectTable {
 public:
  const Value* find(const AppError& error) const {
    const auto found = m_slots.find(error.objectId());
    if (found == m_slots.end() || found->second.lifetime.expired()) return nullptr;
    return &found->second.value;
  }

  void remember(const AppError& error, Value value) {
    std::erase_if(m_slots, [](const auto& slot) { return slot.second.lifetime.expired(); });
    m_slots.insert_or_assign(error.objectId(), Slot{error.lifetime(), std::move(value)});
  }

 private:
  struct Slot {
    std::weak_ptr<const void> lifetime;
    Value value;
  };
  std::unordered_map<std::uint64_t, Slot> m_slots;
};

}  // namespace qv
