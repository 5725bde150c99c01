// The academy's catalogue, lesson, playback, listening and progress operations.
#include "state/academy/academy_cubit.h"

#include "core/app_error_mapper.h"
#include "core/diagnostic_context.h"
#include "core/final_writes.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace qv {
namespace {

using std::chrono::milliseconds;

DiagnosticContext academyContext() { return {.area = DiagnosticArea::academy, .action = DiagnosticAction::open}; }

// Runs `action` when the scope ends, however it ends (a coroutine's locals end with its frame).
template <typename Action>
class OnScopeExit {
 public:
  explicit OnScopeExit(Action action) : m_action(std::move(action)) {}
  // A copy would run the action a second time when it ended. Declaring these two also leaves the
  // class without an implicit move, so the action stays tied to one scope.
  OnScopeExit(const OnScopeExit&) = delete;
  OnScopeExit& operator=(const OnScopeExit&) = delete;
  // A destructor is noexcept by default, so the action must not throw: an exception leaving it
  // would end the program.
  ~OnScopeExit() { m_action(); }

 private:
  Action m_action;
};

// The last progress write and the player's release of a closed holder. Holds only what it needs,
// so the holder may be deleted while this runs.
Task<void> finishClosing(std::shared_ptr<AcademyProgressQueueService> queue,
                         std::shared_ptr<AcademyAudioService> player, QString owner,
                         std::optional<AcademyPendingProgress> last, QList<ListenedInterval> heard) {
  // Without a last record nothing is written and only the player is released. The arguments are
  // taken by value, so the coroutine's frame owns them across its waits.
  if (last && queue) {
    try {
      co_await queue->put(owner, *last, heard);
    } catch (...) {
      // Nobody is left to show it; the player must still be released.
      reportDetachedException(std::current_exception());
    }
  }
  // This stands after the try block, since a catch handler cannot co_await, and so runs whether or
  // not the write succeeded.
  if (player) co_await player->dispose();
}

}  // namespace

// A running stopwatch goes on running from now, a stopped one stays stopped. Started at 10 s and
// reset at 14 s, it reads 1000 ms at 15 s.
void AcademyCubit::Stopwatch::reset() {
  m_accumulated = Duration::zero();
  if (m_startedAt) m_startedAt = m_clock.elapsed();
}

// Starting a running stopwatch changes nothing, so the time measured so far is not lost.
void AcademyCubit::Stopwatch::start() {
  if (!m_startedAt) m_startedAt = m_clock.elapsed();
}

// The stretch still running is added at the moment of asking; the sum is cut down to whole
// milliseconds, not rounded.
std::int64_t AcademyCubit::Stopwatch::elapsedMs() const {
  Duration total = m_accumulated;
  if (m_startedAt) total += m_clock.elapsed() - *m_startedAt;
  return std::chrono::duration_cast<milliseconds>(total).count();
}

AcademyCubit::AcademyCubit(std::shared_ptr<AcademyService> academy, std::shared_ptr<AcademyAudioService> player,
                           std::shared_ptr<AcademyProgressQueueService> queue, QString owner,
                           SessionValidity sessionValid, std::shared_ptr<ExternalLinkService> links,
                           const Clock& clock, Scheduler& scheduler, QObject* parent)
    : Cubit(AcademyState{}, parent),
      m_academy(std::move(academy)),
      m_player(std::move(player)),
      m_queue(std::move(queue)),
      m_owner(std::move(owner)),
      m_sessionValid(std::move(sessionValid)),
      m_links(std::move(links)),
      m_scheduler(scheduler),
      m_listenClock(clock) {
  AcademyAudioService* events = m_player.get();
  // The connections are kept so that close() can cut them: the player outlives the cubit's use of
  // it while finishClosing writes and disposes.
  m_subscriptions << connect(events, &AcademyAudioService::positionChanged, this, &AcademyCubit::onPosition)
                  << connect(events, &AcademyAudioService::playingChanged, this, &AcademyCubit::onPlayingChanged)
                  << connect(events, &AcademyAudioService::completed, this, &AcademyCubit::onCompleted)
                  << connect(events, &AcademyAudioService::errorOccurred, this,
                             [this](std::exception_ptr error) { playerError(std::move(error)); });

  // The timer callbacks and the coroutines they start hold a guarded pointer, which turns null
  // when the cubit is deleted, instead of a bare this.
  const QPointer<AcademyCubit> self(this);
  m_accessTimer = m_scheduler.repeating(kAccessInterval, [self] {
    if (self) detach(self->checkAccess());
  });
  m_flushTimer = m_scheduler.repeating(kFlushInterval, [self] {
    if (self) detach(self->flush());
  });
}

AcademyCubit::~AcademyCubit() = default;

// The gate for the cubit's operations, asked again after waits because the session or the cubit
// may have ended meanwhile. A missing session check counts as an invalid session.
bool AcademyCubit::valid() const { return !isClosed() && !m_closing && m_sessionValid && m_sessionValid(); }

// The version must match as well: progress made on an earlier file of the same lesson does not
// belong to the one now open.
bool AcademyCubit::isOpen(const QString& uuid, const QString& version) const {
  const auto& selected = state().selected;
  return selected && selected->uuid == uuid && selected->fileVersion == version;
}

