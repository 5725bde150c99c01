// "Copiar investigación": copies a temporary app's tracked keywords into a published app. The
// user picks the destination, then sees per market of the temporary app how many keywords it
// holds and whether the destination has that market, may create a missing market, chooses the
// markets to copy and whether notes and tags go along, and starts the copy. Preview, market
// creation and copy are KeywordsCubit's; the dialog draws its migration status and keeps only
// the user's choices, which start anew with every opening.
#pragma once

#include "core/task.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "state/keywords/keywords_state.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qv {

class KeywordsCubit;
class QvButton;
class QvCheckbox;
class QvModalPresenter;
class QvProgressBar;

struct MigrationDialogState {
  // The source contexts to copy; none until the first preview for this destination arrives, which
  // ticks every compatible context. Never reset afterwards.
  std::optional<QSet<QString>> selected{};
  bool copyNotes = true;
  bool copyTags = true;

  bool operator==(const MigrationDialogState&) const = default;
};

class MigrationDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    PortfolioItemBo destination;  // the published app picked
    PortfolioItemBo source;       // the temporary app
    std::function<void()> onClose;
  };

  static constexpr int kContentWidth = 590;
  static constexpr int kModalWidth = kContentWidth + 40;  // the modal frame's padding on both sides

  MigrationDialog(Params params, KeywordsCubit* cubit, QWidget* parent = nullptr);
  // An open market question goes with the dialog.
  ~MigrationDialog() override;

  const MigrationDialogState& choices() const { return m_choices; }
  // The holder's preview is for this dialog's destination.
  bool previewMatches() const;
  // The migration is running (the dialog refuses Escape then).
  bool loading() const;

  QLabel* statusLabel() const { return m_status; }
  QvProgressBar* progressBar() const { return m_progress; }
  QvCheckbox* notesCheckbox() const { return m_notes; }
  QvCheckbox* tagsCheckbox() const { return m_tags; }
  QvButton* closeButton() const { return m_close; }
  QvButton* retryButton() const { return m_retry; }
  QvButton* copyButton() const { return m_copy; }
  // The rows of the preview shown now, in order (rebuilt when the preview changes).
  QList<QWidget*> contextRows() const;
  // A compatible context's box, or an incompatible context's "Crear mercado" button.
  QvCheckbox* contextCheckbox(const QString& sourceContextUuid) const;
  QvButton* createMarketButton(const QString& sourceContextUuid) const;

 private:
  void render();
  void rebuildRows(const KeywordsState& state, bool locked);
  void askToCreateMarket(QString sourceContextUuid, QString storefront);
  void close();

  Params m_params;
  QPointer<KeywordsCubit> m_cubit;
  MigrationDialogState m_choices;
  QLabel* m_status;
  QvProgressBar* m_progress;
  QVBoxLayout* m_rowsColumn;
  QWidget* m_rows = nullptr;
  // What the rows were built from: rebuilt only when it changes, so a press inside a row never
  // deletes the pressed control.
  std::optional<std::pair<std::optional<KeywordMigrationPreviewBo>, bool>> m_rowsShown;
  QvCheckbox* m_notes;
  QvCheckbox* m_tags;
  QvButton* m_close;
  QvButton* m_retry;
  QvButton* m_copy;
  QPointer<QvModalPresenter> m_question;
};

// Opens the migration of `temporaryApp`: reads the active market context of the AppContextCubit
// that `anchor` sees (none: stops), lets the user pick the destination among the published apps,
// checks that the KeywordsCubit still shows that context, asks the holder for the preview and
// shows the dialog (a click outside does not close it). Completes once the dialog has closed, or
// at once when it does not open.
Task<void> showKeywordMigrationDialog(QWidget* anchor, PortfolioItemBo temporaryApp);

}  // namespace qv
