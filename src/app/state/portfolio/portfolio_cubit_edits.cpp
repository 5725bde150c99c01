// The portfolio's edits: layout moves, folders, entry flags and aliases, deletions and temporary
// apps, each through one of the two edit conventions of the holder.
#include "state/portfolio/portfolio_cubit.h"
#include "state/portfolio/portfolio_notice.h"

#include "services/storage/draft_keeper.h"

#include <algorithm>

namespace qv {
namespace {

// Turns each portfolio edit into a patch, a function from one overview to another, and runs it
// through a shared edit routine. Layout moves compute a whole new arrangement and meet in
// saveLayout, and entry changes meet in updateEntry; both show their result before the backend
// answers. Creations instead wait for the answer and look for an element that landed although the
// reply was lost. Typed names travel with a draft key, so the draft keeper hears of the text when
// it is asked for and when it is confirmed. After each suspension that is followed by member
// access, the code checks that the cubit still exists.
int positionOf(const QList<PortfolioItemBo>& items, const QString& uuid) {
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i].uuid == uuid) return int(i);
  return -1;
}

// Same contract as the entry overload, -1 when the uuid is missing. Having both under one name
// lets the arrangedLike template work on folders and entries alike.
int positionOf(const QList<PortfolioFolderBo>& folders, const QString& uuid) {
  for (qsizetype i = 0; i < folders.size(); ++i)
    if (folders[i].uuid == uuid) return int(i);
  return -1;
}

// The backend keeps one ordering per entry type, so tracked and temporary entries are each
// numbered 0, 1, … in list order.
void renumberPerType(QList<PortfolioItemBo>& items) {
  int tracked = 0;
  int temporary = 0;
  for (auto& item : items) {
    // A reference, so the increment below advances the counter of this entry's own type. Tracked
    // A, temporary T, tracked B get 0, 0, 1.
    int& next = item.type == PortfolioItemType::temporary ? temporary : tracked;
    item = item.copyWith({.sortOrder = next++});
  }
}

// Where a dragged element lands among the others once it is taken out: just before the target,
// or just after it.
int dropIndex(int from, int target, bool beforeTarget) {
  // The slot is counted with the dragged element still in the list; taking it out shifts later
  // slots down by one. From 1 to before 3 gives slot 3, then index 2; from 3 to after 1 gives slot
  // 2, which stays 2.
  const int slot = beforeTarget ? target : target + 1;
  return from < slot ? slot - 1 : slot;
}

using OverviewPatch = std::function<PortfolioOverviewBo(const PortfolioOverviewBo&)>;

// The edits as patches: each gives the same overview when applied twice, and leaves an overview
// without its target as it is.

OverviewPatch renamingFolder(QString uuid, QString name) {
  // The patch owns its strings because it can run after the coroutine that built it has moved on.
  // A uuid that matches no folder leaves the names untouched.
  return [uuid = std::move(uuid), name = std::move(name)](const PortfolioOverviewBo& overview) {
    QList<PortfolioFolderBo> folders = overview.folders;
    for (auto& folder : folders)
      if (folder.uuid == uuid) folder = folder.copyWith({.name = name});
    return overview.copyWith({.folders = folders});
  };
}

// Its entries move to the top level.
OverviewPatch removingFolder(QString uuid) {
  return [uuid = std::move(uuid)](const PortfolioOverviewBo& overview) {
    QList<PortfolioFolderBo> folders = overview.folders;
    folders.removeIf([&uuid](const PortfolioFolderBo& folder) { return folder.uuid == uuid; });
    QList<PortfolioItemBo> items = overview.items;
    // Cleared in the same patch that drops the folder, so no overview comes out with entries
    // pointing at the folder just removed.
    for (auto& item : items)
      if (item.folderUuid == uuid) item = item.copyWith({.clearFolder = true});
    return overview.copyWith({.folders = folders, .items = items});
  };
}

