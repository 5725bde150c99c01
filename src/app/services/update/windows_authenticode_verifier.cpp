// Running PowerShell's signature command on a downloaded installer and reading its one line of
// "<status>|<thumbprint>".
#include "services/update/windows_authenticode_verifier.h"

#include "services/files/qprocess_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace qv {
namespace {

// Decides whether an installer carries a valid Authenticode signature made with the expected
// certificate. verify() derives the thumbprint from the identity and the PowerShell path from
// SystemRoot, runs this fixed script and compares the line it prints. The file's path travels in
// an environment variable and is used with -LiteralPath, so quotes or wildcards in it are not
// interpreted. A file without a signer certificate makes the script exit with 2, which counts as a
// refusal.
const char16_t kScript[] =
    uR"ps($ErrorActionPreference='Stop';$env:PSModulePath=$PSHOME+'\Modules';Import-Module ($PSHOME+'\Modules\Microsoft.PowerShell.Security\Microsoft.PowerShell.Security.psd1') -ErrorAction Stop;$s=Get-AuthenticodeSignature -LiteralPath $env:QUORVANTA_UPDATE_ARTIFACT;if($null -eq $s.SignerCertificate){exit 2};$h=($s.SignerCertificate.Thumbprint -replace '[^A-Fa-f0-9]','').ToUpperInvariant();[Console]::WriteLine($s.Status.ToString() + '|' + $h))ps";

// Built outside the coroutine: GCC 12 cannot compile braced lists inside one.
ProcessRequest powerShellRequest(const QString& program, const QString& file) {
  // -EncodedCommand avoids quoting the script on a command line. The path is made absolute so that
  // it does not depend on the child's working directory.
  return ProcessRequest{
      .program = program,
      .arguments = {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-EncodedCommand"),
                    WindowsAuthenticodeVerifier::encodedScript()},
      .environment = {{QStringLiteral("QUORVANTA_UPDATE_ARTIFACT"),
                       QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())}},
      .captureOutput = true,
      .timeLimit = WindowsAuthenticodeVerifier::kTimeLimit,
  };
}

// PowerShell's answer: exit code 0 and exactly "<status>|<thumbprint>" once trimmed.
bool acceptsOutcome(const ProcessOutcome& outcome, const QString& thumbprint) {
  // A run that reports no exit code is treated as -1 and refused, like any other non-zero code.
  if (outcome.exitCode.value_or(-1) != 0) return false;
  const QStringList parts = outcome.standardOutput.trimmed().split(QLatin1Char('|'));
  // The part count is tested before indexing. Both thumbprints are upper-case hexadecimal without
  // separators, so a plain comparison is enough.
  return parts.size() == 2 && parts[1] == thumbprint && WindowsAuthenticodePolicy::accepts(parts[0]);
}

}  // namespace

bool WindowsAuthenticodePolicy::accepts(const QString& status) { return status == QLatin1String("Valid"); }

// A null runner or an empty reader is replaced by the real one, so the members can be called
// without a test.
WindowsAuthenticodeVerifier::WindowsAuthenticodeVerifier(std::shared_ptr<ProcessRunner> processes,
                                                         EnvironmentReader environment)
    : m_processes(processes ? std::move(processes) : std::make_shared<QProcessRunner>()),
      m_environment(environment ? std::move(environment) : [](const QString& name) { return qEnvironmentVariable(name.toUtf8().constData()); }) {}

Task<bool> WindowsAuthenticodeVerifier::verify(QString file, QString identity) const {
  const std::optional<QString> thumbprint = expectedThumbprint(identity);
  const std::optional<QString> program = powerShellPath(m_environment(QStringLiteral("SystemRoot")));
  // Without a usable thumbprint or program path the answer is no, and no process is started.
  if (!thumbprint || !program) co_return false;
  std::shared_ptr<ProcessRunner> processes = m_processes;
  try {
    const ProcessOutcome outcome = co_await processes->run(powerShellRequest(*program, file));
    co_return acceptsOutcome(outcome, *thumbprint);
  } catch (...) {
    // A PowerShell that fails to run looks the same to the caller as a bad signature: the
    // installer is refused.
    co_return false;
  }
}

std::optional<QString> WindowsAuthenticodeVerifier::expectedThumbprint(const QString& identity) {
  static const QRegularExpression notHex(QStringLiteral("[^0-9A-Fa-f]"));
  QString digits = identity;
  digits.remove(notHex);
  // A SHA-1 thumbprint has 40 hexadecimal digits. Blanks and colons between them are dropped, but
  // 39 digits or a 64-digit SHA-256 value are refused.
  if (digits.size() != 40) return std::nullopt;
  return digits.toUpper();
}

QString WindowsAuthenticodeVerifier::script() { return QString::fromUtf16(kScript); }

QString WindowsAuthenticodeVerifier::encodedScript() {
  const QString text = script();
  QByteArray utf16le;
  utf16le.reserve(text.size() * 2);
  for (const QChar c : text) {
    // PowerShell expects UTF-16 with the low byte first, so "A" (U+0041) becomes the bytes 41 00
    // on any host.
    utf16le.append(static_cast<char>(c.unicode() & 0xFF));
    utf16le.append(static_cast<char>(c.unicode() >> 8));
  }
  return QString::fromLatin1(utf16le.toBase64());
}

std::optional<QString> WindowsAuthenticodeVerifier::powerShellPath(const QString& systemRoot) {
  static const QRegularExpression absoluteDrivePath(QStringLiteral("^[A-Za-z]:\\\\"));
  // Only a path starting with a drive and a backslash is accepted; an empty or relative value
  // would leave the choice of program to the current folder. "C:\Windows\" loses its last
  // backslash before the rest is appended.
  if (!absoluteDrivePath.match(systemRoot).hasMatch()) return std::nullopt;
  QString root = systemRoot;
  while (root.endsWith(QLatin1Char('\\'))) root.chop(1);
  return root + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

}  // namespace qv
