// The home page's portfolio menus (an app, a folder, the add menu), the dialogs behind them, and
// the store-page opener they share with the actions. Every change goes through the demo write
// guard; the portfolio holder's notices and failures reach the user through the page's listeners.
#include "views/home/home_page.h"

#include "entities/experience/experience_mode.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "state/settings/settings_cubit.h"
#include "state/shell/desktop_shell_cubit.h"
#include "services/storage/draft_keeper.h"
#include "views/components/form_draft.h"
#include "views/components/qv_menu_item.h"
#include "views/home/keyword_details_dialog.h"
#include "views/home/portfolio_item_dialogs.h"
#include "views/shell/global_overlay_host.h"

#include <QLineEdit>

#include <memory>

namespace qv {

namespace {

// Where a menu opened without a pointer stands: the app menu at x 220 and half the window's
// height, the folder menu at x 200 and a third of it.
constexpr int kAppMenuX = 220;
constexpr int kFolderMenuX = 200;
// The keyword menu opens at this x and half the window's height, like the app menu without a
// pointer: in a window 800 high it stands at (300, 400).
constexpr int kKeywordMenuX = 300;
// Given to showModal in place of the width the drafted forms use, GlobalOverlayHost::kModalWidth.
constexpr int kDeleteAppDialogWidth = 520;

using PortfolioDialogClose = GlobalOverlayHost::ModalClose<bool>;
// One dialog's change, made on the holder when the dialog submits.
using PortfolioDialogEdit = std::function<Task<void>(PortfolioCubit&)>;

// Returns a copy, so the result stays valid when the holder replaces its state. An unknown uuid
// gives nullopt, which callers take as an item removed in the meantime.
std::optional<PortfolioItemBo> portfolioItemOf(const PortfolioState& state, const QString& uuid) {
  for (const PortfolioItemBo& item : state.overview.items)
    if (item.uuid == uuid) return item;
  return std::nullopt;
}

// The folder counterpart of portfolioItemOf, also returning a copy or nullopt.
std::optional<PortfolioFolderBo> portfolioFolderOf(const PortfolioState& state, const QString& uuid) {
  for (const PortfolioFolderBo& folder : state.overview.folders)
    if (folder.uuid == uuid) return folder;
  return std::nullopt;
}

// The ids are matched as text in showAppMenu, so an entry renamed or added here needs the same
// change there. A temporary app can be opened, renamed, moved and deleted, but its favorite and
// pause entries are disabled; a tracked app loses only the open entry, when its store id is
// missing or empty.
std::vector<QvMenuItem> portfolioAppMenuItems(const PortfolioItemBo& item) {
  const bool tracked = item.type == PortfolioItemType::tracked;
  QString alias = QStringLiteral("Renombrar temporal");
  // The label depends on whether an alias is set at all, not on its text: an alias holding an
  // empty string still reads as one to change.
  if (tracked) alias = item.alias ? QStringLiteral("Cambiar alias") : QStringLiteral("Editar alias");
  return {
      {.id = QStringLiteral("open"),
       .label = tracked ? QStringLiteral("Abrir en App Store") : QStringLiteral("Ver app temporal"),
       .icon = QvIcon::openInNew,
       .enabled = !tracked || (item.storeAppId && !item.storeAppId->isEmpty())},
      {.id = QStringLiteral("favorite"),
       .label = item.favorite ? QStringLiteral("Quitar favorito") : QStringLiteral("Favorito"),
       .icon = item.favorite ? QvIcon::star : QvIcon::starOutline,
       .enabled = tracked},
      {.id = QStringLiteral("alias"), .label = alias, .icon = QvIcon::edit},
      {.id = QStringLiteral("move"), .label = QStringLiteral("Mover"), .icon = QvIcon::moveToFolder},
      {.id = QStringLiteral("pause"),
       .label = item.paused ? QStringLiteral("Reanudar") : QStringLiteral("Pausar"),
       .icon = item.paused ? QvIcon::play : QvIcon::pause,
       .enabled = tracked},
      {.id = QStringLiteral("delete"),
       .label = QStringLiteral("Eliminar"),
       .icon = QvIcon::trash,
       .destructive = true,
       .dividerBefore = true},
  };
}

// showFolderMenu tests only for "rename" and treats any other id as the deletion, so a third entry
// here must get its own branch there first.
std::vector<QvMenuItem> portfolioFolderMenuItems() {
  return {{.id = QStringLiteral("rename"), .label = QStringLiteral("Renombrar"), .icon = QvIcon::edit},
          {.id = QStringLiteral("delete"),
           .label = QStringLiteral("Eliminar"),
           .icon = QvIcon::trash,
           .destructive = true,
           .dividerBefore = true}};
}

// Both ids are matched in showAddMenu, where an id without a branch does nothing.
std::vector<QvMenuItem> portfolioAddMenuItems() {
  return {{.id = QStringLiteral("published"), .label = QStringLiteral("Añadir app"), .icon = QvIcon::apps},
          {.id = QStringLiteral("temporary"), .label = QStringLiteral("Crear app temporal"), .icon = QvIcon::flask}};
}

// A dialog's busy look: on from its submit until the call returned (a temporary app's creation
// goes on with a refresh after its edit), and while any portfolio edit runs, since the holder
// drops a second one.
class PortfolioDialogBusy {
 public:
  explicit PortfolioDialogBusy(QPointer<PortfolioCubit> portfolio) : m_portfolio(std::move(portfolio)) {}

