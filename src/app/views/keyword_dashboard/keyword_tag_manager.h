// The dialog in which the user creates, renames, recolours and deletes their keyword tags and
// puts a tag into the table's tag filter, and its edit dialog. Colours stay text: five tokens are
// offered, and a colour written elsewhere is shown and sent back unchanged unless the user picks
// another. The manager follows the `KeywordsCubit` it is given and shows no error itself: a failed
// tag edit reaches the dashboard through the holder, and the name typed for a new tag stays.
#pragma once

#include "core/task.h"
#include "entities/research/user_tag_bo.h"
#include "state/keywords/keywords_state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv {

class FormDraft;
class KeywordsCubit;
class QvButton;
class QvIconButton;
template <typename T>
class QvDropdownSelector;

// "chart.blue", "chart.purple", "chart.green", "chart.orange", "chart.gray", in that order.
const std::vector<QString>& keywordTagColors();
inline const QString kDefaultKeywordTagColor = QStringLiteral("chart.blue");
// A colour's name in the selectors: the part after the last point ("blue").
QString keywordTagColorLabel(const QString& color);

class TagManager final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QPointer<KeywordsCubit> cubit;
    // Closes the manager; with the tag whose "Editar etiqueta" closed it, whose edit dialog the
    // opener shows next.
    std::function<void(std::optional<UserTagBo> editTag)> onClose;
    // Follows each creation the user asks, until it came back, also after the manager went.
    std::shared_ptr<FormDraft> draft = {};
  };

  static constexpr int kWidth = 480;
  static constexpr int kColorSelectorWidth = 140;

  explicit TagManager(Params params, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return m_name; }
  QvDropdownSelector<QString>* colorSelector() const { return m_color; }
  QvIconButton* addButton() const { return m_add; }
  const QString& newTagColor() const { return m_newColor; }
  // One row per tag, in the holder's order; its buttons by object name.
  QList<QWidget*> tagRows() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render(const KeywordsState& state);
  void rebuildRows(const QList<UserTagBo>& tags);
  QWidget* buildRow(const UserTagBo& tag);
  void create();
  void confirmDelete(UserTagBo tag);
  void closeWith(std::optional<UserTagBo> editTag);

  Params m_params;
  QString m_newColor = kDefaultKeywordTagColor;
  QLineEdit* m_name;
  QvDropdownSelector<QString>* m_color;
  QvIconButton* m_add;
  QVBoxLayout* m_rowsColumn;
  QList<QPointer<QWidget>> m_rows;
  std::optional<QList<UserTagBo>> m_rowsShown;
  bool m_addEnabled = true;
};

// The edit dialog's content: a name field that starts with the tag's name and takes the focus, a
// colour selector that starts with the tag's colour, "Cancelar" and "Guardar".
struct EditedTag {
  QString name;  // as typed
  QString color;
};

class EditTagForm final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    UserTagBo tag;
    std::function<void(std::optional<EditedTag>)> onClose;
  };

  explicit EditTagForm(Params params, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return m_name; }
  QvDropdownSelector<QString>* colorSelector() const { return m_color; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* saveButton() const { return m_save; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void renderColor();

  Params m_params;
  QString m_chosenColor;
  QLineEdit* m_name;
  QvDropdownSelector<QString>* m_color;
  QvButton* m_cancel;
  QvButton* m_save;
};

// Creates the tag named in `nameField` (blanks around it removed) with `color`, then, when the
// holder is still open, the field still there and the creation went through, empties the field
// and gives it the focus back for the next name. A blank name or a closed holder does nothing.
Task<void> createTagAndContinue(QPointer<KeywordsCubit> cubit, QPointer<QLineEdit> nameField, QString color);

// Shows the manager over `context`'s window for the `KeywordsCubit` that `context` sees, until it
// closes; then the edit dialog when "Editar etiqueta" closed it. A new tag's name asked to be
// created and not confirmed is kept by that holder for its owner: the name field starts from it
// next time, also after the workspace went with the manager open; closing the manager lets it go,
// unless the creation still runs then: its failure leaves the name for the next opening.
Task<void> showTagManager(QWidget* context);

// The dialog "Editar <name>": a name field and a colour selector; "Guardar" renames the tag with
// the name as typed unless it is blank. A name saved and not confirmed starts the field of the
// tag's next edit dialog for the same owner (the colour starts from the tag's); "Cancelar" lets
// it go.
Task<void> showEditTagDialog(QWidget* context, QPointer<KeywordsCubit> cubit, UserTagBo tag);

}  // namespace qv
