// A file the user picked to read: its whole content.
#pragma once

#include <QByteArray>

namespace qv {

struct PickedFileBo {
  QByteArray bytes;
  bool operator==(const PickedFileBo&) const = default;
};

}  // namespace qv