  // Shows the busy look on `dialog` (any view with setBusy) for as long as it lives.
  template <typename Dialog>
  static void follow(const std::shared_ptr<PortfolioDialogBusy>& busy, Dialog* dialog) {
    // The callback stored below can outlive the dialog, since running edits share this object. The
    // weak pointer turns a late update into a no-op.
    const QPointer<Dialog> shown(dialog);
    busy->m_apply = [shown](bool on) {
      if (shown) shown->setBusy(on);
    };
    // The dialog is the connection's context, so the connection ends with it. Until then the
    // captured shared pointer keeps this object alive, even when no submit is running.
    if (busy->m_portfolio) QObject::connect(busy->m_portfolio, &CubitBase::changed, dialog, [busy] { busy->update(); });
    // Applied once right away, so a dialog opened while another portfolio edit is running starts
    // out busy instead of waiting for the next change.
    busy->update();
  }

  // Called with true before an edit and with false after it, by runPortfolioDialogEdit. Each call
  // repaints at once because the holder may emit no change at that moment.
  void setSubmitting(bool submitting) {
    m_submitting = submitting;
    update();
  }

  void update() {
    // Either reason is enough. When an edit is already marked loaded but its call still goes on,
    // m_submitting alone keeps the form busy; when another dialog's or the sidebar's edit runs,
    // the holder's status does.
    const bool editing = m_portfolio && m_portfolio->state().operationStatus == PortfolioOperationStatus::loading;
    if (m_apply) m_apply(m_submitting || editing);
  }

