// A whole academy for state-holder tests: the REST service against a loopback backend serving a
// scripted catalogue, the real progress queue over an in-memory cache, the audio service over a
// fake player, and the holder's timers and listening clock on a virtual clock.
#pragma once

#include "state/academy/academy_cubit.h"

#include "bootstrap/application_shutdown.h"
#include "core/async_event.h"
#include "core/final_writes.h"
#include "services/academy/django_academy_service.h"
#include "services/observability/recording_sinks.h"
#include "services/storage/object_box_local_cache_service.h"
#include "services/storage/object_box_local_database_service.h"
#include "core/service_locator.h"
#include "support/async_wait.h"
#include "support/fake_audio_player.h"
#include "support/fake_backend.h"
#include "support/fake_external_link_service.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qv::test {

using namespace std::chrono_literals;

inline const QString kAcademyOwner = QStringLiteral("ana@x.com");

// A lesson as the backend serves it.
struct ServedLesson {
  QString uuid;
  bool audio = false;
  std::int64_t durationMs = 0;
  QString version = QStringLiteral("v1");
  std::int64_t revision = 0;
  std::int64_t position = 0;
  std::int64_t page = 1;
  bool completed = false;
  std::optional<QString> previous = {};
  std::optional<QString> next = {};
  QList<QString> attachments = {};
  QString categoryUuid = QStringLiteral("c-1");
  QString categoryTitle = QStringLiteral("Básicos");
  QString description = {};
  std::int64_t attachmentBytes = 0;  // the size of each attachment

  Json toJson() const {
    Json files = Json::array();
    for (const QString& id : attachments)
      files.push_back({{"uuid", id.toStdString()}, {"title", "Guía"}, {"size_bytes", attachmentBytes}});
    Json json = {{"uuid", uuid.toStdString()},
                 {"category_uuid", categoryUuid.toStdString()},
                 {"category_title", categoryTitle.toStdString()},
                 {"title", ("Clase " + uuid).toStdString()},
                 {"description", description.toStdString()},
                 {"kind", audio ? "audio" : "pdf"},
                 {"published_at", "2024-05-01T00:00:00Z"},
                 {"duration_ms", durationMs},
                 {"pages", 12},
                 {"file_version", version.toStdString()},
                 {"progress", {{"position_ms", position}, {"page", page}, {"completed", completed}, {"revision", revision}}},
                 {"attachments", files}};
    json["previous_uuid"] = previous ? Json(previous->toStdString()) : Json(nullptr);
    json["next_uuid"] = next ? Json(next->toStdString()) : Json(nullptr);
    return json;
  }
};

inline QString lessonsPath() { return QStringLiteral("/api/v1/desktop/academy/lessons/"); }
inline QString lessonPath(const QString& uuid) { return lessonsPath() + uuid + "/"; }
inline QString progressPath(const QString& uuid) { return lessonPath(uuid) + "progress/"; }
inline QString accessPath() { return QStringLiteral("/api/v1/desktop/academy/access/"); }

// A parameter name from a case's description: its letters and digits in camel case.
inline std::string caseName(const char* description) {
  std::string name;
  bool upper = false;
  for (const char* c = description; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
      upper = false;
    } else {
      upper = !name.empty();
    }
  }
  return name;
}

inline Json progressJson(std::int64_t position, std::int64_t page, bool completed, std::int64_t revision) {
  return {{"position_ms", position}, {"page", page}, {"completed", completed}, {"revision", revision}};
}

inline Json errorBody(const char* code) {
  return {{"error", {{"code", code}, {"message", "x"}, {"retryable", false}, {"details", Json::array()}}}};
}

// The real queue, whose writes or reads can be made to fail as a broken store would, or whose
// writes can land only after the event loop has turned, as a store writing on another thread does.
class SwitchableQueue final : public AcademyProgressQueueService {
 public:
  using AcademyProgressQueueService::AcademyProgressQueueService;
  bool failWrites = false;
  bool failReads = false;
  bool writesLater = false;

  Task<void> put(QString owner, AcademyPendingProgress record,
                 std::optional<QList<ListenedInterval>> heard = std::nullopt) override {
    if (failWrites) return refusedWrite();
    if (writesLater) return laterWrite(std::move(owner), std::move(record), std::move(heard));
    return AcademyProgressQueueService::put(std::move(owner), std::move(record), std::move(heard));
  }
  Task<QList<AcademyPendingProgress>> read(QString owner) override {
    if (failReads) return refusedRead();
    return AcademyProgressQueueService::read(std::move(owner));
  }

 private:
  Task<void> laterWrite(QString owner, AcademyPendingProgress record, std::optional<QList<ListenedInterval>> heard) {
    auto turned = std::make_shared<AsyncEvent>();
    QTimer::singleShot(0, [turned] { turned->set(); });
    co_await turned->wait();
    co_await AcademyProgressQueueService::put(std::move(owner), std::move(record), std::move(heard));
  }
  static Task<void> refusedWrite() {
    throw std::runtime_error("the local store is full");
    co_return;
  }
  static Task<QList<AcademyPendingProgress>> refusedRead() {
    throw std::runtime_error("the local store cannot be read");
    co_return {};
  }
};