OverviewPatch appendingFolder(PortfolioFolderBo created) {
  return [created = std::move(created)](const PortfolioOverviewBo& overview) {
    // Keyed by uuid: a folder that a refresh already brought in, or that existed before the
    // creation, is not listed twice.
    if (positionOf(overview.folders, created.uuid) >= 0) return overview;
    return overview.copyWith({.folders = overview.folders + QList{created}});
  };
}

// The change function may run more than once on different versions of the entry, so it has to set
// absolute values and not flip or add to what it finds.
OverviewPatch changingItem(QString uuid, std::function<PortfolioItemBo(const PortfolioItemBo&)> change) {
  return [uuid = std::move(uuid), change = std::move(change)](const PortfolioOverviewBo& overview) {
    QList<PortfolioItemBo> items = overview.items;
    const int at = positionOf(items, uuid);
    if (at < 0) return overview;
    items[at] = change(items[at]);
    return overview.copyWith({.items = items});
  };
}

OverviewPatch removingItem(QString uuid) {
  return [uuid = std::move(uuid)](const PortfolioOverviewBo& overview) {
    QList<PortfolioItemBo> items = overview.items;
    // removeIf returns how many entries it removed; zero means the target is already gone and the
    // overview goes back as it came.
    if (!items.removeIf([&uuid](const PortfolioItemBo& item) { return item.uuid == uuid; })) return overview;
    return overview.copyWith({.items = items});
  };
}

// The places of `ordered` (entries or folders) inside `list` follow `ordered`'s order; those
// `ordered` does not name stay where they are. `place` gives a named one its arranged fields.
template <typename Element, typename Place>
QList<Element> arrangedLike(const QList<Element>& list, const QList<Element>& ordered, Place place) {
  // Slots holds the positions that named elements occupy, and named holds those elements. With
  // list A, B, X, C and ordered C, A, B the slots are 0, 1, 3, and the result is C, A, X, B.
  QList<qsizetype> slots;
  QList<Element> named;
  for (qsizetype i = 0; i < list.size(); ++i)
    if (positionOf(ordered, list[i].uuid) >= 0) {
      slots << i;
      named << list[i];
    }
  // Every element in named was found in ordered above, so neither lookup here can give -1.
  std::stable_sort(named.begin(), named.end(), [&ordered](const Element& a, const Element& b) {
    return positionOf(ordered, a.uuid) < positionOf(ordered, b.uuid);
  });
  QList<Element> arranged = list;
  // Slots and named have the same length, and slots ascends, so the sorted elements fill the freed
  // places from the front. Content comes from the current list; ordered only supplies what place
  // copies over.
  for (qsizetype i = 0; i < slots.size(); ++i) arranged[slots[i]] = place(named[i], ordered[positionOf(ordered, named[i].uuid)]);
  return arranged;
}

// A layout save's arrangement (the folders' order, each entry's folder and order) over any
// overview: what it does not name (an app added elsewhere) keeps its place, names and flags come
// from the overview, and an entry whose folder has gone meanwhile stays where the overview has it.
OverviewPatch arrangingAs(PortfolioOverviewBo layout) {
  // Folders are arranged first because the entry step checks folder membership against that
  // result.
  return [layout = std::move(layout)](const PortfolioOverviewBo& overview) {
    const QList<PortfolioFolderBo> folders = arrangedLike(
        overview.folders, layout.folders, [](const PortfolioFolderBo& folder, const PortfolioFolderBo& arranged) {
          return folder.copyWith({.sortOrder = arranged.sortOrder});
        });
    const QList<PortfolioItemBo> items =
        arrangedLike(overview.items, layout.items, [&folders](const PortfolioItemBo& item, const PortfolioItemBo& arranged) {
          // Starts with the order alone. The folder field is added only when the layout puts the
          // entry at the top level or in a folder that still exists; otherwise the entry's present
          // folder is kept.
          PortfolioItemBo::Changes changes{.sortOrder = arranged.sortOrder};
          if (!arranged.folderUuid) changes.clearFolder = true;
          else if (positionOf(folders, *arranged.folderUuid) >= 0) changes.folderUuid = arranged.folderUuid;
          return item.copyWith(changes);
        });
    return overview.copyWith({.folders = folders, .items = items});
  };
}

}  // namespace

