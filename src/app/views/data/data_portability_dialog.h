// The one screen of data portability: export keywords, import a CSV file, make and restore a
// private backup, and below them the outcome of the last operation (the saved file, a CSV or
// backup preview, an import or restore result). It follows the workspace's DataPortabilityCubit,
// which outlives it: closing with "Cerrar" clears the holder, closing any other way leaves the
// outcome for the next opening. A successful import or restore is reported to the opener, which
// reloads what changed. While an operation runs every action is off except opening the saved
// file's folder and dismissing the error.
#pragma once

#include "entities/portfolio/portfolio_item_bo.h"
#include "state/data/data_portability_state.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTableWidget;
class QVBoxLayout;

namespace qv {

class DataPortabilityCubit;
class QvButton;
class QvCheckbox;
class QvModalPresenter;
class QvProgressBar;
template <typename T>
class QvDropdownSelector;

// The user's choices, made anew with every opening.
struct DataPortabilityDialogState {
  QString scope = QStringLiteral("current_store");
  bool includeNotes = true;
  bool includeTags = true;
  QString strategy = QStringLiteral("merge");

  bool operator==(const DataPortabilityDialogState&) const = default;
};

class DataPortabilityDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    PortfolioItemBo app;            // its uuid is the app of an export of all its stores
    QString contextUuid;            // the destination of an import and the store of an export
    QStringList selectedKeywordIds;  // the keyword table's selection, possibly empty
    std::function<void()> onChanged;  // after a successful import or restore
    std::function<void()> onClose;    // closes whatever shows the dialog
  };

  static constexpr int kModalWidth = 980;
  static constexpr int kBodyWidth = 920;
  static constexpr int kBodyHeight = 560;

  DataPortabilityDialog(Params params, DataPortabilityCubit* cubit, QWidget* parent = nullptr);
  // An open restore confirmation goes with the dialog.
  ~DataPortabilityDialog() override;

  const DataPortabilityDialogState& choices() const { return m_choices; }
  // The export scopes offered, in order: the selection only when keywords are selected.
  QStringList offeredScopes() const;
  static QString scopeLabel(const QString& scope, qsizetype selectedCount);
  // The verdict of one preview row: "Duplicada", "Válida", or its errors joined by ", ".
  static QString rowVerdict(bool valid, bool duplicate, const QStringList& errors);

  QvDropdownSelector<QString>* scopeSelect() const { return m_scope; }
  QvDropdownSelector<QString>* strategySelect() const { return m_strategy; }
  QvCheckbox* notesCheckbox() const { return m_notes; }
  QvCheckbox* tagsCheckbox() const { return m_tags; }
  QvButton* exportButton() const { return m_export; }
  QvButton* pickCsvButton() const { return m_pickCsv; }
  QvButton* backupButton() const { return m_backup; }
  QvButton* pickBackupButton() const { return m_pickBackup; }
  QvButton* closeButton() const { return m_close; }
  QvProgressBar* progressBar() const { return m_progress; }
  QWidget* errorBanner() const { return m_banner; }
  QLabel* errorLabel() const { return m_bannerText; }
  QvButton* dismissErrorButton() const { return m_dismissError; }
  // The outcome area; its parts are found by object name.
  QWidget* outcome() const { return m_outcome; }
  // The restore confirmation while it is open.
  QvModalPresenter* restoreConfirmation() const;

 private:
  void render();
  void renderOutcome(const DataPortabilityState& state, bool busy);
  QWidget* buildOutcome(const DataPortabilityState& state);
  void exportKeywords();
  void confirmRestore();
  void closeDialog();

  Params m_params;
  QPointer<DataPortabilityCubit> m_cubit;
  DataPortabilityDialogState m_choices;

  QvProgressBar* m_progress;
  QWidget* m_banner;
  QLabel* m_bannerText;
  QvButton* m_dismissError;
  QvDropdownSelector<QString>* m_scope;
  QvButton* m_export;
  QvCheckbox* m_notes;
  QvCheckbox* m_tags;
  QvButton* m_pickCsv;
  QvButton* m_backup;
  QvDropdownSelector<QString>* m_strategy;
  QvButton* m_pickBackup;
  QVBoxLayout* m_outcomeColumn;
  QWidget* m_outcome = nullptr;
  // The outcome the area was built from (status, error and progress left out): it is rebuilt
  // only when that changes, so a press inside it never deletes the pressed button.
  std::optional<DataPortabilityState> m_outcomeShown;
  QPointer<QvButton> m_confirmImport;
  QPointer<QvButton> m_confirmRestore;
  QPointer<QvButton> m_openFolder;
  QPointer<QvButton> m_saveSafety;
  QvButton* m_close;
  QPointer<QvModalPresenter> m_confirmation;
};

// "Confirmación fuerte": RESTORE typed in the field (surrounding white space ignored) and
// "Restaurar" confirm; any other text, "Cancelar", Escape or a click outside close it without
// effect. The field has the keyboard once it shows, also in a window that was not active then
// (it is activated) or that is activated later.
class RestoreConfirmationForm final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::function<void()> onCancel;
    std::function<void(bool confirmed)> onRestore;  // whether the typed word was right
  };

  explicit RestoreConfirmationForm(Params params, QWidget* parent = nullptr);

  static bool confirms(const QString& typed);

  QLineEdit* field() const { return m_field; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* restoreButton() const { return m_restore; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The field takes the focus unless a control of the form has it.
  void takeFocus();

  Params m_params;
  QLineEdit* m_field;
  QvButton* m_cancel;
  QvButton* m_restore;
};

// Shows the dialog as a modal of its own over `anchor`'s window (a click outside does not close
// it); "Cerrar" closes it. The keyword table's toolbar opens it this way.
QvModalPresenter* showDataPortabilityDialog(QWidget* anchor, DataPortabilityCubit* cubit,
                                            DataPortabilityDialog::Params params);

}  // namespace qv
