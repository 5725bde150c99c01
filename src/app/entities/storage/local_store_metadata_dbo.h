// Row of the local store's metadata table: one row per key, today only the schema version.
#pragma once

#include <QString>

#include <cstdint>

namespace qv {

struct LocalStoreMetadataDbo {
  std::int64_t id = 0;  // 0 until the store has assigned one
  QString key;
  std::int64_t schemaVersion = 0;

  bool operator==(const LocalStoreMetadataDbo&) const = default;
};

}  // namespace qv