 private:
  QPointer<PortfolioCubit> m_portfolio;
  // Empty until follow() sets it; update() then has nothing to paint and skips the call.
  std::function<void(bool)> m_apply;
  bool m_submitting = false;
};

// Runs one dialog's edit, then closes the dialog: after every call when `alwaysClose`, else only
// while the page is there and the edit went through (a failure keeps the dialog open with what
// was typed; the page's listener shows the error).
Task<void> runPortfolioDialogEdit(QPointer<HomePage> page, QPointer<PortfolioCubit> portfolio, PortfolioDialogEdit edit,
                                  PortfolioDialogClose close, std::shared_ptr<PortfolioDialogBusy> busy,
                                  bool alwaysClose) {
  // With the holder already gone no edit is started, and the dialog is neither set busy nor
  // closed.
  if (!portfolio) co_return;
  if (busy) busy->setSubmitting(true);
  // The edit is a by-value parameter, so the closure and the names and uuids it captured live in
  // this coroutine's frame until the awaited task is done.
  auto editing = edit(*portfolio);
  co_await std::move(editing);
  if (busy) busy->setSubmitting(false);
  // Page and holder are checked again, as either may have been destroyed during the wait. Success
  // is read from the holder's shared operation status, so it has to be read straight after the
  // edit, before another one can change it.
  const bool succeeded = page && portfolio && portfolio->state().operationStatus == PortfolioOperationStatus::loaded;
  // The move dialog passes alwaysClose as true and closes even after a failed move; the name forms
  // and the delete dialog pass false and stay open until the edit ends as loaded.
  if (alwaysClose || succeeded) close(true);
}

Task<void> runConfirmedAction(QPointer<ConfirmationDialog> dialog, std::function<Task<void>()> confirm,
                              PortfolioDialogClose close) {
  // The busy look is never taken back here, since the dialog is closed at the end in any case.
  if (dialog) dialog->setBusy(true);
  // An empty confirm function counts as nothing to do, and the dialog just closes. Otherwise it
  // closes once the action's task has ended, without looking at how it went.
  if (confirm) {
    auto confirming = confirm();
    co_await std::move(confirming);
  }
  close(true);
}

// A free coroutine that owns its arguments, so the deletion does not depend on the confirmation
// dialog or the page still being there.
Task<void> deletePortfolioFolder(QPointer<PortfolioCubit> portfolio, QString uuid) {
  if (!portfolio) co_return;
  auto deleting = portfolio->deleteFolder(std::move(uuid));
  co_await std::move(deleting);
}

// A name form's save of what the user asked, which the form's draft follows until it came back.
Task<void> runDraftedDialogEdit(std::shared_ptr<FormDraft> draft, QPointer<HomePage> page,
                                QPointer<PortfolioCubit> portfolio, PortfolioDialogEdit edit,
                                PortfolioDialogClose close, std::shared_ptr<PortfolioDialogBusy> busy) {
  // The save is passed as a function, so FormDraft decides when to start it and can follow its
  // end. The final false keeps the form open with its text when the edit fails.
  return FormDraft::saving(std::move(draft), [page, portfolio, edit, close, busy] {
    return runPortfolioDialogEdit(page, portfolio, edit, close, busy, false);
  });
}

// A name form's dialog over the copy its holder kept under `key`: read first, then shown. `build`
// makes the form and hands its field to the draft; a close with true is a save.
using DraftedDialogBuilder = std::function<QWidget*(PortfolioDialogClose, std::shared_ptr<FormDraft>)>;

Task<void> showDraftedDialog(QPointer<GlobalOverlayHost> host, QString id, std::shared_ptr<DraftKeeper> keeper,
                             QString key, DraftedDialogBuilder build) {
  // The stored copy is read before the dialog is built, because the form needs its starting text
  // when it is constructed. The dialog therefore appears only after this read.
  Task<std::shared_ptr<FormDraft>> reading = FormDraft::open(std::move(keeper), std::move(key));
  const std::shared_ptr<FormDraft> draft = co_await std::move(reading);
  // The window may have been closed during the read, and the host with it; there is then nowhere
  // to show the form.
  if (!host) co_return;
  // The closure holds the draft for as long as the modal may need it. The last argument tells the
  // draft when the host reports that the modal's scope has gone.
  Task<std::optional<bool>> shown = host->showModal<bool>(
      std::move(id), [build, draft](PortfolioDialogClose close) { return build(std::move(close), draft); },
      GlobalOverlayHost::kModalWidth, [draft] { draft->scopeGone(); });
  const std::optional<bool> result = co_await std::move(shown);
  // Cancel closes with nullopt, which becomes false here; only close(true) after a successful edit
  // tells the draft that the text was saved.
  draft->closed(result.value_or(false));
}

// The remove dialog is up until it closes; unless the item went, its impact is let go then.
Task<void> awaitDeleteAppDialog(Task<std::optional<bool>> shown, QPointer<PortfolioCubit> portfolio) {
  const std::optional<bool> removed = co_await std::move(shown);
  // Cancelling gives nullopt and clears the impact loaded for this item. A confirmed removal
  // closes with true and skips this.
  if (!removed && portfolio) portfolio->clearDeleteImpact();
}

}  // namespace

// Opens the menu for one item and routes the chosen id. The labels come from the item as it is
// now, while the choice may come much later, so the actions go by uuid or look the item up again
// instead of using this copy.
void HomePage::showAppMenu(const QString& itemUuid, std::optional<QPoint> position) {
  if (!m_overlayHost || !m_portfolio) return;
  const std::optional<PortfolioItemBo> found = portfolioItemOf(m_portfolio->state(), itemUuid);
  if (!found) return;
  // The pointer's position wins when given. Without one, a window 900 high puts the menu at (220,
  // 450).
  const QPoint at = position.value_or(QPoint(kAppMenuX, window()->height() / 2));
  QPointer<HomePage> self(this);
  const QString uuid = found->uuid;
  // Runs an action only after the guard lets it through, and hands it the page by reference once
  // the page is known to exist. The source names the entry for the guard.
  const auto guarded = [self](const char* source, std::function<void(HomePage&)> action) {
    if (!self) return;
    detach(self->runGuarded(PremiumFeature::modifyPortfolio, QString::fromLatin1(source), [self, action] {
      if (self) action(*self);
    }));
  };
  // Each entry acts on the item as the overview holds it when chosen; one that went meanwhile is
  // left alone.
  const auto withItem = [uuid](std::function<void(HomePage&, const PortfolioItemBo&)> action) {
    // Returns a function instead of acting at once, so the lookup happens after the guard has let
    // the action through. The item passed on is a local copy: an action must not keep a reference
    // to it beyond its own call.
    return [uuid, action](HomePage& page) {
      if (!page.m_portfolio) return;
      if (const std::optional<PortfolioItemBo> item = portfolioItemOf(page.m_portfolio->state(), uuid))
        action(page, *item);
    };
  };

  m_overlayHost->showContextMenu(
      portfolioAppMenuItems(*found),
      [self, uuid, guarded, withItem](const QString& id) {
        if (!self || !self->m_portfolio) return;
        // Opening changes nothing in the portfolio, so it is the one entry that goes without the
        // guard; the function from withItem is called on the spot.
        if (id == QLatin1String("open")) {
          withItem([](HomePage& page, const PortfolioItemBo& item) {
            if (item.type == PortfolioItemType::tracked) {
              page.openAppStore(item);
              return;
            }
            // As a click on its sidebar row.
            page.selectPortfolioItem(item.uuid);
          })(*self);
        } else if (id == QLatin1String("favorite")) {
          // The toggles need only the uuid, so they go straight to the holder without looking the
          // item up. The same holds for pause below.
          guarded("app_favorite", [uuid](HomePage& page) {
            if (page.m_portfolio) detach(page.m_portfolio->toggleFavorite(uuid));
          });
        } else if (id == QLatin1String("alias")) {
          // The guard comes before the editor opens, so a user who is held back never types a name
          // that could not be saved. Move and delete follow the same order.
          guarded("app_alias",
                  withItem([](HomePage& page, const PortfolioItemBo& item) { page.showAliasEditor(item); }));
        } else if (id == QLatin1String("move")) {
          guarded("app_move", withItem([](HomePage& page, const PortfolioItemBo& item) { page.showMoveDialog(item); }));
        } else if (id == QLatin1String("pause")) {
          guarded("app_pause", [uuid](HomePage& page) {
            if (page.m_portfolio) detach(page.m_portfolio->togglePaused(uuid));
          });
        } else if (id == QLatin1String("delete")) {
          guarded("app_delete",
                  withItem([](HomePage& page, const PortfolioItemBo& item) { page.showDeleteAppDialog(item); }));
        }
      },
      at);
}

void HomePage::showFolderMenu(const QString& folderUuid) {
  if (!m_overlayHost || !m_portfolio) return;
  // A folder already deleted gets no menu. The folder found is not kept: only its uuid goes into
  // the callback.
  if (!portfolioFolderOf(m_portfolio->state(), folderUuid)) return;
  QPointer<HomePage> self(this);
  const QString uuid = folderUuid;
  // With no pointer position to use, the menu stands at a fixed x and a third of the height: (200,
  // 300) in a window 900 high.
  m_overlayHost->showContextMenu(
      portfolioFolderMenuItems(),
      [self, uuid](const QString& id) {
        if (!self) return;
        if (id == QLatin1String("rename")) {
          detach(self->runGuarded(PremiumFeature::modifyPortfolio, QStringLiteral("folder_rename"), [self, uuid] {
            if (!self || !self->m_portfolio) return;
            // The folder as it is now; one deleted meanwhile has nothing left to rename.
            if (const auto folder = portfolioFolderOf(self->m_portfolio->state(), uuid))
              self->showFolderEditor(*folder);
          }));
          return;
        }
        // Reached for any id but "rename". The guard runs before the question is asked, and
        // confirming then deletes without passing it again, so the guard here has to stay ahead of
        // showConfirmation.
        detach(self->runGuarded(PremiumFeature::modifyPortfolio, QStringLiteral("folder_delete"), [self, uuid] {
          if (!self) return;
          QPointer<PortfolioCubit> portfolio = self->m_portfolio;
          // The modal id carries the folder's uuid, so confirmations for different folders are
          // told apart. The holder is captured weakly and checked when the user confirms.
          self->showConfirmation(
              QStringLiteral("¿Eliminar esta carpeta? Sus apps quedarán sin carpeta."),
              QStringLiteral("delete-folder-") + uuid,
              [portfolio, uuid] { return deletePortfolioFolder(portfolio, uuid); }, QStringLiteral("Eliminar"));
        }));
      },
      QPoint(kFolderMenuX, window()->height() / 3));
}

void HomePage::showAddMenu(QPoint position) {
  if (!m_overlayHost) return;
  QPointer<HomePage> self(this);
  // Each entry passes its own premium feature, so adding a published app and creating a temporary
  // one can be allowed separately.
  m_overlayHost->showContextMenu(
      portfolioAddMenuItems(),
      [self](const QString& id) {
        if (!self) return;
        if (id == QLatin1String("published")) {
          detach(self->runGuarded(PremiumFeature::addApp, QStringLiteral("add_menu_app"), [self] {
            if (self) self->openAppSearch();
          }));
        } else if (id == QLatin1String("temporary")) {
          detach(self->runGuarded(PremiumFeature::createTemporaryApp, QStringLiteral("add_menu_temporary"), [self] {
            if (self) self->showTemporaryAppDialog();
          }));
        }
      },
      position);
}

// Asks a yes or no question and runs the task behind it on yes. The arguments are captured by
// copy, since the dialog outlives this call, and the modal's result is dropped: whatever has to
// follow a yes belongs in `confirm`.
void HomePage::showConfirmation(QString message, QString modalId, std::function<Task<void>()> confirm, QString title) {
  if (!m_overlayHost) return;
  detach(m_overlayHost->showModal<bool>(
      std::move(modalId), [title, message, confirm](PortfolioDialogClose close) -> QWidget* {
        // The dialog's own callbacks reach it through this once it exists.
        auto made = std::make_shared<QPointer<ConfirmationDialog>>();
        // onConfirm is built before the dialog has an address, so it captures the shared holder,
        // filled just after construction. The holder contains a QPointer, so it neither keeps the
        // dialog alive nor dangles when the dialog is deleted.
        auto* dialog = new ConfirmationDialog(
            {.title = title,
             .message = message,
             .onCancel = [close] { close(std::nullopt); },
             .onConfirm = [made, confirm, close] { detach(runConfirmedAction(*made, confirm, close)); }});
        *made = dialog;
        return dialog;
      }));
}

// One editor for both cases: with a folder it renames it, without one it creates a new folder. The
// title, button, modal id, draft key and edit all follow from that one optional.
void HomePage::showFolderEditor(std::optional<PortfolioFolderBo> folder) {
  if (!m_overlayHost || !m_portfolio) return;
  QPointer<HomePage> self(this);
  QPointer<PortfolioCubit> portfolio = m_portfolio;
  const QString id = folder ? QStringLiteral("rename-folder-") + folder->uuid : QStringLiteral("create-folder");
  // The draft key is made from this, so the text typed for one folder's new name is kept apart
  // from another folder's and from that of a new folder.
  const std::optional<QString> folderUuid = folder ? std::optional(folder->uuid) : std::nullopt;
  DraftedDialogBuilder build = [self, portfolio, folder](PortfolioDialogClose close,
                                                         std::shared_ptr<FormDraft> draft) -> QWidget* {
    // Made inside the builder, so each dialog shown has its own busy state.
    auto busy = std::make_shared<PortfolioDialogBusy>(portfolio);
    auto* form =
        new NameForm({.title = folder ? QStringLiteral("Renombrar") : QStringLiteral("Nueva carpeta"),
                      .initialText = draft->startText(folder ? folder->name : QString()),
                      .submitLabel = folder ? QStringLiteral("Guardar") : QStringLiteral("Crear"),
                      .acceptsBlank = false,
                      .onCancel = [close] { close(std::nullopt); },
                      .onSubmit =
                          [self, portfolio, folder, close, busy, draft](QString name) {
                            PortfolioDialogEdit edit = [folder, name](PortfolioCubit& cubit) {
                              // The folder was copied when the editor opened, and only its uuid is
                              // used here; a name changed elsewhere in the meantime does not
                              // redirect the edit.
                              return folder ? cubit.renameFolder(folder->uuid, name) : cubit.createFolder(name);
                            };
                            detach(runDraftedDialogEdit(draft, self, portfolio, std::move(edit), close, busy));
                          }});
    // The form's field has its starting text by now. The draft follows it from here, and the busy
    // look is attached last, once the form exists to receive it.
    draft->follow(form->field());
    PortfolioDialogBusy::follow(busy, form);
    return form;
  };
  detach(showDraftedDialog(m_overlayHost, id, m_portfolio->draftKeeper(), PortfolioCubit::folderNameDraftKey(folderUuid),
                           std::move(build)));
}

void HomePage::showCreateFolderDialog() { showFolderEditor(); }

// The item is passed by reference and may be gone once the caller returns, while the dialog opens
// only after a stored draft is read. So the uuid, title and starting text are copied out first.
void HomePage::showAliasEditor(const PortfolioItemBo& item) {
  if (!m_overlayHost || !m_portfolio) return;
  QPointer<HomePage> self(this);
  QPointer<PortfolioCubit> portfolio = m_portfolio;
  const bool tracked = item.type == PortfolioItemType::tracked;
  const QString uuid = item.uuid;
  const QString title = tracked ? QStringLiteral("Editar alias") : QStringLiteral("Renombrar temporal");
  // A tracked app starts from its alias, or from an empty field when it has none, so its store
  // name is not mistaken for an alias. A temporary app has its own name to edit.
  const QString initial = tracked ? item.alias.value_or(QString()) : item.name;
  DraftedDialogBuilder build = [self, portfolio, uuid, title, initial](PortfolioDialogClose close,
                                                                       std::shared_ptr<FormDraft> draft) -> QWidget* {
    auto busy = std::make_shared<PortfolioDialogBusy>(portfolio);
    // A blank text is accepted: it clears a tracked app's alias.
    auto* form = new NameForm({.title = title,
                               .initialText = draft->startText(initial),
                               .submitLabel = QStringLiteral("Guardar"),
                               .acceptsBlank = true,
                               .onCancel = [close] { close(std::nullopt); },
                               .onSubmit =
                                   [self, portfolio, uuid, close, busy, draft](QString text) {
                                     PortfolioDialogEdit edit = [uuid, text](PortfolioCubit& cubit) {
                                       // Both kinds of item go through setAlias, so what a blank
                                       // or new text means for a temporary app is settled by the
                                       // holder.
                                       return cubit.setAlias(uuid, text);
                                     };
                                     detach(runDraftedDialogEdit(draft, self, portfolio, std::move(edit), close, busy));
                                   }});
    draft->follow(form->field());
    PortfolioDialogBusy::follow(busy, form);
    return form;
  };
  detach(showDraftedDialog(m_overlayHost, QStringLiteral("alias-") + uuid, m_portfolio->draftKeeper(),
                           PortfolioCubit::aliasDraftKey(uuid), std::move(build)));
}

void HomePage::showMoveDialog(const PortfolioItemBo& item) {
  if (!m_overlayHost || !m_portfolio) return;
  QPointer<HomePage> self(this);
  QPointer<PortfolioCubit> portfolio = m_portfolio;
  const QString uuid = item.uuid;
  const std::optional<QString> current = item.folderUuid;
  // The list is a copy from the moment of opening; folders added or removed while the dialog is up
  // do not change the choices.
  const QList<PortfolioFolderBo> folders = m_portfolio->state().overview.folders;
  // Shown directly instead of through showDraftedDialog, as there is no typed text to keep.
  detach(m_overlayHost->showModal<bool>(
      QStringLiteral("move-") + uuid,
      [self, portfolio, uuid, current, folders](PortfolioDialogClose close) -> QWidget* {
        auto busy = std::make_shared<PortfolioDialogBusy>(portfolio);
        auto* form =
            new MoveForm({.folders = folders,
                          .currentFolderUuid = current,
                          .onCancel = [close] { close(std::nullopt); },
                          .onSubmit =
                              [self, portfolio, uuid, close, busy](std::optional<QString> folder) {
                                // No index: the item goes to the end of the folder.
                                PortfolioDialogEdit edit = [uuid, folder](PortfolioCubit& cubit) {
                                  // The choice may be empty, which is passed on as no folder.
                                  return cubit.moveItem(uuid, folder);
                                };
                                // The true at the end closes the dialog after a failed move as
                                // well: there is nothing typed to lose, and choosing again is one
                                // click.
                                detach(runPortfolioDialogEdit(self, portfolio, std::move(edit), close, busy, true));
                              }});
        PortfolioDialogBusy::follow(busy, form);
        return form;
      }));
}

void HomePage::showTemporaryAppDialog() {
  if (!m_overlayHost || !m_portfolio) return;
  QPointer<HomePage> self(this);
  QPointer<PortfolioCubit> portfolio = m_portfolio;
  // Held weakly and read only on submit, so a storefront changed in the settings while the form is
  // open still counts. Without the settings holder, "us" is used.
  QPointer<SettingsCubit> settings = m_settings;
  const QList<PortfolioFolderBo> folders = m_portfolio->state().overview.folders;
  DraftedDialogBuilder build = [self, portfolio, settings, folders](PortfolioDialogClose close,
                                                                    std::shared_ptr<FormDraft> draft) -> QWidget* {
    auto busy = std::make_shared<PortfolioDialogBusy>(portfolio);
    auto* form = new TemporaryAppForm(
        {.folders = folders,
         .onCancel = [close] { close(std::nullopt); },
         .onSubmit =
             [self, portfolio, settings, close, busy, draft](QString name, std::optional<QString> folder) {
               // The storefront as the settings hold it when the user creates.
               const QString storefront =
                   settings ? settings->state().preferences.defaultStorefront : QStringLiteral("us");
               // The storefront is captured by value at submit, so a change of settings during the
               // creation does not affect the app being made.
               PortfolioDialogEdit edit = [folder, name, storefront](PortfolioCubit& cubit) {
                 return cubit.createTemporaryApp(folder, name, storefront);
               };
               detach(runDraftedDialogEdit(draft, self, portfolio, std::move(edit), close, busy));
             }});
    // The folder is chosen again: only the typed name is kept.
    form->nameField()->setText(draft->startText(QString()));
    // Follows only after the starting text is set, the same order as in the other name forms,
    // where the text is given at construction.
    draft->follow(form->nameField());
    PortfolioDialogBusy::follow(busy, form);
    return form;
  };
  detach(showDraftedDialog(m_overlayHost, QStringLiteral("temporary-app"), m_portfolio->draftKeeper(),
                           PortfolioCubit::temporaryAppDraftKey(), std::move(build)));
}

// The loading of the impact, the dialog and the clearing of the impact belong together: it starts
// loading here, the dialog redraws from the holder's state as it arrives, and awaitDeleteAppDialog
// clears it if the user cancels.
void HomePage::showDeleteAppDialog(const PortfolioItemBo& item) {
  // Another dialog open would refuse this one: nothing is loaded for it then.
  if (!m_overlayHost || !m_portfolio || m_overlayHost->modalId()) return;
  QPointer<HomePage> self(this);
  QPointer<PortfolioCubit> portfolio = m_portfolio;
  // Started before the dialog is made, so its first state can already be the loading one. Later
  // results arrive through the holder's change signal connected below.
  detach(m_portfolio->loadDeleteImpact(item.uuid));
  // Lets the code after showModal reach the dialog its builder made. It stays null when no dialog
  // was built, and the check below then skips the first state.
  auto made = std::make_shared<QPointer<DeleteAppDialog>>();
  auto shown = m_overlayHost->showModal<bool>(
      QStringLiteral("delete-app-") + item.uuid,
      [self, portfolio, item, made](PortfolioDialogClose close) -> QWidget* {
        const QString uuid = item.uuid;
        auto* dialog = new DeleteAppDialog(
            {.item = item,
             // Closing without removing lets the impact go (below).
             .onCancel = [close] { close(std::nullopt); },
             .onConfirm =
                 [self, portfolio, uuid, close] {
                   PortfolioDialogEdit edit = [uuid](PortfolioCubit& cubit) { return cubit.deleteItem(uuid); };
                   // No busy object is passed: this dialog gets every change of the holder through
                   // showState instead. The false keeps it open after a failed deletion.
                   detach(runPortfolioDialogEdit(self, portfolio, std::move(edit), close, nullptr, false));
                 }});
        *made = dialog;
        if (portfolio) {
          QPointer<DeleteAppDialog> guard(dialog);
          // The dialog is the context object, so the connection is dropped when it is destroyed
          // and needs no disconnect on closing.
          QObject::connect(portfolio, &CubitBase::changed, dialog, [guard, portfolio] {
            if (guard && portfolio) guard->showState(portfolio->state());
          });
        }
        return dialog;
      },
      kDeleteAppDialogWidth);
  // Shown once the dialog stands in the window: its error texts take the window's language.
  if (*made && portfolio) (*made)->showState(portfolio->state());
  // This method is no coroutine, so the wait for the result is left to a detached one that owns
  // the modal's task.
  detach(awaitDeleteAppDialog(std::move(shown), portfolio));
}

void HomePage::openAppStore(const PortfolioItemBo& item) {
  if (!m_shellCubit) return;
  std::optional<QString> storefront;
  // The active app context describes the selected item, so its storefront may be used for that
  // item only. With "es" active, the selected app opens in "es", while any other app opened from
  // its menu uses "us".
  const bool selected = m_portfolio && m_portfolio->state().selectedItemUuid == item.uuid;
  if (selected && m_appContext && m_appContext->state().active) storefront = m_appContext->state().active->storefront;
  // The shell falls back to "us" for a missing or malformed storefront.
  detach(m_shellCubit->openAppStore(item.storeAppId, storefront.value_or(QStringLiteral("us"))));
}

// The keyword is copied into the callback, so both entries act on the one the menu was opened for,
// even when the list is refreshed in the meantime.
void HomePage::showKeywordMenu(const TrackedKeywordBo& keyword) {
  if (!m_overlayHost) return;
  std::vector<QvMenuItem> items{
      {.id = QStringLiteral("open"), .label = QStringLiteral("Abrir"), .icon = QvIcon::openInNew},
      {.id = QStringLiteral("favorite"),
       .label = keyword.isFavorite ? QStringLiteral("Quitar favorito") : QStringLiteral("Favorito"),
       .icon = keyword.isFavorite ? QvIcon::star : QvIcon::starOutline}};
  const QPointer<HomePage> self(this);
  const QPointer<KeywordsCubit> keywords = m_keywords;
  m_overlayHost->showContextMenu(
      std::move(items),
      [self, keywords, keyword](const QString& id) {
        if (!self) return;
        if (id == QLatin1String("open")) {
          // Viewing is not guarded. The details show the copy taken when the menu opened, so a
          // change made since then is not in them.
          self->showKeywordDetails(keyword);
        } else if (id == QLatin1String("favorite")) {
          const QString uuid = keyword.uuid;
          // Keywords have their own feature, editKeyword, apart from the portfolio's. The holder
          // is captured directly, so once the guard has let it through, the toggle needs no page.
          detach(self->runGuarded(PremiumFeature::editKeyword, QStringLiteral("keyword_favorite"), [keywords, uuid] {
            if (keywords) detach(keywords->toggleFavorite(uuid));
          }));
        }
      },
      QPoint(kKeywordMenuX, window()->height() / 2));
}

void HomePage::showKeywordDetails(const TrackedKeywordBo& keyword) {
  if (!m_overlayHost) return;
  // Nothing waits for the result, since the dialog only shows the keyword and closes with nullopt.
  // The uuid in the modal id sets one keyword's details apart from another's.
  detach(m_overlayHost->showModal<bool>(
      QStringLiteral("keyword-") + keyword.uuid,
      [keyword](GlobalOverlayHost::ModalClose<bool> close) -> QWidget* {
        return new KeywordDetailsDialog({.keyword = keyword, .onClose = [close] { close(std::nullopt); }});
      },
      KeywordDetailsDialog::kWidth));
}

}  // namespace qv
