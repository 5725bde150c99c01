// One folder row of the portfolio tree.
#pragma once

#include <QString>

namespace qv {

struct QvFolderModel {
  QString id;  // the folder's uuid
  QString name;
  int count = 0;  // entries in the folder, shown as is

  bool operator==(const QvFolderModel&) const = default;
};

}  // namespace qv
