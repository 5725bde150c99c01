// A scripted update service for the update holder and the update overlay: answers set per
// operation (a queue for checks), every call recorded, gates that hold calls until released, and
// download progress reported before the download's own gate.
#pragma once

#include "services/update/update_service.h"

#include "support/call_gate.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <memory>

namespace qv::test {

// The defaults fit the tests' numbers: build 240 is newer than the 200 that releaseCheck reports
// as current, and 12'582'912 bytes divide by 8 exactly, so a report of one eighth is 1'572'864.
inline UpdateManifestBo testManifest(bool mandatory = false, const QString& platform = QStringLiteral("windows")) {
  return UpdateManifestBo{.version = QStringLiteral("2.4.0"),
                          .build = 240,
                          .channel = UpdateChannelBo::beta,
                          .platform = platform,
                          .architecture = QStringLiteral("x64"),
                          .artifactUrl = QUrl(QStringLiteral("https://downloads.example.com/q-240.pkg")),
                          .sha256 = QString(64, QLatin1Char('a')),
                          .fileSize = 12'582'912,
                          .mandatory = mandatory,
                          .releaseNotes = QStringLiteral("Búsquedas más rápidas.\nNuevo panel de métricas.")};
}

inline UpdateCheckBo releaseCheck(UpdateManifestBo manifest) {
  return UpdateCheckBo{.currentBuild = 200, .betaEligible = true, .manifest = std::move(manifest)};
}
inline UpdateCheckBo noRelease() { return UpdateCheckBo{.currentBuild = 200}; }

// Each gated operation records its call, copies its scripted answer and only then waits at its
// gate. A test can therefore see a held call in `calls`, and answers changed while it is held
// apply to later calls only. Gates start open, so a test that holds none gets its answers without
// waiting.
class ScriptedUpdateService final : public UpdateService {
 public:
  static std::shared_ptr<ScriptedUpdateService> create() { return std::make_shared<ScriptedUpdateService>(); }

  // The next queued answer, else `checkAnswer`.
  Task<Result<UpdateCheckBo>> check(UpdateChannelBo channel) override {
    calls << QStringLiteral("check ") + wireName(channel);
    // Both the fallback and the queue are read before the gate, so overlapping checks take queued
    // answers in the order they arrived, not when they are released. With one answer queued, the
    // first check gets it and the second gets `checkAnswer`.
    Result<UpdateCheckBo> answer = checkAnswer;
    if (!checkAnswers.empty()) {
      answer = checkAnswers.front();
      checkAnswers.pop_front();
    }
    co_await checkGate.pass();
    co_return answer;
  }
  Task<Result<DownloadedUpdateBo>> download(UpdateManifestBo manifest, UpdateProgressCallback onProgress) override {
    calls << QStringLiteral("download ") + manifest.version;
    const QList<UpdateDownloadProgressBo> reports = progress;
    // Unless a test sets an answer, the download succeeds with the very manifest it was asked for;
    // resetting `downloadAnswer` brings that back after a scripted failure.
    const Result<DownloadedUpdateBo> answer =
        downloadAnswer ? *downloadAnswer : Result<DownloadedUpdateBo>(Success{DownloadedUpdateBo{manifest}});
    // These reports run inside the call before it can wait, so a test holding the gate already
    // sees the last one applied.
    for (const auto& report : reports) onProgress(report);
    co_await downloadGate.pass();
    // A late report, after the outcome was decided: it must not count once the step is over.
    if (reportAfterGate) onProgress(*reportAfterGate);
    co_return answer;
  }
  Task<Result<void>> openMacDownload(UpdateManifestBo manifest) override {
    calls << QStringLiteral("open ") + manifest.version;
    const Result<void> answer = openAnswer;
    co_await downloadGate.pass();
    co_return answer;
  }
  Task<Result<void>> install(DownloadedUpdateBo downloaded) override {
    calls << QStringLiteral("install ") + downloaded.manifest.version;
    const Result<void> answer = installAnswer;
    co_await downloadGate.pass();
    co_return answer;
  }
  Task<PostUpdateVerification> verifyPendingUpdate() override {
    calls << QStringLiteral("verifyPending");
    const PostUpdateVerification answer = pendingAnswer;
    co_await pendingGate.pass();
    co_return answer;
  }
  Task<Result<void>> openDownloadPage() override {
    calls << QStringLiteral("downloadPage");
    co_return Success{};
  }
  void exitApplication() override { calls << QStringLiteral("exit"); }

  // Matches whole entries: `check` alone does not count `check beta`.
  int count(const QString& call) const { return static_cast<int>(calls.count(call)); }

  QStringList calls;
  Result<UpdateCheckBo> checkAnswer = Success{noRelease()};
  std::deque<Result<UpdateCheckBo>> checkAnswers;
  QList<UpdateDownloadProgressBo> progress;
  std::optional<UpdateDownloadProgressBo> reportAfterGate;
  std::optional<Result<DownloadedUpdateBo>> downloadAnswer;
  Result<void> openAnswer = Success{};
  // Failure is the default, so a test that wants an installation to succeed must set this.
  Result<void> installAnswer =
      Failure{AppError(AppErrorCode::runtime, QStringLiteral("La instalación automática no está disponible."))};
  PostUpdateVerification pendingAnswer = PostUpdateVerification::none;
  CallGate checkGate;
  CallGate downloadGate;  // download, the macOS hand-over and install
  CallGate pendingGate;
};

}  // namespace qv::test