void PortfolioCubit::setDraftStore(std::shared_ptr<DraftStore> drafts) {
  // Edits already running hold their own pointer to the previous keeper, so they still confirm
  // their text there after this replacement.
  m_texts = std::make_shared<DraftKeeper>(std::move(drafts), m_owner);
}

// A rename has one key per folder, so drafts for two folders do not overwrite each other. Creation
// has no uuid yet and shares the single key folder-new.
QString PortfolioCubit::folderNameDraftKey(const std::optional<QString>& folderUuid) {
  return folderUuid ? QStringLiteral("folder-name/") + *folderUuid : QStringLiteral("folder-new");
}

QString PortfolioCubit::aliasDraftKey(const QString& itemUuid) { return QStringLiteral("app-alias/") + itemUuid; }

QString PortfolioCubit::temporaryAppDraftKey() { return QStringLiteral("temporary-app-new"); }

// Shows the given arrangement at once and sends both complete lists, even when only one of them
// changed. The running patch carries only the arrangement, so laying it over a newer overview does
// not bring back old names or flags.
Task<void> PortfolioCubit::saveLayout(PortfolioOverviewBo next) {
  auto saving = optimisticEdit<PortfolioOverviewBo>(
      {.overview = next},
      [service = m_service, folders = next.folders, items = next.items] {
        return service->saveLayout(folders, items);
      },
      {},
      {.running = arrangingAs(next),
       .answered = [](const Result<PortfolioOverviewBo>& answer) { return arrangingAs(answer.value()); },
       .overview = [](const Result<PortfolioOverviewBo>& answer) { return answer.value(); }});
  co_await std::move(saving);
}

// Takes the entry out, gives it its new folder and puts it back at an index of the whole entry
// list, not of the folder. No index means the end of the list; an unknown uuid ends without a
// request.
Task<void> PortfolioCubit::moveItem(QString uuid, std::optional<QString> folderUuid, std::optional<int> atIndex) {
  if (!canStartEdit()) co_return;
  QList<PortfolioItemBo> items = state().overview.items;
  const int from = positionOf(items, uuid);
  if (from < 0) co_return;
  PortfolioItemBo moved = items.takeAt(from);
  moved = folderUuid ? moved.copyWith({.folderUuid = folderUuid}) : moved.copyWith({.clearFolder = true});
  // The entry is already out of the list here, so size() is a valid index and means append. With
  // three entries left, an index of 9 becomes 3 and -2 becomes 0.
  const int at = atIndex ? std::clamp(*atIndex, 0, int(items.size())) : int(items.size());
  items.insert(at, moved);
  // Has to follow the insertion, since the numbers are read off the final list order.
  renumberPerType(items);
  auto saving = saveLayout(state().overview.copyWith({.items = items}));
  co_await std::move(saving);
}

// The entry also takes over the target's folder, so dropping next to an entry in another folder
// moves it there. Dropping an entry on itself does nothing.
Task<void> PortfolioCubit::moveItemRelative(QString uuid, QString targetUuid, bool before) {
  const QList<PortfolioItemBo>& items = state().overview.items;
  const int from = positionOf(items, uuid);
  const int target = positionOf(items, targetUuid);
  if (from < 0 || target < 0 || from == target) co_return;
  auto moving = moveItem(uuid, items[target].folderUuid, dropIndex(from, target, before));
  co_await std::move(moving);
}