bool AcademyCubit::selectedIsAudio() const { return state().selected && state().selected->isAudio; }

std::int64_t AcademyCubit::selectedDurationMs() const {
  // A negative duration becomes 0, because the result is the upper bound of std::clamp in seek and
  // onPosition, and that bound must not lie below 0.
  return state().selected ? std::max<std::int64_t>(0, state().selected->durationMs) : 0;
}

// Leaves the searching flag and the error alone; checkAccess sets those itself before it emits the
// result.
AcademyState::Changes AcademyCubit::catalogueCleared(AcademyStatus status) const {
  return {.status = status,
          .items = QList<AcademyLessonBo>{},
          .playing = false,
          .loadingLesson = false,
          .clearMedia = true,
          .clearWelcome = true};
}

// Keeps one entry per lesson and version, the one with the highest revision. With 7 known, a late
// answer with 6 is ignored, while another 7 replaces the entry.
void AcademyCubit::rememberConfirmed(const QString& uuid, const QString& version, const AcademyProgressBo& server) {
  const std::optional<AcademyProgressBo> known = confirmed(uuid, version);
  if (known && known->revision > server.revision) return;
  m_confirmed.removeIf([&](const AcademyPendingProgress& kept) { return kept.uuid == uuid && kept.version == version; });
  m_confirmed.append({uuid, version, server});
  // A replaced entry was appended anew, so the first one is the entry confirmed longest ago, and
  // that one gives way when the list is full.
  if (m_confirmed.size() > AcademyProgressQueueService::kMaxRecords) m_confirmed.removeFirst();
}

std::optional<AcademyProgressBo> AcademyCubit::confirmed(const QString& uuid, const QString& version) const {
  for (const AcademyPendingProgress& kept : m_confirmed) {
    if (kept.uuid == uuid && kept.version == version) return kept.progress;
  }
  return std::nullopt;
}

// Gives the place in the navigation list, not in the items on screen, which a search may have
// filtered. Nothing selected or not listed gives -1; of two equal uuids the first counts.
qsizetype AcademyCubit::selectedIndex() const {
  if (!state().selected) return -1;
  const QString& uuid = state().selected->uuid;
  for (qsizetype i = 0; i < m_navigationList.size(); ++i) {
    if (m_navigationList[i].uuid == uuid) return i;
  }
  return -1;
}

bool AcademyCubit::hasPrevious() const {
  // Index 0 is the start of the list and -1 means not listed, so both give false unless the lesson
  // itself names a previous one.
  return (state().selected && state().selected->previousUuid) || selectedIndex() >= 1;
}

bool AcademyCubit::hasNext() const {
  if (state().selected && state().selected->nextUuid) return true;
  const qsizetype index = selectedIndex();
  // The test for index >= 0 is needed: for an unlisted lesson -1 + 1 is 0, which would pass as a
  // valid place in a filled list.
  return index >= 0 && index + 1 < m_navigationList.size();
}

// --- Catalogue ---------------------------------------------------------------------------------

Task<void> AcademyCubit::load() {
  if (!valid()) co_return;
  // The pattern of the coroutines here: the guarded pointer tells after a wait whether the cubit
  // still exists, and local copies of the services keep them alive when close() gives up the
  // members.
  const QPointer<AcademyCubit> self(this);
  // The new tickets make lesson operations and searches already under way stop at their next
  // check, so their late answers do not land in the reloaded state.
  const Generation::Ticket ticket = m_lessonGeneration.next();
  m_searchGeneration.next();
  m_searchDebounce.cancel();
  const auto academy = m_academy;
  const auto player = m_player;

  // Progress is saved before the player stops and before the state can be cleared, since persist
  // reads the selected lesson from the state.
  co_await persist();
  if (!self || !self->lessonCurrent(ticket)) co_return;
  try {
    co_await player->stop();
  } catch (...) {
    if (self) self->playerError(std::current_exception());
    co_return;
  }
  if (!self || !self->lessonCurrent(ticket)) co_return;
  // While the status is loading, flush and select do nothing; playerError turns it into a failure.
  emit(state().copyWith({.status = AcademyStatus::loading, .clearError = true}));

  const Result<AcademyAccessBo> access = co_await academy->access();
  if (!self || !self->lessonCurrent(ticket)) co_return;
  if (access.isFailure()) {
    emit(state().copyWith({.status = AcademyStatus::failure, .error = access.error()}));
    co_return;
  }
  if (!access.value().enabled) {
    emit(state().copyWith(catalogueCleared(AcademyStatus::disabled)));
    co_return;
  }

  // An immediate search is awaited to its end, but it returns no result: the status checked next
  // tells whether the catalogue arrived.
  co_await search(QString(), true);
  if (!self || !self->valid() || state().status != AcademyStatus::ready) co_return;
  // Sending runs beside the opening of the welcome lesson. select copes with that by waiting for a
  // send of the same lesson and by looking at the confirmed progress.
  detach(flush());
  if (const std::optional<AcademyLessonBo> welcome = state().welcome) co_await select(*welcome);
}

