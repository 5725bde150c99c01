// The keyword holder's note saves over the REST research service and a fake backend that keeps
// one keyword as the server does: a note change names the version it was typed over and one
// older than the server's is refused with a conflict. What the user typed over a version a reload
// replaced behind the editor, or kept on this machine over a note that changed since, never
// overwrites the other writer unless the editor showed the user that note; the user's own writes
// never make their next note a conflict.
#include "state/keywords/keywords_cubit.h"

#include "core/utc_time.h"
#include "services/storage/draft_store.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/memory_local_cache_service.h"

#include "keyword_row_server.h"
#include "keywords_builders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

const QString kNoteVersionsOwner = test::kKeywordRowOwner;
const QString kNoteVersionsKeywords = QStringLiteral("/api/v1/desktop/portfolio/keywords/");
const QString kNoteVersionsRow = kNoteVersionsKeywords + QStringLiteral("k1/");
const QString kNoteVersionsDraft = QStringLiteral("keyword-note/k1");
const QString kNoteFailed = QStringLiteral("No se pudo guardar; el borrador sigue visible.");
const QString kNoteChangedElsewhere =
    QStringLiteral("La nota cambió en otro lugar; tu texto sigue en «Editar nota».");

using NoteVersionsServer = test::KeywordRowServer;

class KeywordsNoteVersionsTest : public test::KeywordRowHolderTest {
 protected:
  KeywordsNoteVersionsTest() {
    backend.on("GET", kNoteVersionsKeywords, [this](const test::FakeRequest&) {
      return FakeAnswer::json(test::keywordPageJson(Json::array({server.row()}), 1, 1, 50));
    });
    backend.on("PATCH", kNoteVersionsRow, [this](const test::FakeRequest& request) {
      if (!unanswered) return server.change(request);
      // The network may send a change again on a connection cut: every sending is cut.
      const Unanswered how = unanswered->cut ? *unanswered : *std::exchange(unanswered, std::nullopt);
      if (how.storedOnArrival) server.change(request);
      else landing = request;
      return how.cut ? FakeAnswer::dropConnection() : FakeAnswer::json(server.row()).after(66s);
    });
    backend.on("GET", QStringLiteral("/api/v1/desktop/portfolio/tags/"), FakeAnswer::json(Json::array()));
  }
  void openHolder() { KeywordRowHolderTest::openHolder(drafts); }
  // The version each note change since the `from`th request named, in seconds after `origin`.
  QList<qint64> namedVersions(qsizetype from, Instant origin) const {
    QList<qint64> named;
    for (const test::FakeRequest& request : backend.requestsTo("PATCH", kNoteVersionsRow).mid(from)) {
      if (!request.json().contains("expected_updated_at")) continue;
      const Instant version = UtcDateTimeJsonConverter::fromJson(request.json()["expected_updated_at"]);
      named << std::chrono::duration_cast<std::chrono::seconds>(version - origin).count();
    }
    return named;
  }

  std::optional<QString> kept() { return test::await(drafts->take(kNoteVersionsOwner, kNoteVersionsDraft)); }
  // The holder reports the note saved, with nothing left to save again.
  void expectNoteSaved() {
    EXPECT_EQ(holder->state().operationStatus, KeywordOperationStatus::loaded);
    EXPECT_EQ(holder->state().operationMessage, "Nota guardada");
    EXPECT_FALSE(holder->state().error);
    EXPECT_FALSE(kept());
  }

  // The next note change gets no answer the client waits for: held past its 60 s limit, or cut.
  // Stored as it arrives, or only once the test lets it land.
  struct Unanswered {
    bool cut = false;
    bool storedOnArrival = true;
  };
  std::optional<Unanswered> unanswered;
  std::optional<test::FakeRequest> landing;
  void land() { server.change(*std::exchange(landing, std::nullopt)); }

