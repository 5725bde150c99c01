// One option of a select; the select reports the chosen option's value.
#pragma once

#include <QString>

namespace qv {

template <typename T>
struct QvSelectOption {
  T value;
  QString label;
  bool enabled = true;

  bool operator==(const QvSelectOption&) const = default;
};

}  // namespace qv