Task<void> AcademyCubit::search(QString text, bool immediate, bool more) {
  m_searchDebounce.cancel();
  // The ticket is taken on every call, so the answer to an earlier text is dropped even if it
  // arrives after the answer to a later one.
  const Generation::Ticket ticket = m_searchGeneration.next();
  if (!valid()) co_return;
  emit(state().copyWith({.searching = true, .query = text, .clearError = true}));
  // Loading more is never delayed: it is a single request for the next page, not typing.
  if (immediate || more) {
    co_await searchStep(ticket, std::move(text), more);
    co_return;
  }
  // The timer keeps its own copy of the text and the ticket; searchStep compares the ticket again
  // when the delay is over.
  m_searchDebounce = m_scheduler.singleShot(kSearchDebounce, [self = QPointer<AcademyCubit>(this), ticket, text] {
    if (self) detach(self->searchStep(ticket, text, false));
  });
}

Task<void> AcademyCubit::searchStep(Generation::Ticket ticket, QString text, bool more) {
  if (!valid() || !m_searchGeneration.isCurrent(ticket)) co_return;
  const QPointer<AcademyCubit> self(this);
  const auto academy = m_academy;
  // The offset is the number of items already loaded: with 40 in the list, the next page is asked
  // for from 40. The welcome lesson, held apart, does not add to it.
  const std::int64_t offset = more ? state().items.size() : 0;

  const Result<AcademyCatalogueBo> answer = co_await academy->catalogue(text, offset);
  if (!self || !self->valid() || !self->m_searchGeneration.isCurrent(ticket)) co_return;
  if (answer.isFailure()) {
    AcademyState::Changes failed{.searching = false, .error = answer.error()};
    // With items on screen a failed search only shows its error and the list stays usable; the
    // status becomes a failure when there is nothing to show.
    if (state().items.isEmpty()) failed.status = AcademyStatus::failure;
    emit(state().copyWith(failed));
    co_return;
  }

  const AcademyCatalogueBo& page = answer.value();
  QList<AcademyLessonBo> items = more ? state().items : QList<AcademyLessonBo>{};
  items.append(page.items);
  // Spaces are a query too: only the unfiltered catalogue is the order "Siguiente" walks.
  if (text.isEmpty()) {
    // The welcome lesson comes first, then the items: W with A and B gives W, A, B, so A has index
    // 1. A filtered search skips this and leaves the walking order as it was.
    m_navigationList.clear();
    if (page.welcome) m_navigationList.append(*page.welcome);
    m_navigationList.append(items);
  }
  // When the page brings no welcome lesson, the clear flag removes the former one.
  emit(state().copyWith({.status = AcademyStatus::ready,
                         .items = items,
                         .welcome = page.welcome,
                         .searching = false,
                         .total = page.total,
                         .clearWelcome = !page.welcome}));
}

// --- Lessons -----------------------------------------------------------------------------------

