// The strip over the tracked-keyword table while rows are selected: the count, tagging and
// untagging the selection, clearing its notes, copying it to another market of the app, no longer
// tracking it, and dropping the selection. Stateless: it shows the last `KeywordsState` it was
// given and acts through the `KeywordsCubit` it finds in the view tree. Every write passes the demo
// write guard; the confirmations and the copy dialog only start an operation, whose outcome comes
// back through the holder. The buttons stay enabled while an operation runs.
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

 private:
  void render();
  QPointer<KeywordsCubit> cubit() const;
  void guarded(PremiumFeature feature, const QString& source, std::function<void()> action);
  void openTagMenu();
  // A menu entry's value: assign or remove the tag after the first colon on the selection.
  void chooseTagEntry(const QString& value);

  KeywordsState m_state;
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

// Asks for the impact of no longer tracking the selection, then confirms it with its counts;
// nothing opens when the impact cannot be read or the view went meanwhile.
Task<void> confirmDelete(QWidget* context);
// The copy dialog for the selection of `state`; with no other market a short message instead.
Task<void> showCopyDialog(QWidget* context, KeywordsState state);
// "Borrar notas seleccionadas", then clears the selection's notes on "Borrar".
Task<void> confirmClearNotes(QWidget* context);

}  // namespace qv
