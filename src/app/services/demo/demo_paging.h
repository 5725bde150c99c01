// One page of a generated demo list: a page before the first gives the first rows, a page past
// the end no rows; the count is always the whole list's.
#pragma once

#include "entities/catalog/page_bo.h"

#include <QList>

#include <algorithm>
#include <cstdint>

namespace qv {

template <typename T>
PageBo<T> demoPage(const QList<T>& all, int page, int pageSize) {
  const std::int64_t count = all.size();
  const std::int64_t start =
      std::clamp<std::int64_t>((static_cast<std::int64_t>(page) - 1) * pageSize, 0, count);
  const std::int64_t end = std::clamp<std::int64_t>(start + pageSize, start, count);
  return PageBo<T>{.count = static_cast<int>(count), .page = page, .pageSize = pageSize,
                   .items = all.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start))};
}

}  // namespace qv