Task<void> AcademyCubit::select(AcademyLessonBo lesson, std::optional<QString> targetUuid) {
  // The lesson passed in only supplies a uuid, and targetUuid goes before it; what is shown is
  // read anew from the service.
  if (!valid() || state().status != AcademyStatus::ready) co_return;
  const QPointer<AcademyCubit> self(this);
  const auto academy = m_academy;
  const auto player = m_player;
  const auto queue = m_queue;
  const QString owner = m_owner;

  // The lesson being left is saved first, because the state emitted below drops its media and the
  // selection is replaced further on.
  co_await persist();
  if (!self || !self->valid()) co_return;
  m_attachmentOpen = false;
  // With counting off, a completed signal still coming from the former audio cannot mark anything.
  m_counting = false;
  const Generation::Ticket ticket = m_lessonGeneration.next();
  emit(state().copyWith({.playing = false, .loadingLesson = true, .clearError = true, .clearMedia = true}));

  try {
    co_await player->stop();
  } catch (...) {
    if (self) self->playerError(std::current_exception());
    co_return;
  }
  if (!self || !self->lessonCurrent(ticket)) co_return;

  const Result<AcademyLessonBo> answer = co_await academy->lesson(targetUuid.value_or(lesson.uuid));
  if (!self || !self->lessonCurrent(ticket)) co_return;
  if (answer.isFailure()) {
    emit(state().copyWith({.loadingLesson = false, .error = answer.error()}));
    co_return;
  }
  const AcademyLessonBo fresh = answer.value();

  // A send of this lesson's progress on its way decides what the queue holds: read it after.
  if (m_sending && m_sending->uuid == fresh.uuid && m_sending->version == fresh.fileVersion) {
    // The event is copied out, since m_sending is emptied when the send settles, and the copy
    // keeps the event alive while this waits. Afterwards the queue holds the send's outcome.
    const std::shared_ptr<AsyncEvent> settled = m_sending->settled;
    co_await settled->wait();
    if (!self || !self->lessonCurrent(ticket)) co_return;
  }

  // Progress queued here and not yet overtaken on the server (the same revision, or a later one a
  // send gave it after the server answered this read) is newer than the read's; an older
  // revision is not shown, though the next flush still sends it.
  std::optional<AcademyPendingProgress> queued;
  try {
    // A failed read shows its error, but the opening goes on with the server's progress.
    const QList<AcademyPendingProgress> records = co_await queue->read(owner);
    // With the server's answer at revision 5, a queued record at 5 or 6 is taken and one at 4 is
    // passed over.
    const auto found = std::find_if(records.begin(), records.end(), [&fresh](const AcademyPendingProgress& r) {
      return r.uuid == fresh.uuid && r.version == fresh.fileVersion && r.progress.revision >= fresh.progress.revision;
    });
    if (found != records.end()) queued = *found;
  } catch (...) {
    if (self) self->playerError(std::current_exception());
  }
  if (!self || !self->lessonCurrent(ticket)) co_return;

  // What was heard of this lesson before (another opening, before an attachment, before a
  // restart) still counts towards completing it.
  QList<ListenedInterval> heard;
  if (fresh.isAudio) {
    try {
      heard = co_await queue->heard(owner, fresh.uuid, fresh.fileVersion);
    } catch (...) {
      if (self) self->playerError(std::current_exception());
    }
    if (!self || !self->lessonCurrent(ticket)) co_return;
  }

  AcademyProgressBo progress = queued ? queued->progress : fresh.progress;
  // Progress from the queue still has to be sent, so it starts out as pending; the server's own
  // does not.
  bool pending = queued.has_value();
  // A send the server confirmed after it answered this read (the flush at the start, say, which
  // may also have taken the queued record away meanwhile) holds newer progress than the read.
  if (const std::optional<AcademyProgressBo> sent = confirmed(fresh.uuid, fresh.fileVersion);
      sent && sent->revision > progress.revision) {
    // The queued values win and only move to the confirmed revision: queued at 5 with a confirmed
    // 6 is shown at 6. If the values are equal, nothing is left to send and pending goes off.
    if (queued) {
      progress.revision = sent->revision;
      pending = !queued->progress.sameValues(*sent);
    } else {
      progress = *sent;
    }
  }
  // For a PDF, and after a failed read, the list of intervals is empty.
  m_coverage.restore(heard);
  // The next position report is measured from the place where the lesson resumes, not from where
  // the former one stood.
  m_lastPositionMs = progress.positionMs;
  m_listenClock.reset();
  // Audio is ready at this point, since its URL is only asked for when playing starts. A PDF stays
  // loading until its bytes arrive below.
  emit(state().copyWith({.selected = fresh,
                         .progress = progress,
                         .loadingLesson = !fresh.isAudio,
                         .pending = pending,
                         .clearError = true}));
  if (fresh.isAudio) co_return;

  const Result<QByteArray> pdf = co_await academy->pdf(fresh.uuid);
  if (!self || !self->lessonCurrent(ticket)) co_return;
  if (pdf.isSuccess()) {
    emit(state().copyWith({.pdf = pdf.value(), .loadingLesson = false}));
  } else {
    // The lesson stays selected with its progress even though its document could not be loaded.
    emit(state().copyWith({.loadingLesson = false, .error = pdf.error()}));
  }
}

Task<void> AcademyCubit::navigate(int delta) {
  if (!valid() || state().loadingLesson || !state().selected) co_return;
  const QPointer<AcademyCubit> self(this);
  // A copy, because select replaces the state that the original lives in.
  const AcademyLessonBo current = *state().selected;

  // The lesson's own link goes before the place in the list, in both directions.
  const std::optional<QString> link = delta < 0 ? current.previousUuid : current.nextUuid;
  if (link) {
    co_await select(current, *link);
    co_return;
  }
  // At index 2 a delta of -1 gives 1. An index outside the list falls through to the loading of a
  // further page, which happens only when going forward.
  const qsizetype index = selectedIndex() + delta;
  if (index >= 0 && index < m_navigationList.size()) {
    co_await select(m_navigationList[index]);
    co_return;
  }
  // Past the loaded end of the unfiltered catalogue: load the next page and go on there.
  if (delta <= 0 || !state().query.isEmpty() || state().items.size() >= state().total) co_return;
  co_await search(QString(), true, true);
  if (!self || !self->valid()) co_return;
  // The search has rebuilt the list, so the place is looked up again. From the last of 20 lessons
  // at index 19, place 20 exists only if the new page arrived; otherwise nothing opens.
  const qsizetype next = selectedIndex() + 1;
  if (next >= 0 && next < m_navigationList.size()) co_await select(m_navigationList[next]);
}

void AcademyCubit::page(std::int64_t page) {
  // With an attachment open, the pages turned are the attachment's and must not change the
  // lesson's progress. An accepted page is only marked pending here and written by the next
  // persist.
  if (!valid() || !state().selected || m_attachmentOpen) return;
  emit(state().copyWith({.progress = state().progress.copyWith({.page = page}), .pending = true}));
}

Task<void> AcademyCubit::complete(bool value) {
  if (!valid() || !state().selected) co_return;
  const QPointer<AcademyCubit> self(this);
  // Otherwise audio reaching its end later could set the mark again that the user has just
  // removed.
  m_counting = false;
  emit(state().copyWith({.progress = state().progress.copyWith({.completed = value}), .pending = true}));
  // The write is awaited here although flush also persists, because flush returns at once while
  // another one is running.
  co_await persist();
  if (!self || !self->valid()) co_return;
  detach(flush());
}

