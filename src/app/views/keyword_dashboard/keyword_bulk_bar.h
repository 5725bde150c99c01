// The strip over the tracked-keyword table while rows are selected: the count, tagging and
// untagging the selection, clearing its notes, copying it to another market of the app, no longer
// tracking it, and dropping the selection. It shows the last `KeywordsState` it was given and acts
// through the `KeywordsCubit` it finds in the view tree. Every write passes the demo write guard;
// the confirmations and the copy dialog only start an operation, whose outcome comes back through
// the holder. Each acts on the keywords selected when the user asked for it, whatever the
// selection became meanwhile. The four actions are off while a keyword write runs (the progress
// circle shows) and from the press that asks for a dialog until that dialog has closed, so a
// click meant for the dialog never starts another action here.
#pragma once

#include "core/task.h"
#include "entities/experience/premium_feature.h"
#include "state/keywords/keywords_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace qv {

class KeywordsCubit;
class QvActivityIndicator;
class QvButton;
class QvCheckbox;
class QvIconButton;
struct QvMenuItem;
template <typename T>
class QvDropdownSelector;

class KeywordBulkBar : public QWidget {
  Q_OBJECT

 public:
  explicit KeywordBulkBar(QWidget* parent);

  void setState(const KeywordsState& state);
  const KeywordsState& state() const { return m_state; }

  // The "Etiquetar" entries for `tags`: "Asignar <name>" ("assign:<uuid>"), then "Quitar <name>"
  // ("remove:<uuid>") per tag, in list order.
  static std::vector<QvMenuItem> tagMenuItems(const QList<UserTagBo>& tags);

  QLabel* countLabel() const { return m_count; }
  QvButton* tagButton() const { return m_tag; }
  QvButton* clearNotesButton() const { return m_clearNotes; }
  QvButton* copyButton() const { return m_copy; }
  QvButton* deleteButton() const { return m_delete; }
  QvActivityIndicator* progress() const { return m_progress; }
  QvIconButton* clearSelectionButton() const { return m_clearSelection; }
  // Whether the four actions take presses now.
  bool actionsEnabled() const;

 private:
  void render();
  QPointer<KeywordsCubit> cubit() const;
  void guarded(PremiumFeature feature, const QString& source, std::function<void()> action);
  // Runs the dialog `open` starts, the actions off until it has ended.
  void runDialog(std::function<Task<void>()> open);
  static Task<void> whileDialogRuns(QPointer<KeywordBulkBar> self, std::function<Task<void>()> open);
  void openTagMenu();
  // A menu entry's value: assign or remove the tag after the first colon on `keywordUuids`.
  void chooseTagEntry(const QString& value, const QStringList& keywordUuids);

  KeywordsState m_state;
  int m_dialogs = 0;  // asked for and not closed yet
  QLabel* m_count;
  QvButton* m_tag;
  QvButton* m_clearNotes;
  QvButton* m_copy;
  QvButton* m_delete;
  QvActivityIndicator* m_progress;
  QvIconButton* m_clearSelection;
};

// The market contexts the selection may be copied to: the app's others, in list order.
QList<MarketContextBo> keywordCopyDestinations(const KeywordsState& state);

// The working values of one opening of the copy dialog.
struct KeywordCopyChoices {
  QString destination;
  bool copyNotes = false;
  bool copyTags = false;
  bool createMissingTags = false;

  // What "Copiar" sends: an option not offered (missing tags are created only while tags are
  // copied) is never sent, though its box keeps its tick for when it is offered again.
  KeywordCopyChoices sent() const;

  bool operator==(const KeywordCopyChoices&) const = default;
};

// "Copiar keywords": the destination market, what to copy with the keywords, "Cancelar" and
// "Copiar". "Crear etiquetas que falten" is offered only while tags are copied.
class KeywordCopyForm final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QList<MarketContextBo> destinations;  // at least one
    std::function<void(std::optional<KeywordCopyChoices>)> onClose;
  };

  static constexpr int kWidth = 440;
  // Past this many destinations the selector has a search box.
  static constexpr int kDestinationsWithoutSearch = 8;

  explicit KeywordCopyForm(Params params, QWidget* parent = nullptr);

  const KeywordCopyChoices& choices() const { return m_choices; }
  QvDropdownSelector<QString>* destinationSelector() const { return m_destination; }
  QvCheckbox* notesCheckbox() const { return m_notes; }
  QvCheckbox* tagsCheckbox() const { return m_tags; }
  // Hidden while tags are not copied.
  QWidget* createMissingTagsRow() const { return m_createRow; }
  QvCheckbox* createMissingTagsCheckbox() const { return m_createTags; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* copyButton() const { return m_copyButton; }

 private:
  void render();

  Params m_params;
  KeywordCopyChoices m_choices;
  QvDropdownSelector<QString>* m_destination;
  QvCheckbox* m_notes;
  QvCheckbox* m_tags;
  QWidget* m_createRow;
  QvCheckbox* m_createTags;
  QvButton* m_cancel;
  QvButton* m_copyButton;
};

// Asks for the impact of no longer tracking `keywordUuids` (the selection when the user asked),
// then confirms it with its counts and stops tracking those keywords; nothing opens when the
// impact cannot be read or the view went meanwhile, and when none of them is tracked any more the
// holder says so and loads the page again instead.
Task<void> confirmDelete(QWidget* context, QStringList keywordUuids);
// The copy dialog for the selection of `state`; with no other market a short message instead.
Task<void> showCopyDialog(QWidget* context, KeywordsState state);
// "Borrar notas seleccionadas", then clears the notes of `keywordUuids` on "Borrar".
Task<void> confirmClearNotes(QWidget* context, QStringList keywordUuids);

}  // namespace qv