class AcademyCubitFixture : public ::testing::Test {
 public:
  static constexpr std::int64_t kPageSize = 20;

  void SetUp() override {
    test::await(database->open());
    backend.on("GET", accessPath(), FakeAnswer::json({{"enabled", true}, {"allowed", true}}));
    // The catalogue pages by offset; a query keeps the lessons whose title holds it.
    backend.on("GET", lessonsPath(), [this](const FakeRequest& request) {
      const QString q = request.queryValues("q").value(0);
      const qsizetype offset = request.queryValues("offset").value(0).toLongLong();
      QList<ServedLesson> matching;
      for (const ServedLesson& lesson : catalogue) {
        if (q.isEmpty() || ("Clase " + lesson.uuid).contains(q)) matching << lesson;
      }
      Json items = Json::array();
      for (qsizetype i = offset; i < std::min<qsizetype>(matching.size(), offset + kPageSize); ++i) {
        items.push_back(matching[i].toJson());
      }
      Json body = {{"items", items}, {"total", matching.size()}, {"offset", offset}, {"limit", kPageSize}};
      body["welcome"] = welcome && q.isEmpty() ? welcome->toJson() : Json(nullptr);
      return FakeAnswer::json(body);
    });
  }

  void TearDown() override {
    if (cubit) {
      cubit->close();
      cubit.reset();
    }
    // Calls still in flight (a timer's flush, a delayed answer) end before the clocks they run on:
    // held answers arrive, anything else times out.
    backendClock.advance(10min);
    EXPECT_TRUE(test::pumpUntil([this] {
      return client.use_count() == clientHolders && api.use_count() == apiHolders &&
             audio->created() == audio->destroyed();
    }));
    test::await(database->close());
  }

  // Serves `lesson` (its own route, its ticket and its file) and returns it.
  ServedLesson serve(ServedLesson lesson) {
    backend.on("GET", lessonPath(lesson.uuid), FakeAnswer::json(lesson.toJson()));
    serveResource(lesson.uuid);
    for (const QString& id : lesson.attachments) serveResource(id);
    return lesson;
  }
  // Serves `lesson` with a progress route that keeps what it is sent, as the server does, so the
  // lesson reads back with it: a save must name the stored revision, is answered with the next
  // one, and any other revision is refused with 409. Returns what the server holds.
  std::shared_ptr<const ServedLesson> serveKeepingProgress(ServedLesson lesson) {
    serve(lesson);
    auto kept = std::make_shared<ServedLesson>(lesson);
    backend.on("GET", lessonPath(lesson.uuid), [kept](const FakeRequest&) { return FakeAnswer::json(kept->toJson()); });
    backend.on("PUT", progressPath(lesson.uuid), [this, kept](const FakeRequest& request) {
      const Json sent = request.json();
      if (sent.value("revision", std::int64_t{-1}) != kept->revision) {
        return FakeAnswer::json(errorBody("conflict"), 409).after(progressAnswerDelay);
      }
      kept->position = sent.value("position_ms", std::int64_t{0});
      kept->page = sent.value("page", std::int64_t{1});
      kept->completed = sent.value("completed", false);
      ++kept->revision;
      return FakeAnswer::json(progressJson(kept->position, kept->page, kept->completed, kept->revision))
          .after(progressAnswerDelay);
    });
    return kept;
  }
  void serveResource(const QString& id) {
    const QString file = "/api/v1/desktop/academy/resources/" + id + "/file";
    backend.on("POST", "/api/v1/desktop/academy/resources/" + id + "/ticket/",
               FakeAnswer::json({{"url", file.toStdString()}, {"expires_in", 60}}));
    backend.on("GET", file, FakeAnswer::text("%PDF-1.4 " + id.toUtf8()));
  }
  // Lessons "l-0" … in the unfiltered catalogue, all served.
  void fillCatalogue(int count, ServedLesson model = {}) {
    for (int i = 0; i < count; ++i) {
      model.uuid = QStringLiteral("l-%1").arg(i);
      catalogue << serve(model);
    }
  }

  AcademyCubit& make() {
    cubit = std::make_unique<AcademyCubit>(academy, player, queue, kAcademyOwner, [this] { return sessionOk; }, links,
                                           clock, clock);
    QObject::connect(cubit.get(), &CubitBase::changed, [this] {
      ++changes;
      const auto& error = cubit->state().error;
      if (error && (errorsShown.isEmpty() || !(errorsShown.last() == *error))) errorsShown << *error;
    });
    return *cubit;
  }
  // A holder that has loaded the catalogue (and opened the welcome lesson, if any).
  AcademyCubit& opened() {
    make();
    test::await(cubit->load());
    return *cubit;
  }
  const AcademyState& state() const { return cubit->state(); }