Task<void> AcademyCubit::attachment(QString resourceId) {
  if (!valid() || state().loadingLesson || !state().selected) co_return;
  const QPointer<AcademyCubit> self(this);
  const auto academy = m_academy;
  const auto player = m_player;
  // Set before the pause, so that the player's signals during it no longer change the lesson's
  // state.
  m_attachmentOpen = true;
  m_counting = false;
  const Generation::Ticket ticket = m_lessonGeneration.next();
  emit(state().copyWith({.playing = false, .loadingLesson = true, .clearError = true}));

  try {
    co_await player->pause();
  } catch (...) {
    if (!self) co_return;
    // If another lesson or attachment was opened during the pause, the flag belongs to that one
    // and is left alone.
    if (self->m_lessonGeneration.isCurrent(ticket)) self->m_attachmentOpen = false;
    self->playerError(std::current_exception());
    co_return;
  }
  if (!self || !self->lessonCurrent(ticket)) co_return;

  const Result<QByteArray> pdf = co_await academy->pdf(resourceId);
  if (!self || !self->lessonCurrent(ticket)) co_return;
  if (pdf.isSuccess()) {
    emit(state().copyWith({.pdf = pdf.value(), .loadingLesson = false}));
  } else {
    // No attachment is shown after all, so page and seek work on the lesson again.
    m_attachmentOpen = false;
    emit(state().copyWith({.loadingLesson = false, .error = pdf.error()}));
  }
}

Task<void> AcademyCubit::openExternal(QUrl url) {
  if (!valid()) co_return;
  const QPointer<AcademyCubit> self(this);
  const auto links = m_links;
  const Result<void> opened = co_await links->open(std::move(url));
  // Success changes nothing in the state; only a failure is shown.
  if (!self || !self->valid() || opened.isSuccess()) co_return;
  emit(state().copyWith({.error = opened.error()}));
}

// --- Playback ----------------------------------------------------------------------------------

Task<void> AcademyCubit::togglePlay() {
  if (!valid() || !selectedIsAudio() || state().loadingLesson) co_return;
  const QPointer<AcademyCubit> self(this);
  const auto academy = m_academy;
  const auto player = m_player;
  try {
    if (state().playing) {
      // Pausing comes before the write, so the position saved is the one reached when the player
      // stopped.
      m_counting = false;
      co_await player->pause();
      if (!self || !self->valid()) co_return;
      co_await persist();
      co_return;
    }

    // The loading flag also keeps a second toggle, a seek and a navigation out until the player
    // has started.
    emit(state().copyWith({.loadingLesson = true, .clearError = true}));
    // Playing takes the current ticket and no new one: it is part of the present opening and ends
    // when another lesson or an attachment is opened.
    const Generation::Ticket ticket = m_lessonGeneration.current();
    const Result<QUrl> url = co_await academy->media(state().selected->uuid);
    if (!self || !self->lessonCurrent(ticket)) co_return;
    if (url.isFailure()) {
      emit(state().copyWith({.loadingLesson = false, .error = url.error()}));
      co_return;
    }

    // The measuring state is prepared before play, because position reports can arrive while play
    // is still being awaited.
    const std::int64_t from = state().progress.positionMs;
    m_lastPositionMs = from;
    m_listenClock.reset();
    m_listenClock.start();
    m_counting = true;
    co_await player->play(url.value(), milliseconds(from));
    if (!self || !self->lessonCurrent(ticket)) co_return;
    // Speed and volume are sent again after each start, so the player matches what the state
    // shows.
    co_await player->speed(state().speed);
    if (!self || !self->lessonCurrent(ticket)) co_return;
    co_await player->volume(state().volume);
    if (!self || !self->lessonCurrent(ticket)) co_return;
    // The playing flag is not set here; it follows the player's own signal in onPlayingChanged.
    emit(state().copyWith({.loadingLesson = false}));
  } catch (...) {
    if (self) self->playerError(std::current_exception());
  }
}

Task<void> AcademyCubit::seek(std::int64_t positionMs) {
  if (!valid() || !selectedIsAudio() || state().loadingLesson || m_attachmentOpen) co_return;
  const QPointer<AcademyCubit> self(this);
  const auto academy = m_academy;
  const auto player = m_player;
  const std::int64_t duration = selectedDurationMs();
  // The target is held between 0 and the duration; with a duration of 0 it is 0.
  const std::int64_t target = std::clamp<std::int64_t>(positionMs, 0, duration);
  const Generation::Ticket ticket = m_lessonGeneration.current();
  // The jump itself is not heard: measuring starts again at the target.
  m_lastPositionMs = target;
  m_listenClock.reset();
  try {
    // A paused lesson skips the restart: only its position changes, and togglePlay later starts
    // from there.
    if (state().playing) {
      m_counting = false;
      emit(state().copyWith({.loadingLesson = true, .clearError = true}));
      co_await player->pause();
      if (!self || !self->lessonCurrent(ticket)) co_return;
      // Tickets are short-lived: every restart asks for a fresh URL.
      const Result<QUrl> url = co_await academy->media(state().selected->uuid);
      if (!self || !self->lessonCurrent(ticket)) co_return;
      if (url.isFailure()) {
        emit(state().copyWith({.loadingLesson = false, .error = url.error()}));
        co_return;
      }
      // A jump right to the end leaves counting off, so the completed signal that follows it is
      // ignored by onCompleted.
      m_counting = target < duration;
      co_await player->play(url.value(), milliseconds(target));
      if (!self || !self->lessonCurrent(ticket)) co_return;
      co_await player->speed(state().speed);
      if (!self || !self->lessonCurrent(ticket)) co_return;
      co_await player->volume(state().volume);
      if (!self || !self->lessonCurrent(ticket)) co_return;
    }
    emit(state().copyWith(
        {.progress = state().progress.copyWith({.positionMs = target}), .loadingLesson = false, .pending = true}));
    co_await persist();
  } catch (...) {
    if (self) self->playerError(std::current_exception());
  }
}