// The second index is the folder's final position, counted after it has been taken out. Moving 0
// to 2 in A, B, C gives B, C, A.
Task<void> PortfolioCubit::reorderFolders(int from, int to) {
  if (!canStartEdit()) co_return;
  QList<PortfolioFolderBo> folders = state().overview.folders;
  if (from < 0 || from >= folders.size()) co_return;
  // The range check on the source index has already ruled out an empty list, so the upper bound is
  // at least 0 and the clamp is well defined.
  to = std::clamp(to, 0, int(folders.size()) - 1);
  folders.move(from, to);
  // All folders are renumbered, because one move shifts each folder between the two positions.
  for (qsizetype i = 0; i < folders.size(); ++i) folders[i] = folders[i].copyWith({.sortOrder = int(i)});
  auto saving = saveLayout(state().overview.copyWith({.folders = folders}));
  co_await std::move(saving);
}

// dropIndex takes a before flag while this method takes an after flag, hence the negation below.
Task<void> PortfolioCubit::reorderFolderRelative(QString uuid, QString targetUuid, bool after) {
  const QList<PortfolioFolderBo>& folders = state().overview.folders;
  const int from = positionOf(folders, uuid);
  const int target = positionOf(folders, targetUuid);
  if (from < 0 || target < 0 || from == target) co_return;
  auto moving = reorderFolders(from, dropIndex(from, target, !after));
  co_await std::move(moving);
}

// The trimmed name goes to the backend and the raw text to the draft keeper. A blank name ends
// here, before any draft or request is touched.
Task<void> PortfolioCubit::createFolder(QString name) {
  const QString typed = name;
  name = name.trimmed();
  if (name.isEmpty()) co_return;
  const QString key = folderNameDraftKey(std::nullopt);
  m_texts->asked(key, typed);
  // A new creation replaces the watch for an earlier unconfirmed one, but only if it can start; a
  // refused attempt leaves that watch running.
  if (canStartEdit()) stopLandingWatch();
  // The backend keeps folder names unique whatever their letter case.
  const LandedFinder<PortfolioFolderBo> find = [name](const PortfolioOverviewBo& overview) -> std::optional<PortfolioFolderBo> {
    for (const auto& folder : overview.folders)
      if (folder.name.trimmed().compare(name, Qt::CaseInsensitive) == 0) return folder;
    return std::nullopt;
  };
  // Guarded, because the cubit can be destroyed while the request is in flight; the members read
  // further down are reached only after this pointer is checked.
  QPointer<PortfolioCubit> self(this);
  auto creating = waitingEdit<Landed<PortfolioFolderBo>>(
      {},
      [self, service = m_service, name, texts = m_texts, key, typed, find] {
        return DraftKeeper::confirming<Landed<PortfolioFolderBo>>(
            texts, key, typed, createdOrFound<PortfolioFolderBo>(self, service->createFolder(name), find));
      },
      [](const PortfolioState& current, const Result<Landed<PortfolioFolderBo>>& answer) {
        // Starts from the expanded set at answer time, not at request time, so folders opened
        // while waiting stay open.
        QSet<QString> expanded = current.expandedFolderUuids;
        expanded.insert(answer.value().value.uuid);
        return PortfolioState::Changes{
            .expandedFolderUuids = expanded,
            .notice = QString(answer.value().existed ? portfolio_notice::kFolderExists : portfolio_notice::kFolderCreated)};
      },
      {.answered = [](const Result<Landed<PortfolioFolderBo>>& answer) { return appendingFolder(answer.value().value); }},
      unconfirmedCreate(portfolio_notice::kFolderUnconfirmed));
  const auto answer = co_await std::move(creating);
  // Success and definite failures are finished at this point. Only an unknown outcome, where the
  // folder may or may not have been created, goes on to the watch.
  if (!self || !answer || answer->isSuccess() || !answer->error().outcomeUnknown()) co_return;
  // The same finder serves the immediate lookup and the later watch, so both agree on what counts
  // as the created folder. If it turns up later, the draft is confirmed then with the same key and
  // raw text.
  watchForLanding([find](const PortfolioOverviewBo& overview) { return find(overview).has_value(); },
                  QString(portfolio_notice::kFolderCreated),
                  [texts = m_texts, key, typed] { texts->confirmed(key, typed); });
}