  std::shared_ptr<DraftStore> drafts =
      std::make_shared<DraftStore>(std::make_shared<test::MemoryLocalCacheService>(clock), clock);
};

struct NoteVersionsCase {
  const char* name;
  std::function<void()> meanwhile;  // with the note editor open, before its "Guardar"
  bool reopened;                    // that "Guardar" is of an editor opened again on the row as it stands
  QList<qint64> named;              // by each note change, in seconds after the version first shown
  bool refused;
  bool favorite = false;  // on the server at the end
};

TEST_F(KeywordsNoteVersionsTest, aNoteIsSavedOverTheVersionItWasTypedOnCarriedOnlyByTheHoldersOwnWrites) {
  const QString typed = QStringLiteral("mía");
  std::optional<Task<void>> onItsWay;
  const NoteVersionsCase cases[] = {
      {"the assistant's note reloaded behind the editor",
       [this] {
         server.writtenElsewhere(QStringLiteral("del asistente"));
         test::await(holder->refresh());
         EXPECT_EQ(shown().note, "del asistente");
       },
       false, {0}, true},
      {"nothing changed meanwhile", [] {}, false, {0}, false},
      {"the user's favourite answered with the editor open",
       [this] {
         test::await(holder->toggleFavorite("k1"));
         EXPECT_TRUE(shown().isFavorite);
       },
       false, {1}, false},
      {"the user's favourite answered with another writer's note",
       [this] {
         server.writtenElsewhere(QStringLiteral("del asistente"));
         test::await(holder->toggleFavorite("k1"));
         EXPECT_TRUE(shown().isFavorite);
       },
       false, {0}, true, true},
      {"a note saved just before, still on its way",
       [&] { onItsWay = holder->saveNote("k1", QStringLiteral("uno"), holder->noteBase(shown())); },
       true, {0, 1}, false},
      {"a retry after a failed save",
       [&] {
         backend.once("PATCH", kNoteVersionsRow, FakeAnswer::empty(503));
         test::await(holder->saveNote("k1", typed, holder->noteBase(shown())));
         EXPECT_EQ(holder->state().operationMessage, kNoteFailed);
       },
       true, {0, 0}, false},
  };
  for (const NoteVersionsCase& c : cases) {
    SCOPED_TRACE(c.name);
    server = NoteVersionsServer();
    openHolder();
    const qsizetype requestsBefore = backend.requestsTo("PATCH", kNoteVersionsRow).size();
    const TrackedKeywordBo opened = shown();
    ASSERT_EQ(opened.updatedAt, test::kKeywordsNoon);
    const KeywordNoteBase openedOver = holder->noteBase(opened);
    c.meanwhile();
    test::await(holder->saveNote("k1", typed, c.reopened ? holder->noteBase(shown()) : openedOver));
    if (onItsWay) test::await(*std::exchange(onItsWay, std::nullopt));

    EXPECT_EQ(namedVersions(requestsBefore, opened.updatedAt), c.named);
    const KeywordsState& state = holder->state();
    if (c.refused) {
      EXPECT_EQ(server.note, "del asistente") << "the other writer's note stays";
      EXPECT_EQ(server.favorite, c.favorite);
      EXPECT_EQ(state.operationStatus, KeywordOperationStatus::error);
      EXPECT_EQ(state.operationMessage, kNoteChangedElsewhere);
      ASSERT_TRUE(state.error);
      EXPECT_EQ(state.error->code(), AppErrorCode::conflict);
      // The row shows what the server holds; the user's text waits in the kept copy, and the
      // editor shows it beside the other note.
      EXPECT_EQ(shown().note, "del asistente");
      EXPECT_EQ(shown().updatedAt, server.version);
      const KeywordNoteOpening again = test::await(holder->openNote(shown()));
      EXPECT_EQ(again.text, typed);
      ASSERT_TRUE(again.changed);
      EXPECT_EQ(again.changed->note, "del asistente");
      EXPECT_EQ(kept(), typed);
    } else {
      EXPECT_EQ(server.note, typed);
      EXPECT_EQ(state.operationStatus, KeywordOperationStatus::loaded);
      EXPECT_EQ(state.operationMessage, "Nota guardada");
      EXPECT_EQ(shown().note, typed);
      EXPECT_EQ(shown().updatedAt, server.version);
      EXPECT_FALSE(kept());
    }
    test::await(drafts->remove(kNoteVersionsOwner, kNoteVersionsDraft));
  }
}

