// The state holder behind the academy sheet, one per opening. It searches the lesson catalogue
// (350 ms after typing stops, at once for "more"), opens lessons (downloading a PDF lesson's file),
// plays audio lessons and measures how much of them was heard (95 % heard completes a lesson),
// keeps position, page and completion in the offline progress queue, sends that queue every 20 s
// (resolving conflicts and lessons gone), and every 45 s checks that the academy is still switched
// on and that the open lesson still exists in the same file version.
//
// Everything it does is conditional on `valid()`: open, not closing, and the session callback
// still true (same user, same session generation). After every await an operation checks that
// again, and lesson and catalogue steps also check their generation, so a late answer is dropped.
// `flush` and `checkAccess` are single flights: a call while one runs returns at once.
//
// A lesson with a negative duration is treated as one of duration 0: positions clamp to 0 and it
// never completes by listening (the completion button still works).
#pragma once

#include "core/async_event.h"
#include "core/cubit.h"
#include "core/clock.h"
#include "core/generation.h"
#include "core/stack_trace.h"
#include "core/task.h"
#include "services/academy/academy_audio_service.h"
#include "services/academy/academy_progress_queue_service.h"
#include "services/academy/academy_service.h"
#include "services/external/external_link_service.h"
#include "state/academy/academy_listening.h"
#include "state/academy/academy_state.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class AcademyCubit final : public Cubit<AcademyState> {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kAccessInterval{45};
  static constexpr std::chrono::seconds kFlushInterval{20};
  static constexpr std::chrono::milliseconds kSearchDebounce{350};

  // True while the user who opened the academy is still signed in with the same session.
  using SessionValidity = std::function<bool()>;

  // Subscribes to the player's events and starts the access and flush timers (first runs 45 s
  // and 20 s from now). The opener calls `load` next.
  AcademyCubit(std::shared_ptr<AcademyService> academy, std::shared_ptr<AcademyAudioService> player,
               std::shared_ptr<AcademyProgressQueueService> queue, QString owner, SessionValidity sessionValid,
               std::shared_ptr<ExternalLinkService> links, const Clock& clock = systemClock(),
               Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr);
  ~AcademyCubit() override;

  // Callers do not wait for these; none fails (errors end in the state's `error`).
  // Checks access, then loads the catalogue for an empty query, sends the queue and opens the
  // welcome lesson. The way back from `failure` and `disabled`.
  Task<void> load();
  Task<void> search(QString text, bool immediate = false, bool more = false);
  // Opens `lesson`, or the lesson `targetUuid` names (a server link from the open one).
  Task<void> select(AcademyLessonBo lesson, std::optional<QString> targetUuid = std::nullopt);
  Task<void> togglePlay();
  Task<void> seek(std::int64_t positionMs);
  Task<void> setVolume(double volume);
  Task<void> setSpeed(double rate);
  Task<void> navigate(int delta);
  Task<void> complete(bool value);
  void page(std::int64_t page);
  Task<void> attachment(QString resourceId);
  Task<void> openExternal(QUrl url);
  Task<void> checkAccess();
  Task<void> flush();
  // Writes the open lesson's progress to the queue; only a flush sends it.
  Task<void> persist();

  // Synchronous: cancels the timers and subscriptions and ends the holder at once. The last
  // progress write and the player's release run on in a task that holds the queue, the player and
  // the values to write, never the holder; a failure of either is reported there. That task is
  // one of `finalWrites()`, so a quit waits for it before the local store goes.
  void close() override;

  bool valid() const;
  // Index of the open lesson in the navigation list (the welcome lesson, then the lessons of the
  // last answer for an empty query), or -1.
  qsizetype selectedIndex() const;
  bool hasPrevious() const;
  bool hasNext() const;
  std::int64_t coveredMilliseconds() const { return m_coverage.coveredMilliseconds(); }

 private:
  // Elapsed wall-clock time since the last position event, on the injected clock.
  class Stopwatch {
   public:
    explicit Stopwatch(const Clock& clock) : m_clock(clock) {}
    void reset();
    void start();
    std::int64_t elapsedMs() const;

   private:
    const Clock& m_clock;
    std::optional<Duration> m_startedAt;
    Duration m_accumulated{};
  };

  // Sends a volume or rate to the player and shows it once the player has it.
  Task<void> playerSetting(std::function<Task<void>(AcademyAudioService&)> command, AcademyState::Changes shown);
  Task<void> searchStep(Generation::Ticket ticket, QString text, bool more);
  void onPosition(std::chrono::milliseconds position);
  void onPlayingChanged(bool playing);
  void onCompleted();
  void playerError(std::exception_ptr error, StackTrace trace = StackTrace::capture());

  bool lessonCurrent(Generation::Ticket ticket) const { return valid() && m_lessonGeneration.isCurrent(ticket); }
  bool isOpen(const QString& uuid, const QString& version) const;
  bool selectedIsAudio() const;
  // The open lesson's duration, a negative one read as 0.
  std::int64_t selectedDurationMs() const;
  // The state after a reset that empties the catalogue and closes the lesson.
  AcademyState::Changes catalogueCleared(AcademyStatus status) const;
  // Keeps the server's answer to a progress this holder sent, and finds the one of a lesson.
  void rememberConfirmed(const QString& uuid, const QString& version, const AcademyProgressBo& server);
  std::optional<AcademyProgressBo> confirmed(const QString& uuid, const QString& version) const;

  std::shared_ptr<AcademyService> m_academy;
  std::shared_ptr<AcademyAudioService> m_player;
  std::shared_ptr<AcademyProgressQueueService> m_queue;
  QString m_owner;
  SessionValidity m_sessionValid;
  std::shared_ptr<ExternalLinkService> m_links;
  Scheduler& m_scheduler;

  Generation m_lessonGeneration;
  Generation m_searchGeneration;
  std::int64_t m_lastPositionMs = 0;
  Stopwatch m_listenClock;
  ListeningCoverage m_coverage;
  bool m_counting = false;  // listening is counted, so a completion event may complete the lesson
  bool m_attachmentOpen = false;
  bool m_flushing = false;
  bool m_checkingAccess = false;
  bool m_closing = false;
  QList<AcademyLessonBo> m_navigationList;
  // The server's answers to the progress this holder sent, one per lesson and file version, the
  // latest last, at most AcademyProgressQueueService::kMaxRecords. A lesson read the server
  // answered before such a send can arrive after it: opening compares it with these.
  QList<AcademyPendingProgress> m_confirmed;
  // The record a running flush is sending, until the queue holds what the server answered (the
  // record gone, or on the server's revision): opening that lesson waits for it.
  struct Sending {
    QString uuid;
    QString version;
    std::shared_ptr<AsyncEvent> settled;
  };
  std::optional<Sending> m_sending;
  TimerHandle m_accessTimer;
  TimerHandle m_flushTimer;
  TimerHandle m_searchDebounce;
  QList<QMetaObject::Connection> m_subscriptions;
};

}  // namespace qv