  // Opens the lesson `uuid` as a tap on its tile does.
  void openLesson(const QString& uuid) {
    AcademyLessonBo lesson;
    lesson.uuid = uuid;
    test::await(cubit->select(lesson));
  }

  // Presses play and lets the fake player start.
  void startPlayback() {
    detach(cubit->togglePlay());
    ASSERT_TRUE(test::pumpUntil([this] { return audio->player() && audio->commands().endsWith("play"); }));
    audio->player()->start();
    ASSERT_TRUE(test::pumpUntil([this] { return state().playing && !state().loadingLesson; }));
  }
  // Position events every `stepMs` of position, each after `clockStepMs` of wall-clock time.
  void listen(std::int64_t fromMs, std::int64_t toMs, std::int64_t stepMs = 1'000, std::int64_t clockStepMs = 1'000) {
    for (std::int64_t at = fromMs + stepMs; at <= toMs; at += stepMs) {
      clock.advance(std::chrono::milliseconds(clockStepMs));
      audio->player()->reportPosition(std::chrono::milliseconds(at));
    }
  }

  // Quits as the program does (the views close their holders, the quit waits for the holders'
  // last writes, then the locator's reset closes the store) and starts again over the same files.
  void quitAndStart() {
    player.reset();  // the holder's close work alone keeps the player
    if (cubit) {
      cubit->close();
      cubit.reset();
    }
    ServiceLocator services;
    services.registerSingleton<LocalDatabaseService>(
        database, [](std::shared_ptr<LocalDatabaseService> open) -> Task<void> { co_await open->close(); });
    shutDownApplication(nullptr, services);
    ASSERT_FALSE(database->isOpen());
    // What the ended program had on its way reaches the server before the next start, not during it.
    ASSERT_TRUE(test::pumpUntil([this] { return client.use_count() == clientHolders && api.use_count() == apiHolders; }));
    database = std::make_shared<ObjectBoxLocalDatabaseService>();
    test::await(database->open());
    cache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
    queue = std::make_shared<SwitchableQueue>(cache, clock);
    player = std::make_shared<AcademyAudioService>(audio, clock);
  }

  QList<AcademyPendingProgress> queued() { return test::await(queue->read(kAcademyOwner)); }
  qsizetype catalogueRequests() const { return backend.requestsTo("GET", lessonsPath()).size(); }
  qsizetype progressSaves() const {
    return std::count_if(backend.requests().begin(), backend.requests().end(),
                         [](const FakeRequest& r) { return r.method == "PUT"; });
  }
  // Waits until `count` calls wait for their answers, their requests sent in full. The backend's
  // delays start when it receives a request, the client's answer time-out only then: before
  // `backendClock` moves, wait for both.
  bool answersAwaited(int count) const { return untilAnswersAwaited(*network, count); }
  // Waits (in real time, with a limit) until the queue's records satisfy `done`; for work the
  // holder started without waiting.
  bool queueBecomes(const std::function<bool(const QList<AcademyPendingProgress>&)>& done) {
    for (int i = 0; i < 500; ++i) {
      if (done(queued())) return true;
      test::pumpUntil([] { return false; }, 10ms);
    }
    return false;
  }

  VirtualClock clock;         // the holder's timers and listening clock
  VirtualClock backendClock;  // answer delays and the HTTP client's time-outs
  FakeBackend backend{backendClock};
  std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), backendClock);
  std::shared_ptr<AcademyApiService> api = std::make_shared<AcademyApiService>(
      client, std::make_shared<const ConsoleParseErrorLogger>(std::make_shared<RecordingConsoleLogService>()));
  std::shared_ptr<DjangoAcademyService> academy = std::make_shared<DjangoAcademyService>(api, client);
  // Held by the fixture alone; every call in flight holds one more.
  const long clientHolders = client.use_count();
  const long apiHolders = api.use_count();
  std::shared_ptr<ObjectBoxLocalDatabaseService> database = std::make_shared<ObjectBoxLocalDatabaseService>();
  std::shared_ptr<ObjectBoxLocalCacheService> cache = std::make_shared<ObjectBoxLocalCacheService>(database, clock);
  std::shared_ptr<SwitchableQueue> queue = std::make_shared<SwitchableQueue>(cache, clock);
  std::shared_ptr<FakeAudioPlaybackPlugin> audio = std::make_shared<FakeAudioPlaybackPlugin>();
  std::shared_ptr<AcademyAudioService> player = std::make_shared<AcademyAudioService>(audio, clock);
  std::shared_ptr<FakeExternalLinkService> links = FakeExternalLinkService::create();
  bool sessionOk = true;
  Duration progressAnswerDelay{};  // how long a progress route of serveKeepingProgress takes to answer
  int changes = 0;
  QList<AppError> errorsShown;  // each new error object the holder showed, in order

  QList<ServedLesson> catalogue;
  std::optional<ServedLesson> welcome;
  std::unique_ptr<AcademyCubit> cubit;
};

}  // namespace qv::test