// How a kept copy reaches the note editor, and where "Guardar" can send it.
struct KeptNoteCase {
  const char* name;
  // Leaves a copy of the typed text kept for k1, then what happens on the server until the
  // editor opens again on the row as a holder shows it then.
  std::function<void(const QString& typed)> road;
  std::optional<QString> changeShown;  // the note as it is now, shown beside the copy
};

TEST_F(KeywordsNoteVersionsTest, aKeptNoteGoesOverANewerNoteOnlyFromAnEditorThatShowedIt) {
  const QString other = QStringLiteral("del asistente");
  const KeptNoteCase cases[] = {
      {"kept over the version shown",
       [this](const QString& typed) {
         test::await(holder->keepUnsavedNote("k1", {.text = typed, .typedOver = holder->noteBase(shown())}));
       },
       std::nullopt},
      {"refused by the assistant's note, then reloaded",
       [this, other](const QString& typed) {
         const KeywordNoteBase opened = holder->noteBase(shown());
         server.writtenElsewhere(other);
         test::await(holder->saveNote("k1", typed, opened));
         ASSERT_EQ(holder->state().error->code(), AppErrorCode::conflict);
         test::await(holder->refresh());
         ASSERT_EQ(shown().note, other);
       },
       other},
      {"left open as the window closed, changed elsewhere before the next start",
       [this, other](const QString& typed) {
         const KeywordNoteOpening opening = test::await(holder->openNote(shown()));
         ASSERT_FALSE(opening.changed);
         test::await(holder->keepUnsavedNote("k1", {.text = typed, .typedOver = opening.keepOver}));
         closeHolder();
         server.writtenElsewhere(other);
         openHolder();
       },
       other},
      {"the note emptied elsewhere",
       [this](const QString& typed) {
         test::await(holder->keepUnsavedNote("k1", {.text = typed, .typedOver = holder->noteBase(shown())}));
         server.writtenElsewhere(QString());
         test::await(holder->refresh());
       },
       QString()},
      {"a newer version that left the note as it was typed over",
       [this](const QString& typed) {
         test::await(holder->keepUnsavedNote("k1", {.text = typed, .typedOver = holder->noteBase(shown())}));
         server.favorite = true;
         server.version += 1s;
         test::await(holder->refresh());
       },
       std::nullopt},
      {"a copy of text alone, kept before versions were",
       [this](const QString& typed) {
         test::await(drafts->put(kNoteVersionsOwner, kNoteVersionsDraft, typed));
       },
       QStringLiteral("vieja")},
      {"a record beside the copy that belongs to an earlier text",
       [this](const QString& typed) {
         test::await(holder->keepUnsavedNote("k1", {.text = QStringLiteral("antes"), .typedOver = holder->noteBase(shown())}));
         test::await(drafts->put(kNoteVersionsOwner, kNoteVersionsDraft, typed));
       },
       QStringLiteral("vieja")},
  };
  for (const KeptNoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString typed = QStringLiteral("mía");
    server = NoteVersionsServer();
    openHolder();
    c.road(typed);
    const QString before = server.note;
    const KeywordNoteOpening opening = test::await(holder->openNote(shown()));
    EXPECT_EQ(opening.text, typed);
    EXPECT_TRUE(opening.fromCopy);
    ASSERT_EQ(opening.changed.has_value(), c.changeShown.has_value());
    if (c.changeShown) {
      EXPECT_EQ(opening.changed->note.value_or(QString()), *c.changeShown);
      EXPECT_EQ(opening.changed->version, server.version);
      // Sent over what the copy was typed over, not shown the change: refused, nothing lost.
      if (opening.keepOver) {
        test::await(holder->saveNote("k1", typed, opening.keepOver));
        EXPECT_EQ(server.note, before);
        ASSERT_TRUE(holder->state().error);
        EXPECT_EQ(holder->state().error->code(), AppErrorCode::conflict);
        EXPECT_EQ(kept(), typed);
      }
    }
    // "Guardar" in the editor that opened: the user saw whatever changed.
    test::await(holder->saveNote("k1", typed, opening.saveOver));
    EXPECT_EQ(server.note, typed);
    EXPECT_EQ(holder->state().operationMessage, "Nota guardada");
    EXPECT_FALSE(kept());
    EXPECT_FALSE(test::await(drafts->take(kNoteVersionsOwner, kNoteVersionsDraft + QStringLiteral("/over"))));
    test::await(holder->forgetUnsavedNote("k1"));
  }
}

