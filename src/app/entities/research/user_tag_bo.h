// One of the user's keyword tags.
#pragma once

#include <QString>

namespace qv {

struct UserTagBo {
  QString uuid{};
  QString name{};
  QString color{};  // the colour token chosen in the tag dialogs
  int keywordCount = 0;

  bool operator==(const UserTagBo&) const = default;
};

}  // namespace qv