Task<void> PortfolioCubit::renameFolder(QString uuid, QString name) {
  const QString typed = name;
  name = name.trimmed();
  // Checked before the draft keeper is told, so a blank name or a folder that has gone leaves the
  // draft alone.
  if (name.isEmpty() || positionOf(state().overview.folders, uuid) < 0) co_return;
  const QString key = folderNameDraftKey(uuid);
  m_texts->asked(key, typed);
  // One patch produces both the state shown at once and the version for overviews that arrive
  // while the request runs, so the two cannot differ.
  const OverviewPatch renaming = renamingFolder(uuid, name);
  auto editing = optimisticEdit<PortfolioFolderBo>(
      {.overview = renaming(state().overview)},
      [service = m_service, uuid, name, texts = m_texts, key, typed] {
        return DraftKeeper::confirming<PortfolioFolderBo>(texts, key, typed, service->renameFolder(uuid, name));
      },
      [](const PortfolioState&, const Result<PortfolioFolderBo>&) {
        return PortfolioState::Changes{.notice = QString(portfolio_notice::kFolderRenamed)};
      },
      {.running = renaming});
  co_await std::move(editing);
}

// No item request is sent for the folder's entries; the patch moves them to the top level locally
// and the backend gets the folder deletion alone.
Task<void> PortfolioCubit::deleteFolder(QString uuid) {
  if (positionOf(state().overview.folders, uuid) < 0) co_return;
  const OverviewPatch removing = removingFolder(uuid);
  auto deleting = optimisticEdit<void>(
      {.overview = removing(state().overview)}, [service = m_service, uuid] { return service->deleteFolder(uuid); },
      [](const PortfolioState&, const Result<void>&) {
        return PortfolioState::Changes{.notice = QString(portfolio_notice::kFolderDeleted)};
      },
      {.running = removing});
  co_await std::move(deleting);
}

// Shared path of the flag toggles and the alias edit. An empty draft key means that no typed text
// belongs to the change, and the draft keeper is then left out entirely.
Task<void> PortfolioCubit::updateEntry(QString uuid, std::function<PortfolioItemBo(const PortfolioItemBo&)> change,
                                       QString draftKey, QString typed) {
  const QList<PortfolioItemBo>& items = state().overview.items;
  const int at = positionOf(items, uuid);
  if (at < 0) co_return;
  if (!draftKey.isEmpty()) m_texts->asked(draftKey, typed);
  const OverviewPatch changing = changingItem(uuid, change);
  // The changed entry for the request is computed while the arguments are built, before the new
  // state is shown, so it derives from the entry as it was.
  auto updating = optimisticEdit<PortfolioItemBo>(
      {.overview = changing(state().overview)},
      [service = m_service, changed = change(items[at]), texts = m_texts, draftKey, typed] {
        if (draftKey.isEmpty()) return service->updateItem(changed);
        return DraftKeeper::confirming<PortfolioItemBo>(texts, draftKey, typed, service->updateItem(changed));
      },
      {}, {.running = changing});
  co_await std::move(updating);
}

// The flag is set to the opposite of what is shown now, so that applying the change again over a
// refreshed entry keeps it.
Task<void> PortfolioCubit::togglePaused(QString uuid) {
  const int at = positionOf(state().overview.items, uuid);
  // An unknown uuid gives false here, which has no effect because updateEntry returns when it
  // cannot find the entry.
  const bool paused = at >= 0 && !state().overview.items[at].paused;
  auto updating = updateEntry(uuid, [paused](const PortfolioItemBo& item) { return item.copyWith({.paused = paused}); });
  co_await std::move(updating);
}