// What the row and the next editor show after a save refused because the row moved on: never an
// older note than the server's, and the user's own text on the server is a success.
struct NoteConflictCase {
  const char* name;
  std::function<void()> meanwhile;  // with the editor open on the version first shown, before its "Guardar"
  bool saved;                       // the server turns out to hold the user's text
  std::optional<QString> rowShows;  // none: the user's text, over the server's version
  std::optional<QString> changeShown;  // beside the kept text at the next opening
};

TEST_F(KeywordsNoteVersionsTest, aRefusedNoteShowsTheNoteTheServerHoldsNowAndTheUsersOwnTextIsASuccess) {
  const QString typed = QStringLiteral("mía");
  const NoteConflictCase cases[] = {
      {"the other note reached the table before Guardar",
       [this] {
         server.writtenElsewhere(QStringLiteral("IA uno"));
         test::await(holder->refresh());
       },
       false, QStringLiteral("IA uno"), QStringLiteral("IA uno")},
      {"the other note not read yet", [this] { server.writtenElsewhere(QStringLiteral("IA uno")); }, false,
       QStringLiteral("IA uno"), QStringLiteral("IA uno")},
      {"a newer note than the one the table shows",
       [this] {
         server.writtenElsewhere(QStringLiteral("IA uno"));
         test::await(holder->refresh());
         server.writtenElsewhere(QStringLiteral("IA dos"));
       },
       false, QStringLiteral("IA dos"), QStringLiteral("IA dos")},
      {"only a favourite changed elsewhere",
       [this] {
         server.favorite = true;
         server.version += 1s;
       },
       false, std::nullopt, std::nullopt},
      {"the same text written elsewhere", [&] { server.writtenElsewhere(typed); }, true, std::nullopt, std::nullopt},
  };
  for (const NoteConflictCase& c : cases) {
    SCOPED_TRACE(c.name);
    server = NoteVersionsServer();
    openHolder();
    const KeywordNoteBase opened = holder->noteBase(shown());
    c.meanwhile();
    test::await(holder->saveNote("k1", typed, opened));

    const KeywordsState& state = holder->state();
    EXPECT_EQ(shown().note, c.rowShows.value_or(typed));
    EXPECT_EQ(shown().updatedAt, server.version) << "never an older version than the server's";
    if (c.saved) {
      expectNoteSaved();
      continue;
    }
    EXPECT_EQ(state.operationStatus, KeywordOperationStatus::error);
    EXPECT_EQ(state.operationMessage, c.rowShows ? kNoteChangedElsewhere : kNoteFailed);
    const KeywordNoteOpening opening = test::await(holder->openNote(shown()));
    EXPECT_EQ(opening.text, typed);
    ASSERT_EQ(opening.changed.has_value(), c.changeShown.has_value());
    if (c.changeShown) EXPECT_EQ(opening.changed->note, *c.changeShown);
    test::await(holder->saveNote("k1", typed, opening.saveOver));
    EXPECT_EQ(server.note, typed);
    expectNoteSaved();
  }
}