Task<void> AcademyCubit::setVolume(double volume) {
  return playerSetting([volume](AcademyAudioService& player) { return player.volume(volume); }, {.volume = volume});
}

Task<void> AcademyCubit::setSpeed(double rate) {
  return playerSetting([rate](AcademyAudioService& player) { return player.speed(rate); }, {.speed = rate});
}

// The new value is shown only after the player has carried out the command; if it throws, the
// state keeps the old value. The local shared pointer keeps the player alive for the command.
Task<void> AcademyCubit::playerSetting(std::function<Task<void>(AcademyAudioService&)> command,
                                       AcademyState::Changes shown) {
  if (!valid()) co_return;
  const QPointer<AcademyCubit> self(this);
  const auto player = m_player;
  try {
    auto sent = command(*player);
    co_await std::move(sent);
  } catch (...) {
    if (self) self->playerError(std::current_exception());
    co_return;
  }
  if (self && self->valid()) emit(state().copyWith(shown));
}

void AcademyCubit::onPlayingChanged(bool playing) {
  // While an attachment is open, the pause made for it must not be taken for the user's.
  if (!valid() || !selectedIsAudio() || m_attachmentOpen) return;
  emit(state().copyWith({.playing = playing}));
}

void AcademyCubit::onPosition(milliseconds position) {
  if (!valid() || !selectedIsAudio() || !state().playing) return;
  const std::int64_t at = std::clamp<std::int64_t>(position.count(), 0, selectedDurationMs());
  // The stretch since the last report, say 10 000 to 11 000 ms, is judged together with the real
  // time that passed and the speed, and is recorded only if that test accepts it.
  if (ListeningCoverage::heard(m_lastPositionMs, at, m_listenClock.elapsedMs(), state().speed)) {
    m_coverage.record(m_lastPositionMs, at);
  }
  // The starting point moves on even when the stretch was not counted, so one rejected jump does
  // not spoil the next report.
  m_lastPositionMs = at;
  m_listenClock.reset();
  // The reset alone leaves a stopped stopwatch stopped, so it is started here for the next
  // stretch.
  m_listenClock.start();
  emit(state().copyWith({.progress = state().progress.copyWith({.positionMs = at}), .pending = true}));
}

void AcademyCubit::onCompleted() {
  if (!valid() || !selectedIsAudio() || m_attachmentOpen || !m_counting) return;
  // Turned off at once, so a repeated completed signal finds nothing to count.
  m_counting = false;
  const std::int64_t duration = selectedDurationMs();
  // A mark given earlier stays, whatever the coverage says; without one, the end of the audio
  // completes the lesson only if enough of it was heard.
  const bool completed = m_coverage.completes(duration) || state().progress.completed;
  emit(state().copyWith({.progress = state().progress.copyWith({.positionMs = duration, .completed = completed}),
                         .playing = false,
                         .pending = true}));
  detach(persist());
}

void AcademyCubit::playerError(std::exception_ptr error, StackTrace trace) {
  // Counting ends even when the session is over and nothing may be shown.
  m_counting = false;
  if (!valid()) return;
  AcademyState::Changes changes{.playing = false,
                                .loadingLesson = false,
                                .error = AppErrorMapper::fromObject(error, trace, academyContext())};
  // Only a load under way becomes a failure; in any other status the catalogue stays as it is and
  // just the error is added.
  if (state().status == AcademyStatus::loading) changes.status = AcademyStatus::failure;
  emit(state().copyWith(changes));
}

// --- Progress ----------------------------------------------------------------------------------

Task<void> AcademyCubit::persist() {
  // Writes to the queue, not to the server, and leaves pending set: only a confirmed send or a
  // discard clears it in flush.
  if (!valid() || !state().pending || !state().selected) co_return;
  const QPointer<AcademyCubit> self(this);
  const auto queue = m_queue;
  // The record is taken before the wait, so the list update below concerns the lesson that was
  // written even if another one has been opened since.
  const AcademyPendingProgress record{state().selected->uuid, state().selected->fileVersion, state().progress};
  try {
    co_await queue->put(m_owner, record, m_coverage.intervals());
  } catch (...) {
    if (self) self->playerError(std::current_exception());
    co_return;
  }
  if (!self || !self->valid()) co_return;
  // The list shows the lesson's progress as it now stands (its completed mark above all).
  QList<AcademyLessonBo> items = state().items;
  for (AcademyLessonBo& item : items) {
    if (item.uuid == record.uuid) item = item.withProgress(record.progress);
  }
  AcademyState::Changes changes{.items = items};
  // The welcome lesson is held apart from the items and needs the same update.
  if (state().welcome && state().welcome->uuid == record.uuid) {
    changes.welcome = state().welcome->withProgress(record.progress);
  }
  emit(state().copyWith(changes));
}

