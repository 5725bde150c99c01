// One page of a paged list as the backend numbers it, shared by every paged read of the client.
#pragma once

#include <QList>

#include <cstdint>
#include <optional>

namespace qv {

template <typename T>
struct PageBo {
  int count = 0;     // rows of the whole list
  int page = 1;      // 1-based
  int pageSize = 0;  // as the server used it
  QList<T> items{};

  // There is a page after this one exactly when page × pageSize < count.
  bool hasNextPage() const {
    return static_cast<std::int64_t>(page) * static_cast<std::int64_t>(pageSize) < static_cast<std::int64_t>(count);
  }
  std::optional<int> nextPage() const { return hasNextPage() ? std::optional<int>(page + 1) : std::nullopt; }

  bool operator==(const PageBo&) const = default;
};

}  // namespace qv