// A save whose answer never came: the row is read before anything is offered again, and a save
// that landed is a success, whenever it is found to have landed.
struct NoteUnansweredCase {
  const char* name;
  bool cut;
  enum { onArrival, afterTheRead, never } stored;
  std::optional<QString> otherWriter;  // writes while the answer is awaited
  bool savedAtOnce;
  std::optional<QString> rowShows;  // none: the user's text
};

TEST_F(KeywordsNoteVersionsTest, aNoteSaveWithoutAnAnswerReadsTheRowAndALandedSaveIsASuccess) {
  const QString typed = QStringLiteral("mía");
  const NoteUnansweredCase cases[] = {
      {"timed out, stored as it arrived", false, NoteUnansweredCase::onArrival, std::nullopt, true, std::nullopt},
      {"cut, stored as it arrived", true, NoteUnansweredCase::onArrival, std::nullopt, true, std::nullopt},
      {"timed out, stored after the row was read", false, NoteUnansweredCase::afterTheRead, std::nullopt, false,
       std::nullopt},
      {"timed out, never stored", false, NoteUnansweredCase::never, std::nullopt, false, std::nullopt},
      {"timed out, never stored, the assistant wrote meanwhile", false, NoteUnansweredCase::never,
       QStringLiteral("IA"), false, QStringLiteral("IA")},
  };
  for (const NoteUnansweredCase& c : cases) {
    SCOPED_TRACE(c.name);
    server = NoteVersionsServer();
    openHolder();
    const qsizetype patchesBefore = backend.requestsTo("PATCH", kNoteVersionsRow).size();
    unanswered = Unanswered{.cut = c.cut, .storedOnArrival = c.stored == NoteUnansweredCase::onArrival};
    Task<void> saving = holder->saveNote("k1", typed, holder->noteBase(shown()));
    if (!c.cut) {
      // The client gives up only once the server has the request.
      ASSERT_TRUE(test::untilAnswersAwaited(*network, 1));
      if (c.otherWriter) server.writtenElsewhere(*c.otherWriter);
      clock.advance(60s);
    }
    test::await(std::move(saving));
    unanswered.reset();
    // The held answer goes out to a client that has given up.
    clock.advance(10s);
    ASSERT_GT(backend.requestsTo("PATCH", kNoteVersionsRow).size(), patchesBefore);

    const KeywordsState& state = holder->state();
    EXPECT_EQ(shown().note, c.rowShows.value_or(typed));
    EXPECT_EQ(shown().updatedAt, server.version);
    if (c.savedAtOnce) {
      EXPECT_EQ(server.note, typed);
      expectNoteSaved();
      continue;
    }
    EXPECT_EQ(state.operationStatus, KeywordOperationStatus::error);
    EXPECT_EQ(state.operationMessage, c.rowShows ? kNoteChangedElsewhere : kNoteFailed);
    EXPECT_EQ(kept(), typed);
    if (c.stored == NoteUnansweredCase::afterTheRead) land();
    landing.reset();

    // Saved again from the editor: over the user's own landed text it is refused, and that is
    // the success it is.
    const KeywordNoteOpening opening = test::await(holder->openNote(shown()));
    EXPECT_EQ(opening.text, typed);
    EXPECT_EQ(opening.changed.has_value(), c.rowShows.has_value());
    test::await(holder->saveNote("k1", typed, opening.saveOver));
    EXPECT_EQ(server.note, typed);
    EXPECT_EQ(shown().note, typed);
    EXPECT_EQ(shown().updatedAt, server.version);
    expectNoteSaved();
  }
}

}  // namespace
}  // namespace qv
