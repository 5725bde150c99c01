// Where the key-value preference store keeps its file.
#pragma once

#include <QString>

namespace qv {

class PreferencesPlugin {
 public:
  static constexpr const char* kChannel = "quorvanta/preferences";
  virtual ~PreferencesPlugin() = default;
  // Absolute path of the preference file; its folder may not exist yet.
  virtual QString storageFilePath() const = 0;
};

}  // namespace qv