Task<void> AcademyCubit::flush() {
  // One flush at a time: a second would send the same records again while the first still waits
  // for its answers.
  if (!valid() || m_flushing || state().status != AcademyStatus::ready) co_return;
  const QPointer<AcademyCubit> self(this);
  m_flushing = true;
  // Clears the flag on each of the many ways out, exceptions included; otherwise no later flush
  // would run.
  const OnScopeExit done([self] {
    if (self) self->m_flushing = false;
  });
  const auto academy = m_academy;
  const auto queue = m_queue;
  const auto player = m_player;
  const QString owner = m_owner;
  const auto stillOn = [&self] { return self && self->valid() && self->state().status == AcademyStatus::ready; };

  try {
    // Puts the open lesson's latest progress into the queue before the queue is read, so it goes
    // out with this round.
    co_await persist();
    if (!self || !self->valid()) co_return;
    const QList<AcademyPendingProgress> records = co_await queue->read(owner);

    for (const AcademyPendingProgress& record : records) {
      // Asked for each record, since an access check may have closed the catalogue while the one
      // before was being sent.
      if (!stillOn()) co_return;
      const auto settled = std::make_shared<AsyncEvent>();
      // Announced before the request starts, so that select can see the send and wait for its
      // outcome.
      m_sending = Sending{record.uuid, record.version, settled};
      const auto settle = [self, settled] {
        // Compares the event because this action can run twice for one record, and must only
        // withdraw its own announcement. Those waiting are woken even if the cubit is gone.
        if (self && self->m_sending && self->m_sending->settled == settled) self->m_sending.reset();
        settled->set();
      };
      // Runs at the end of each pass, after the queue was updated, so a waiting select reads the
      // settled queue.
      const OnScopeExit settledAtLast(settle);
      const Result<AcademyProgressBo> saved =
          co_await academy->saveProgress(record.uuid, record.version, record.progress);
      if (!self || !self->valid()) co_return;

      if (saved.isSuccess()) {
        const AcademyProgressBo& server = saved.value();
        // Remembered before the wait on the queue, so an opening that read the lesson earlier
        // still finds the newer progress.
        rememberConfirmed(record.uuid, record.version, server);
        if (isOpen(record.uuid, record.version)) {
          const AcademyProgressBo local = state().progress;
          // The user may have gone on during the send: sent at 30 000 ms and now at 35 000, the
          // state takes the new revision but stays pending for the next round.
          emit(state().copyWith({.progress = local.copyWith({.revision = std::max(local.revision, server.revision)}),
                                 .pending = !local.sameValues(record.progress)}));
        }
        co_await queue->acknowledge(owner, record, server.revision, true);
        if (!self || !self->valid()) co_return;
        continue;
      }

      const AppError saveError = saved.error();
      if (saveError.code() != AppErrorCode::conflict && saveError.code() != AppErrorCode::notFound) {
        // Offline or a server error: this record and the later ones wait for the next flush.
        emit(state().copyWith({.error = saveError}));
        co_return;
      }

      // Taken before the waits below, to tell later whether the lesson was opened anew in the
      // meantime.
      const Generation::Ticket ticket = m_lessonGeneration.current();
      if (isOpen(record.uuid, record.version)) {
        // Saves what changed locally during the send before the record's fate is decided.
        co_await persist();
        if (!self || !self->valid()) co_return;
      }
      // Stays empty when the server said the lesson does not exist; it is read again only after a
      // conflict.
      std::optional<Result<AcademyLessonBo>> reread;
      if (saveError.code() == AppErrorCode::conflict) {
        reread = co_await academy->lesson(record.uuid);
        if (!self || !self->valid()) co_return;
      }

      if (reread && reread->isSuccess() && reread->value().fileVersion == record.version) {
        // Someone else saved this version: keep the local values on the server's revision, so the
        // next flush overwrites the server's record with them.
        const std::int64_t serverRevision = reread->value().progress.revision;
        if (m_lessonGeneration.isCurrent(ticket) && isOpen(record.uuid, record.version)) {
          const AcademyProgressBo local = state().progress;
          // Local revision 4 against the server's 7 gives 7, with the local values kept and still
          // pending.
          emit(state().copyWith({.progress = local.copyWith({.revision = std::max(local.revision, serverRevision)}),
                                 .pending = true,
                                 .error = saveError}));
          // Writes the raised revision to the queue before the sent record is acknowledged.
          co_await persist();
          if (!self || !self->valid()) co_return;
        }
        co_await queue->acknowledge(owner, record, serverRevision, false);
        if (!self || !self->valid()) co_return;
        continue;
      }
      // A failed reread other than not found leaves open what became of the lesson, so the record
      // stays queued and the round ends.
      if (reread && reread->isFailure() && reread->error().code() != AppErrorCode::notFound) {
        emit(state().copyWith({.error = reread->error()}));
        co_return;
      }

      // The lesson is gone, or its file was replaced: this progress belongs to nothing any more.
      co_await queue->discard(owner, record.uuid, record.version);
      if (!self || !self->valid()) co_return;
      // The lesson is not on screen, or was opened anew meanwhile: dropping the queued record was
      // all there was to do.
      if (!isOpen(record.uuid, record.version) || !m_lessonGeneration.isCurrent(ticket)) continue;
      // An empty reread means the save itself answered not found; a failed one, that the lesson
      // vanished between the conflict and the reread.
      if (!reread || reread->isFailure()) {
        m_lessonGeneration.next();
        co_await player->stop();
        if (!self || !self->valid()) co_return;
        // Pending goes off together with the media, so a later persist does not queue the
        // discarded progress again.
        emit(state().copyWith({.playing = false, .pending = false, .error = saveError, .clearMedia = true}));
      } else {
        // Must come before select, which begins with persist: a pending state would write the
        // replaced file's progress back into the queue.
        emit(state().copyWith({.pending = false, .error = saveError}));
        settle();  // the opening below must not wait for this flush
        co_await select(reread->value());
        if (!self || !self->valid()) co_return;
      }
    }
  } catch (...) {
    if (self) self->playerError(std::current_exception());
  }
}