Task<void> PortfolioCubit::toggleFavorite(QString uuid) {
  const int at = positionOf(state().overview.items, uuid);
  const bool favorite = at >= 0 && !state().overview.items[at].favorite;
  auto updating =
      updateEntry(uuid, [favorite](const PortfolioItemBo& item) { return item.copyWith({.favorite = favorite}); });
  co_await std::move(updating);
}

// Whitespace at the ends is dropped and inner runs become one space, while the draft keeps the raw
// text. A temporary entry has its name changed instead of an alias, and a blank text leaves that
// name as it is; for other entries blank removes the alias.
Task<void> PortfolioCubit::setAlias(QString uuid, QString text) {
  const QString alias = text.simplified();
  auto updating = updateEntry(uuid, [alias](const PortfolioItemBo& item) {
    if (item.type == PortfolioItemType::temporary)
      return alias.isEmpty() ? item : item.copyWith({.name = alias});
    return alias.isEmpty() ? item.copyWith({.clearAlias = true}) : item.copyWith({.alias = alias});
  }, aliasDraftKey(uuid), text);
  co_await std::move(updating);
}

// The entry disappears at once and the selection moves with it. The impact panel is reset, and the
// selection remembered for the next time, only after the backend has confirmed.
Task<void> PortfolioCubit::deleteItem(QString uuid) {
  QList<PortfolioItemBo> remaining = state().overview.items;
  const int at = positionOf(remaining, uuid);
  if (at < 0) co_return;
  const PortfolioItemBo deleted = remaining.takeAt(at);
  std::optional<QString> selection = state().selectedItemUuid;
  // Only a deleted selection moves, and it goes to the first remaining entry: deleting selected B
  // from A, B, C selects A. Deleting the last entry leaves nothing selected.
  if (selection == uuid) selection = remaining.isEmpty() ? std::nullopt : std::optional(remaining.first().uuid);

  PortfolioState::Changes shown{.overview = state().overview.copyWith({.items = remaining})};
  // Always named, so a failure restores the selection of before together with the entry.
  if (selection) shown.selectedItemUuid = selection;
  else shown.clearSelectedItem = true;

  QPointer<PortfolioCubit> self(this);
  auto deleting = optimisticEdit<void>(
      shown, [service = m_service, deleted, owner = m_owner] { return service->deleteItem(deleted, owner); },
      [](const PortfolioState&, const Result<void>&) {
        return PortfolioState::Changes{.notice = QString(portfolio_notice::kAppDeleted),
                                       .deleteImpactStatus = PortfolioOperationStatus::idle,
                                       .clearDeleteImpact = true};
      },
      {.running = removingItem(uuid)});
  const auto answer = co_await std::move(deleting);
  if (!self || !answer || answer->isFailure()) co_return;
  // An impact still loading was for the entry just deleted.
  m_deleteImpactGeneration.next();
  if (!selection) co_return;
  // Copied into locals, so the save does not depend on members if the cubit goes away while it
  // runs.
  const auto preferences = m_preferences;
  const QString owner = m_owner;
  const QString remembered = *selection;
  co_await preferences->saveLastPortfolioItem(owner, remembered);
}

// Each load takes a new ticket, so when the user moves quickly between entries only the latest
// answer is shown.
Task<void> PortfolioCubit::loadDeleteImpact(QString uuid) {
  if (!isActive()) co_return;
  const QList<PortfolioItemBo>& items = state().overview.items;
  const int at = positionOf(items, uuid);
  if (at < 0) co_return;
  // A copy, because the list reference belongs to a state that the emit below replaces and the
  // entry is still needed for the request.
  const PortfolioItemBo item = items[at];
  const Generation::Ticket ticket = m_deleteImpactGeneration.next();
  emitChanges({.deleteImpactStatus = PortfolioOperationStatus::loading, .clearError = true});

  QPointer<PortfolioCubit> self(this);
  const auto service = m_service;
  const Result<TrackedAppDeleteImpactBo> answer = co_await service->deleteImpact(item);
  // A newer load, a completed deletion or clearDeleteImpact moves the generation on, and a late
  // answer must not reopen the panel.
  if (!self || !isActive() || !m_deleteImpactGeneration.isCurrent(ticket)) co_return;
  if (answer.isSuccess())
    emitChanges({.deleteImpact = answer.value(), .deleteImpactStatus = PortfolioOperationStatus::loaded});
  else
    emitChanges({.error = answer.error(), .deleteImpactStatus = PortfolioOperationStatus::error});
}

