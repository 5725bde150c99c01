// A scripted data-portability service for the holder and the dialog: one answer per operation,
// every call recorded with its arguments, and one gate that holds every call until released.
// Builders of the business objects the answers carry.
#pragma once

#include "services/data/data_portability_service.h"

#include "support/call_gate.h"

#include <QStringList>

#include <memory>

namespace qv::test {

inline CsvPreviewRowBo csvRow(int rowNumber, const QString& keyword, std::optional<QString> storefront = {},
                              QStringList errors = {}, bool duplicate = false) {
  // The braces are evaluated in member order, so valid reads errors before the last line moves
  // them away.
  return {.rowNumber = rowNumber,
          .keyword = keyword,
          .storefront = std::move(storefront),
          .valid = errors.isEmpty(),
          .duplicate = duplicate,
          .errors = std::move(errors)};
}

// Derives the counts from the rows, so a test only describes rows. The token and the content are
// independent of them.
inline PickedCsvPreviewBo pickedCsv(QList<CsvPreviewRowBo> rows = {csvRow(2, QStringLiteral("fitness"),
                                                                          QStringLiteral("es"))},
                                    const QString& token = QStringLiteral("pt-1")) {
  int valid = 0;
  int duplicate = 0;
  for (const CsvPreviewRowBo& row : rows) {
    if (row.valid) ++valid;
    // A duplicate counts only when the row is valid. Three rows, one with errors and one a valid
    // duplicate, give total 3, valid 2, duplicate 1 and rejected 1.
    if (row.valid && row.duplicate) ++duplicate;
  }
  const int total = static_cast<int>(rows.size());
  return {.preview = {.previewToken = token,
                      .rows = rows,
                      .total = total,
                      .valid = valid,
                      .duplicate = duplicate,
                      .rejected = total - valid,
                      .multiStore = false},
          .contentBase64 = QStringLiteral("a2V5d29yZA==")};
}

// The totals are written out rather than summed from the sections, so whoever edits a section here
// has to adjust them by hand.
inline BackupRestorePreviewBo backupPreviewOf(const QString& strategy = QStringLiteral("merge")) {
  return {.strategy = strategy,
          .previewToken = QStringLiteral("bt-1"),
          .sections = {{.section = QStringLiteral("keywords"), .creates = 6, .updates = 2, .deletes = 1},
                       {.section = QStringLiteral("folders"), .creates = 1, .updates = 0, .deletes = 0}},
          .totalIncoming = 10,
          .totalConflicts = 2,
          .contentBase64 = QStringLiteral("e30=")};
}

inline SavedPortableFileBo savedAs(const QString& name, const QString& folder = QStringLiteral("/tmp")) {
  return {.fileName = name, .folderUri = QUrl::fromLocalFile(folder)};
}

class ScriptedDataPortabilityService final : public DataPortabilityService {
 public:
  static std::shared_ptr<ScriptedDataPortabilityService> create() {
    return std::make_shared<ScriptedDataPortabilityService>();
  }

  Task<Result<std::optional<PickedCsvPreviewBo>>> pickAndPreviewCsv(std::optional<QString> destinationContextUuid,
                                                                    bool includeNotes, bool includeTags) override {
    // Without a destination, with notes and without tags this records "pickCsv - 1 0". The
    // three-argument arg() fills the places in one pass, so a "%2" inside an id is not replaced
    // again.
    calls << QStringLiteral("pickCsv %1 %2 %3")
                 .arg(destinationContextUuid.value_or(QStringLiteral("-")), flag(includeNotes), flag(includeTags));
    // Copied before the gate: changing pickCsvAnswer while the call is held affects later calls
    // only. The other gated operations keep the same order.
    const auto answer = pickCsvAnswer;
    co_await gate.pass();
    co_return answer;
  }
  Task<Result<CsvImportResultBo>> importCsv(PickedCsvPreviewBo picked) override {
    calls << QStringLiteral("importCsv ") + picked.preview.previewToken;
    const auto answer = importAnswer;
    co_await gate.pass();
    co_return answer;
  }
  Task<Result<std::optional<BackupRestorePreviewBo>>> pickAndPreviewBackup(QString strategy) override {
    calls << QStringLiteral("pickBackup ") + strategy;
    const auto answer = pickBackupAnswer;
    co_await gate.pass();
    co_return answer;
  }
  Task<Result<BackupRestoreResultBo>> restoreBackup(BackupRestorePreviewBo preview) override {
    calls << QStringLiteral("restore ") + preview.previewToken;
    const auto answer = restoreAnswer;
    co_await gate.pass();
    co_return answer;
  }
  Task<Result<std::optional<SavedPortableFileBo>>> createBackup() override {
    calls << QStringLiteral("backup");
    const auto answer = saveAnswer;
    co_await gate.pass();
    co_return answer;
  }
  Task<Result<std::optional<SavedPortableFileBo>>> exportKeywords(std::optional<QString> appUuid,
                                                                  std::optional<QString> contextUuid,
                                                                  QStringList keywordUuids, QString scope) override {
    // Missing ids appear as "-" and the keywords are joined by commas, as in "export all app=-
    // context=c1 keywords=k1,k2". An empty list leaves nothing after the last equals sign.
    calls << QStringLiteral("export %1 app=%2 context=%3 keywords=%4")
                 .arg(scope, appUuid.value_or(QStringLiteral("-")), contextUuid.value_or(QStringLiteral("-")),
                      keywordUuids.join(QLatin1Char(',')));
    const auto answer = saveAnswer;
    co_await gate.pass();
    co_return answer;
  }
  Task<Result<std::optional<SavedPortableFileBo>>> saveSafetyBackup(PortableFileBo file) override {
    calls << QStringLiteral("saveSafety ") + file.fileName;
    const auto answer = saveAnswer;
    co_await gate.pass();
    co_return answer;
  }

  // Neither recorded nor gated, so reading it leaves the list of calls as it was.
  std::optional<SavedPortableFileBo> safetyBackupKeptAtClose() override { return keptAtClose; }
  // Recorded but not gated: it completes even while the gate holds other operations.
  Task<void> forgetSafetyBackupKeptAtClose() override {
    calls << QStringLiteral("forgetKeptAtClose");
    keptAtClose.reset();
    co_return;
  }

  // In order of arrival. An entry is added before the gate, so a held call is already listed.
  QStringList calls;
  std::optional<SavedPortableFileBo> keptAtClose;
  Result<std::optional<PickedCsvPreviewBo>> pickCsvAnswer = Success{std::optional<PickedCsvPreviewBo>(pickedCsv())};
  Result<CsvImportResultBo> importAnswer = Success{CsvImportResultBo{.added = 1}};
  Result<std::optional<BackupRestorePreviewBo>> pickBackupAnswer =
      Success{std::optional<BackupRestorePreviewBo>(backupPreviewOf())};
  Result<BackupRestoreResultBo> restoreAnswer = Success{BackupRestoreResultBo{.restored = 12, .skipped = 3}};
  // Backups, exports and safety backups.
  Result<std::optional<SavedPortableFileBo>> saveAnswer =
      Success{std::optional<SavedPortableFileBo>(savedAs(QStringLiteral("keywords.csv")))};
  CallGate gate;

 private:
  static QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
};

}  // namespace qv::test
