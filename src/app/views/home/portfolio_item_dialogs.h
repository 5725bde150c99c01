// The small dialogs with which the home page edits the portfolio: a name form (folders, aliases,
// temporary app names), the move form, the temporary-app form, the remove dialog with its impact
// lines, and the generic "Eliminar" confirmation. They are plain views: the home page hands them
// their callbacks and tells them when the portfolio is busy or changed.
#pragma once

#include "entities/portfolio/portfolio_folder_bo.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/research/tracked_app_delete_impact_bo.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace qv {

class AsyncStatePanel;
class PortfolioState;
class QvActivityIndicator;
class QvButton;
template <typename T>
class QvSelect;

// One row of the remove dialog: the label on the left, the count on the right.
class ImpactLine final : public QWidget {
  Q_OBJECT

 public:
  ImpactLine(const QString& label, int count, QWidget* parent = nullptr);

  QLabel* countLabel() const { return m_count; }

 private:
  QLabel* m_count;
};

// A title, a one-line "Nombre" field of at most 128 characters with its counter, focused when
// shown, and "Cancelar" with the submit button. The primary button and Enter submit the text as
// typed; the form neither trims nor checks it, except that a form that refuses blank names keeps
// its submit off for a text of spaces only.
class NameForm final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    QString initialText;
    QString submitLabel;
    bool acceptsBlank;  // false: a blank text cannot be submitted
    std::function<void()> onCancel;
    std::function<void(QString)> onSubmit;
  };

  static constexpr int kMaxLength = 128;

  explicit NameForm(Params params, QWidget* parent = nullptr);

  // While the portfolio saves, the submit button shows its progress and takes no presses.
  void setBusy(bool busy);

  QLabel* titleLabel() const { return m_title; }
  QLineEdit* field() const { return m_field; }
  QLabel* counterLabel() const { return m_counter; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* submitButton() const { return m_submit; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  bool canSubmit() const;
  void submit();

  Params m_params;
  bool m_busy = false;
  bool m_focused = false;
  QLabel* m_title;
  QLineEdit* m_field;
  QLabel* m_counter;
  QvButton* m_cancel;
  QvButton* m_submit;
};

// "Mover": a full-width select of "Sin carpeta" and the folders, starting at the item's folder,
// and "Cancelar" with "Guardar", which submits the chosen folder (none for "Sin carpeta").
class MoveForm final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QList<PortfolioFolderBo> folders;
    std::optional<QString> currentFolderUuid;
    std::function<void()> onCancel;
    std::function<void(std::optional<QString>)> onSubmit;
  };

  explicit MoveForm(Params params, QWidget* parent = nullptr);

  void setBusy(bool busy);

  // The chosen folder; the empty text stands for "Sin carpeta".
  const QString& chosenFolderUuid() const { return m_chosen; }
  QvSelect<QString>* folderSelect() const { return m_select; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* submitButton() const { return m_submit; }

 private:
  void render();

  Params m_params;
  QString m_chosen;
  bool m_busy = false;
  QvSelect<QString>* m_select;
  QvButton* m_cancel;
  QvButton* m_submit;
};

// "Crear app temporal": an optional name without length limit (Enter does nothing), the folder
// select starting at "Sin carpeta", and "Cancelar" with "Crear", which submits the name as typed
// and the chosen folder.
class TemporaryAppForm final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QList<PortfolioFolderBo> folders;
    std::function<void()> onCancel;
    std::function<void(QString, std::optional<QString>)> onSubmit;
  };

  explicit TemporaryAppForm(Params params, QWidget* parent = nullptr);

  // "Crear" shows its progress while a portfolio edit runs.
  void setBusy(bool busy);

  QLineEdit* nameField() const { return m_name; }
  QvSelect<QString>* folderSelect() const { return m_select; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* submitButton() const { return m_submit; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  Params m_params;
  QString m_chosen;
  bool m_busy = false;
  bool m_focused = false;
  QLineEdit* m_name;
  QvSelect<QString>* m_select;
  QvButton* m_cancel;
  QvButton* m_submit;
};

// "Quitar app del portfolio": what removing the item takes with it, loaded when the dialog opens,
// and, when the impact asks for it, the item's exact name typed before "Quitar app" can be
// pressed. The typed text stays for the life of the dialog.
class DeleteAppDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    PortfolioItemBo item;
    std::function<void()> onCancel;
    std::function<void()> onConfirm;
  };

  explicit DeleteAppDialog(Params params, QWidget* parent = nullptr);

  // Shows the impact's loading, failure or counts and the buttons for `state`.
  void showState(const PortfolioState& state);

  QvActivityIndicator* loadingIndicator() const { return m_loading; }
  AsyncStatePanel* errorPanel() const { return m_errorPanel; }
  // The five impact lines in their order; empty until an impact is loaded.
  QList<ImpactLine*> impactLines() const;
  QLabel* confirmationPrompt() const { return m_prompt; }
  QLineEdit* confirmationField() const { return m_confirmation; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* removeButton() const { return m_remove; }

 private:
  void rebuildImpact(const PortfolioState& state);
  void render();

  Params m_params;
  bool m_operationRunning = false;
  std::optional<TrackedAppDeleteImpactBo> m_shownImpact;  // the loaded impact the lines show
  QWidget* m_impactArea;
  QvActivityIndicator* m_loading = nullptr;
  AsyncStatePanel* m_errorPanel = nullptr;
  QWidget* m_counts = nullptr;
  QLabel* m_prompt;
  QLineEdit* m_confirmation;
  QvButton* m_cancel;
  QvButton* m_remove;
};

// A bold title, a message, "Cancelar" and the danger button "Eliminar".
class ConfirmationDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    QString message;
    std::function<void()> onCancel;
    std::function<void()> onConfirm;
  };

  explicit ConfirmationDialog(Params params, QWidget* parent = nullptr);

  // While the confirmed action runs, "Eliminar" shows its progress and neither button acts.
  void setBusy(bool busy);

  QLabel* messageLabel() const { return m_message; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* confirmButton() const { return m_confirm; }

 private:
  void render();

  Params m_params;
  bool m_busy = false;
  QLabel* m_message;
  QvButton* m_cancel;
  QvButton* m_confirm;
};

}  // namespace qv