void PortfolioCubit::clearDeleteImpact() {
  if (!isActive()) return;
  // Moved before the panel is emptied, so an answer still on its way is dropped when it arrives.
  m_deleteImpactGeneration.next();
  emitChanges({.deleteImpactStatus = PortfolioOperationStatus::idle, .clearDeleteImpact = true});
}

Task<void> PortfolioCubit::createTemporaryApp(std::optional<QString> folderUuid, std::optional<QString> name,
                                              QString storefront) {
  const QString typed = name.value_or(QString());
  const QString key = temporaryAppDraftKey();
  m_texts->asked(key, typed);
  if (name) name = name->trimmed();
  // A blank name counts as no name at all; the finder then accepts any newly appeared temporary
  // entry instead of looking for an empty name.
  if (name && name->isEmpty()) name.reset();
  if (canStartEdit()) stopLandingWatch();
  // Nothing but the name tells the entry apart, and the backend names an unnamed one: any
  // temporary entry the overview did not list when the user created it, with that name if given.
  QSet<QString> listed;
  // Taken before the request starts, so that the new entry cannot be among them. With t1 listed
  // and t2 appearing later, only t2 can be the one created.
  for (const auto& item : state().overview.items)
    if (item.type == PortfolioItemType::temporary) listed.insert(item.uuid);
  const LandedFinder<PortfolioItemBo> find = [listed, name](const PortfolioOverviewBo& overview) -> std::optional<PortfolioItemBo> {
    for (const auto& item : overview.items)
      if (item.type == PortfolioItemType::temporary && !listed.contains(item.uuid) && (!name || item.name.trimmed() == *name))
        return item;
    return std::nullopt;
  };
  QPointer<PortfolioCubit> self(this);
  auto creating = waitingEdit<Landed<PortfolioItemBo>>(
      {.clearNotice = true},
      [self, service = m_service, folderUuid, name, storefront, texts = m_texts, key, typed, find] {
        return DraftKeeper::confirming<Landed<PortfolioItemBo>>(
            texts, key, typed,
            createdOrFound<PortfolioItemBo>(self, service->createTemporaryApp(folderUuid, name, storefront), find));
      },
      [](const PortfolioState&, const Result<Landed<PortfolioItemBo>>& answer) {
        return PortfolioState::Changes{.selectedItemUuid = answer.value().value.uuid,
                                       .notice = QString(portfolio_notice::kTemporaryAppCreated)};
      },
      {.answered = [](const Result<Landed<PortfolioItemBo>>& answer) { return appendingItem(answer.value().value); }},
      unconfirmedCreate(portfolio_notice::kTemporaryAppUnconfirmed));
  const auto answer = co_await std::move(creating);
  if (!self || !answer) co_return;
  if (answer->isFailure()) {
    if (answer->error().outcomeUnknown())
      watchForLanding([find](const PortfolioOverviewBo& overview) { return find(overview).has_value(); },
                      QString(portfolio_notice::kTemporaryAppCreated),
                      [texts = m_texts, key, typed] { texts->confirmed(key, typed); });
    // Onboarding stays unmarked and no refresh is started for a failed creation; the watch, if one
    // was started, reports a late arrival.
    co_return;
  }
  auto marking = markOnboardingSeen();
  co_await std::move(marking);
  // Checked again because marking the onboarding suspends, and the cubit may have been closed in
  // the meantime.
  if (!self || !isActive()) co_return;
  auto refreshing = refresh();
  co_await std::move(refreshing);
}

}  // namespace qv
