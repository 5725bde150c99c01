// Which keyword state changes bring an outcome message to the user: each outcome once, the data
// update's too, never one the migration dialog or the error report already says.
#include "state/keywords/keywords_state.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv {
namespace {

// Each row is a pair of states around one change, passed to keywordsOutcomeMessage as before and
// now; an empty shown means the change must bring no message.
struct KeywordsOutcomeCase {
  const char* name;
  KeywordsState before;
  KeywordsState now;
  std::optional<QString> shown;
};

// Sets only the message and the two statuses. Error, migration status and selection keep their
// defaults, so a case that depends on one of them changes it on the returned state.
KeywordsState keywordsOutcomeState(std::optional<QString> message, KeywordOperationStatus operation = KeywordOperationStatus::idle,
                                   DashboardUpdateStatus update = DashboardUpdateStatus::idle) {
  KeywordsState state;
  state.operationMessage = std::move(message);
  state.operationStatus = operation;
  state.updateStatus = update;
  return state;
}

TEST(KeywordsOutcomeMessage, eachOutcomeIsShownOnceAndOnlyOnce) {
  using O = KeywordOperationStatus;
  using U = DashboardUpdateStatus;
  const AppError refused(AppErrorCode::serviceUnavailable, "Servicio no disponible.", true);
  // Message and error carry the same text, and the case expects nothing shown. "nothing selected"
  // also ends in U::error but has no error set, so its message is expected.
  KeywordsState failed = keywordsOutcomeState("Servicio no disponible.", O::idle, U::error);
  failed.error = refused;
  KeywordsState migrated = keywordsOutcomeState("12 keywords copiadas");
  migrated.migrationStatus = KeywordMigrationStatus::loaded;
  KeywordsState migrating = keywordsOutcomeState(std::nullopt);
  migrating.migrationStatus = KeywordMigrationStatus::loading;
  KeywordsState selected = keywordsOutcomeState("Actualización en cola.", O::idle, U::loaded);
  // Differs from that case's before state only in the selection, so a message already on the state
  // must not be shown again.
  selected.selectedIds = {"k1"};

  // Comparing texts alone would not pass these rows: "Nota guardada" stands on both sides of two
  // of them, expected when the operation goes from loading to loaded but not from loading to
  // error. Nor would statuses alone: "update completed" stays at U::loaded and only its text is
  // new.
  const KeywordsOutcomeCase cases[] = {
      {"update queued", keywordsOutcomeState(std::nullopt, O::idle, U::loading),
       keywordsOutcomeState("Actualización en cola.", O::idle, U::loaded), "Actualización en cola."},
      {"update completed", keywordsOutcomeState(std::nullopt, O::idle, U::loaded),
       keywordsOutcomeState("Actualización completada.", O::idle, U::loaded), "Actualización completada."},
      {"nothing selected", keywordsOutcomeState(std::nullopt), keywordsOutcomeState("Selecciona al menos una keyword.", O::idle, U::error),
       "Selecciona al menos una keyword."},
      {"refused after an earlier edit", keywordsOutcomeState("Nota guardada", O::loaded),
       keywordsOutcomeState("Selecciona al menos una keyword.", O::loaded, U::error), "Selecciona al menos una keyword."},
      {"a running poll", keywordsOutcomeState("Actualización en cola.", O::idle, U::loaded),
       keywordsOutcomeState(std::nullopt, O::idle, U::loaded), std::nullopt},
      {"an unrelated change", keywordsOutcomeState("Actualización en cola.", O::idle, U::loaded), selected, std::nullopt},
      {"the same note saved again", keywordsOutcomeState("Nota guardada", O::loading),
       keywordsOutcomeState("Nota guardada", O::loaded), "Nota guardada"},
      {"a failure the error reports", keywordsOutcomeState(std::nullopt, O::idle, U::loading), failed, std::nullopt},
      {"a failed bulk edit keeps an old message", keywordsOutcomeState("Nota guardada", O::loading),
       keywordsOutcomeState("Nota guardada", O::error), std::nullopt},
      {"the migration dialog says it", migrating, migrated, std::nullopt},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed name tells which row
  // failed.
  for (const KeywordsOutcomeCase& c : cases) EXPECT_EQ(keywordsOutcomeMessage(c.before, c.now), c.shown) << c.name;
}

}  // namespace
}  // namespace qv
