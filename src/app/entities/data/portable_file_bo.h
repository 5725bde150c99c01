// A file the backend produced for the user (an export or a backup) and the record of one written
// to disk.
#pragma once

#include <QString>
#include <QUrl>

namespace qv {

// The file as the backend sent it: its bytes are checked against `sha256` before anything is
// written.
struct PortableFileBo {
  QString fileName{};
  QString contentBase64{};
  QString sha256{};  // lower-case hexadecimal

  bool operator==(const PortableFileBo&) const = default;
};

struct SavedPortableFileBo {
  QString fileName{};  // the backend's name, even when the user chose another in the save dialog
  QUrl folderUri{};    // the folder that holds the written file

  bool operator==(const SavedPortableFileBo&) const = default;
};

}  // namespace qv
