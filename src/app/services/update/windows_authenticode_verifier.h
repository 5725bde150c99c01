// Checks the Authenticode signature of a downloaded Windows installer with the system's
// PowerShell: the signer's certificate must be valid and have the thumbprint the manifest names.
#pragma once

#include "core/task.h"
#include "services/files/process_runner.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

struct WindowsAuthenticodePolicy {
  // The signature statuses PowerShell reports that the client accepts: only "Valid".
  static bool accepts(const QString& status);
};

class WindowsAuthenticodeVerifier {
 public:
  // Reads one environment variable; empty when unset.
  using EnvironmentReader = std::function<QString(const QString& name)>;

  static constexpr std::chrono::seconds kTimeLimit{45};

  explicit WindowsAuthenticodeVerifier(std::shared_ptr<ProcessRunner> processes = nullptr,
                                       EnvironmentReader environment = nullptr);

  // True when `file` carries a valid signature whose certificate thumbprint is `identity` (its
  // hexadecimal digits, any separators dropped). Anything else, a program that does not start or
  // does not end within kTimeLimit included, is false.
  Task<bool> verify(QString file, QString identity) const;

  // The identity's hexadecimal digits in upper case, when there are exactly 40 of them.
  static std::optional<QString> expectedThumbprint(const QString& identity);
  // The script PowerShell runs; it reads the file's path from QUORVANTA_UPDATE_ARTIFACT, so no
  // path ever becomes part of the code.
  static QString script();
  // The script as PowerShell's -EncodedCommand takes it: UTF-16LE, then base64.
  static QString encodedScript();
  // PowerShell's place under an absolute %SystemRoot% ("C:\Windows"); none for any other value,
  // so a program of that name elsewhere on the search path is never the one started.
  static std::optional<QString> powerShellPath(const QString& systemRoot);

 private:
  std::shared_ptr<ProcessRunner> m_processes;
  EnvironmentReader m_environment;
};

}  // namespace qv