// --- Access ------------------------------------------------------------------------------------

Task<void> AcademyCubit::checkAccess() {
  if (!valid() || m_checkingAccess) co_return;
  const QPointer<AcademyCubit> self(this);
  m_checkingAccess = true;
  const OnScopeExit done([self] {
    if (self) self->m_checkingAccess = false;
  });
  const auto academy = m_academy;
  const auto player = m_player;

  try {
    const Result<AcademyAccessBo> access = co_await academy->access();
    if (!self || !self->valid()) co_return;
    if (access.isFailure() || !access.value().enabled) {
      // Openings and searches under way end at their next check and cannot refill the catalogue
      // after it is cleared.
      m_lessonGeneration.next();
      m_searchGeneration.next();
      m_searchDebounce.cancel();
      // Comes before the clearing, while the lesson is still in the state for persist to read.
      co_await persist();
      if (!self || !self->valid()) co_return;
      co_await player->stop();
      if (!self || !self->valid()) co_return;
      AcademyState::Changes cleared =
          catalogueCleared(access.isFailure() ? AcademyStatus::failure : AcademyStatus::disabled);
      // The search cut off above returns without a word once its ticket is outdated, so its flag
      // is taken down here.
      cleared.searching = false;
      if (access.isFailure()) cleared.error = access.error();
      emit(state().copyWith(cleared));
      co_return;
    }

    // An opening under way reads the lesson itself, so there is nothing to check.
    if (!state().selected || state().loadingLesson) co_return;
    const QString uuid = state().selected->uuid;
    const QString version = state().selected->fileVersion;
    const Result<AcademyLessonBo> lesson = co_await academy->lesson(uuid);
    if (!self || !self->valid() || !state().selected || state().selected->uuid != uuid) co_return;
    if (lesson.isFailure()) {
      const AppErrorCode code = lesson.error().code();
      // Other failures (offline, say) say nothing about the lesson: the next check asks again.
      if (code != AppErrorCode::notFound && code != AppErrorCode::permission) co_return;
      // The lesson is gone or no longer allowed, so anything still running for it must not show
      // its media again.
      m_lessonGeneration.next();
      co_await persist();
      if (!self || !self->valid()) co_return;
      co_await player->stop();
      if (!self || !self->valid()) co_return;
      emit(state().copyWith({.playing = false, .loadingLesson = false, .error = lesson.error(), .clearMedia = true}));
    } else if (lesson.value().fileVersion != version) {
      // The file was replaced: opening the lesson again brings the new version, its progress and
      // its heard intervals.
      co_await select(lesson.value());
    }
  } catch (...) {
    if (!self || !self->valid()) co_return;
    const std::exception_ptr error = std::current_exception();
    // The failure status is set here because playerError changes it only while loading; the call
    // after it adds the error.
    emit(state().copyWith({.status = AcademyStatus::failure, .playing = false, .clearMedia = true}));
    playerError(error);
  }
}

// --- Closing -----------------------------------------------------------------------------------

void AcademyCubit::close() {
  // A second call finds the cubit closing or closed and does nothing, so the last write and the
  // release happen once.
  if (isClosed() || m_closing) return;
  m_accessTimer.cancel();
  m_flushTimer.cancel();
  m_searchDebounce.cancel();

  // What persist would write now; after the session has changed nothing is written.
  std::optional<AcademyPendingProgress> last;
  // Has to be worked out before m_closing is set, because valid() is false from then on.
  if (valid() && state().pending && state().selected) {
    last = AcademyPendingProgress{state().selected->uuid, state().selected->fileVersion, state().progress};
  }

  // From here on valid() is false, so coroutines that resume later stop at their next check.
  m_closing = true;
  m_lessonGeneration.next();
  m_searchGeneration.next();
  // The signals are cut before the player is handed over, so it cannot call back during its
  // release. The const view keeps the Qt container from copying itself for the loop.
  for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions)) disconnect(subscription);
  m_subscriptions.clear();

  // The quit waits for this before the local store closes.
  finalWrites().track(
      finishClosing(std::move(m_queue), std::move(m_player), m_owner, std::move(last), m_coverage.intervals()));
  // Operations still waiting hold their own copies of the services, so dropping the members does
  // not pull anything away from them.
  m_academy.reset();
  m_links.reset();
  Cubit::close();
}

}  // namespace qv
