// Layout and actions of the keyword tag manager and its edit dialog.
#include "views/keyword_dashboard/keyword_tag_manager.h"

#include "state/keywords/keywords_cubit.h"
#include "services/storage/draft_keeper.h"
#include "views/components/form_draft.h"
#include "views/components/qv_button.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/keyword_dashboard/keyword_dialog_parts.h"
#include "views/navigation/view_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Past this height the tags scroll inside their own area, while the title, the creation line and
// the close button stay in place outside it.
constexpr int kTagManagerRowsMaxHeight = 360;

// Selector params are replaced whole, so the first build and each later update come through here:
// the options, labels and texts stay the same and only the value, the placeholder and the callback
// vary.
QvDropdownSelector<QString>::Params tagColorSelectorParams(std::optional<QString> value, QString placeholder,
                                                           std::function<void(const QString&)> onChanged) {
  return {.values = keywordTagColors(),
          .value = std::move(value),
          .onChanged = std::move(onChanged),
          .labelOf = [](const QString& color) { return keywordTagColorLabel(color); },
          .placeholder = std::move(placeholder),
          .searchable = false,
          .searchHint = QStringLiteral("Buscar…"),
          .emptyText = QStringLiteral("No hay opciones disponibles"),
          .expand = true};
}

// Starts without a value and with an empty callback, so a choice reaches nobody until the owner
// sets new params. TagManager::render and EditTagForm::renderColor do that before their
// constructors end.
QvDropdownSelector<QString>* tagColorSelector(const QString& name, QWidget* parent) {
  auto* selector = new QvDropdownSelector<QString>(tagColorSelectorParams(std::nullopt, QStringLiteral("Seleccionar"), {}),
                                                   parent);
  selector->setObjectName(name);
  selector->setFixedWidth(TagManager::kColorSelectorWidth);
  return selector;
}

QLineEdit* tagNameField(const QString& name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setPlaceholderText(QStringLiteral("Nombre"));
  field->setAccessibleName(QStringLiteral("Nombre"));
  field->setMinimumHeight(36);
  return field;
}

QvIconButton* tagRowButton(QvIcon icon, const QString& tooltip, const QString& name, std::function<void()> onPressed,
                           QWidget* parent) {
  auto* button = new QvIconButton(
      {.icon = icon, .tooltip = tooltip, .onPressed = std::move(onPressed), .size = QvButtonSize::small}, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// can be kept. A tag may still carry a colour that is not in it; EditTagForm::renderColor handles
// that case.
const std::vector<QString>& keywordTagColors() {
  static const std::vector<QString> colors{QStringLiteral("chart.blue"), QStringLiteral("chart.purple"),
                                           QStringLiteral("chart.green"), QStringLiteral("chart.orange"),
                                           QStringLiteral("chart.gray")};
  return colors;
}

// Keeps what follows the last dot: "chart.blue" gives "blue". Text without a dot comes back whole,
// and text ending in a dot gives an empty label.
QString keywordTagColorLabel(const QString& color) {
  const qsizetype point = color.lastIndexOf(QLatin1Char('.'));
  return point < 0 ? color : color.mid(point + 1);
}

// ---- manager

TagManager::TagManager(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("keywordTagManager"));
  QVBoxLayout* column = keywordDialogColumn(this);
  column->addWidget(keywordDialogTitle(QStringLiteral("Gestionar etiquetas"), this));

  // The callbacks below hold a guarded pointer instead of `this`, so one that runs after the
  // manager is destroyed does nothing.
  const QPointer<TagManager> self(this);
  auto* creation = new QHBoxLayout();
  creation->setSpacing(8);
  m_name = tagNameField(QStringLiteral("tagManagerName"), this);
  // Enter takes the same path as the add button but does not pass through the button's enabled
  // state, which is why create() tests m_addEnabled itself.
  connect(m_name, &QLineEdit::returnPressed, this, [self] {
    if (self) self->create();
  });
  creation->addWidget(m_name, 1);
  m_color = tagColorSelector(QStringLiteral("tagManagerColor"), this);
  creation->addWidget(m_color);
  m_add = new QvIconButton({.icon = QvIcon::add,
                            .tooltip = QStringLiteral("Crear etiqueta"),
                            .onPressed =
                                [self] {
                                  if (self) self->create();
                                },
                            .tone = QvButtonTone::primary},
                           this);
  m_add->setObjectName(QStringLiteral("tagManagerAdd"));
  creation->addWidget(m_add);
  column->addLayout(creation);
  column->addWidget(new QvDivider({}, this));

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("tagManagerRows"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMaximumHeight(kTagManagerRowsMaxHeight);
  auto* rows = new QWidget(scroll);
  rows->setAutoFillBackground(false);
  m_rowsColumn = new QVBoxLayout(rows);
  m_rowsColumn->setContentsMargins(0, 0, 0, 0);
  m_rowsColumn->setSpacing(4);
  // The stretch stays behind the rows, which rebuildRows inserts from index 0, so a short list is
  // packed at the top instead of being spread over the height.
  m_rowsColumn->addStretch(1);
  scroll->setWidget(rows);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);

  QvButton* close = keywordDialogButton(QStringLiteral("Cerrar"), QvButtonTone::primary, QStringLiteral("tagManagerClose"),
                                        [self] {
                                          if (self) self->closeWith(std::nullopt);
                                        },
                                        this);
  addKeywordDialogActions(column, nullptr, close);

  // Without a cubit a default state is rendered once, because it is render that gives the colour
  // selector its working callback.
  if (const QPointer<KeywordsCubit> cubit = m_params.cubit) {
    // Heard once the change's maker has returned to the event loop: a row's own press may make a
    // change, and its row is not replaced under it.
    connect(
        cubit.data(), &CubitBase::changed, this,
        [self, cubit] {
          // Reads the state at delivery, not at the signal. If two changes are queued before the
          // loop runs, both calls see the latest state, and the second finds the tags already
          // shown and leaves the rows alone.
          if (self && cubit) self->render(cubit->state());
        },
        Qt::QueuedConnection);
    // The signal only tells of later changes, so the present state is drawn here directly.
    render(cubit->state());
  } else {
    render(KeywordsState{});
  }
}

// Gives the rows of the last rebuild only: replaced rows leave m_rows at once, even while they
// still wait for their deletion. A row destroyed by other means is skipped.
QList<QWidget*> TagManager::tagRows() const {
  QList<QWidget*> rows;
  for (const QPointer<QWidget>& row : m_rows) {
    if (row) rows << row.data();
  }
  return rows;
}

void TagManager::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_name->setFocus(Qt::OtherFocusReason);
}

// Brings the widgets in line with the state, each part at its own cost: the selector gets new
// params on every call, the add button only when its enabled flag flips, the rows only when the
// tag list differs. Called for cubit changes and after a colour choice, which lives in m_newColor
// and not in the state, so no signal would announce it.
void TagManager::render(const KeywordsState& state) {
  const QPointer<TagManager> self(this);
  m_color->setParams(tagColorSelectorParams(m_newColor, QStringLiteral("Seleccionar"), [self](const QString& color) {
    // An empty colour is ignored, so an earlier choice is kept.
    if (!self || color.isEmpty()) return;
    self->m_newColor = color;
    self->render(self->m_params.cubit ? self->m_params.cubit->state() : KeywordsState{});
  }));
  // Only a running operation blocks creation. After a failed one the button is enabled again, so
  // the user can retry.
  const bool addEnabled = state.operationStatus != KeywordOperationStatus::loading;
  if (addEnabled != m_addEnabled) {
    m_addEnabled = addEnabled;
    m_add->setParams({.icon = QvIcon::add,
                      .tooltip = QStringLiteral("Crear etiqueta"),
                      .onPressed =
                          [self] {
                            if (self) self->create();
                          },
                      .tone = QvButtonTone::primary,
                      .enabled = addEnabled});
  }
  // m_rowsShown is unset until the first build, so the first render builds even for an empty list.
  // After that an equal list keeps the row widgets, and with them hover and focus.
  if (!m_rowsShown || *m_rowsShown != state.tags) rebuildRows(state.tags);
}

// Replaces all the rows. The old ones are hidden at once, which takes them out of the visible
// layout, and deleted later, since one of their buttons may still be handling its press. New rows
// go in front of them: with two old rows and three new ones, the new take indexes 0 to 2, the old
// stand at 3 and 4, and the stretch is at 5.
void TagManager::rebuildRows(const QList<UserTagBo>& tags) {
  m_rowsShown = tags;
  for (const QPointer<QWidget>& row : std::as_const(m_rows)) {
    if (!row) continue;
    row->hide();
    row->deleteLater();
  }
  m_rows.clear();
  int index = 0;
  for (const UserTagBo& tag : tags) {
    QWidget* row = buildRow(tag);
    m_rowsColumn->insertWidget(index++, row);
    m_rows << row;
  }
}

// The buttons hold copies of the tag or its uuid, so they stay valid after the list they came from
// is gone. They act on the values the row was built with; a changed list builds new rows.
QWidget* TagManager::buildRow(const UserTagBo& tag) {
  auto* row = new QWidget(m_rowsColumn->parentWidget());
  row->setObjectName(QStringLiteral("tagRow-") + tag.uuid);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(4);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  QLabel* name = createQvTextLabel(tokens::labelLarge, tag.name, row);
  name->setObjectName(QStringLiteral("tagRowName"));
  texts->addWidget(name);
  QLabel* details = createQvTextLabel(
      tokens::bodySmall, QString::number(tag.keywordCount) + QStringLiteral(" keywords · ") + tag.color, row);
  details->setObjectName(QStringLiteral("tagRowDetails"));
  texts->addWidget(details);
  line->addLayout(texts, 1);

  const QPointer<TagManager> self(this);
  const QPointer<KeywordsCubit> cubit = m_params.cubit;
  // Makes the handler of both filter buttons: false includes the tag, true excludes it. The cubit
  // is captured apart from the manager, so each is tested on its own. The filter is started
  // without waiting for its result, and then the manager closes.
  const auto filterBy = [self, cubit, uuid = tag.uuid](bool exclude) {
    return [self, cubit, uuid, exclude] {
      if (cubit && !cubit->isClosed()) detach(cubit->setTagFilter(uuid, exclude));
      if (self) self->closeWith(std::nullopt);
    };
  };
  line->addWidget(tagRowButton(QvIcon::addCircle, QStringLiteral("Incluir en el filtro"), QStringLiteral("tagInclude"),
                               filterBy(false), row));
  line->addWidget(tagRowButton(QvIcon::prohibited, QStringLiteral("Excluir del filtro"), QStringLiteral("tagExclude"),
                               filterBy(true), row));
  line->addWidget(tagRowButton(QvIcon::edit, QStringLiteral("Editar etiqueta"), QStringLiteral("tagEdit"),
                               [self, tag] {
                                 // Closing with a tag, instead of nothing, is what makes
                                 // showTagManager go on to the edit dialog.
                                 if (self) self->closeWith(tag);
                               },
                               row));
  line->addWidget(tagRowButton(QvIcon::trash, QStringLiteral("Eliminar etiqueta"), QStringLiteral("tagDelete"),
                               [self, tag] {
                                 if (self) self->confirmDelete(tag);
                               },
                               row));
  return row;
}

// The colour is copied at the press, so a choice made while the request runs does not alter it.
// The name is read from the field only when createTagAndContinue starts.
void TagManager::create() {
  if (!m_addEnabled) return;
  detach(FormDraft::saving(m_params.draft, [cubit = m_params.cubit, name = QPointer<QLineEdit>(m_name),
                                            color = m_newColor] { return createTagAndContinue(cubit, name, color); }));
}

void TagManager::confirmDelete(UserTagBo tag) {
  // The lambda captures nothing on purpose: its coroutine outlives this statement, and captures
  // would die with the temporary lambda, while parameters are copied into the coroutine's frame.
  detach([](QPointer<TagManager> self, QPointer<KeywordsCubit> cubit, UserTagBo tag) -> Task<void> {
    Task<bool> asking = confirmKeywordAction(self, QStringLiteral("Eliminar “") + tag.name + QStringLiteral("”"),
                                             QStringLiteral("Se quitará de ") + QString::number(tag.keywordCount) +
                                                 QStringLiteral(" keywords."),
                                             QStringLiteral("Eliminar"), QvButtonTone::danger);
    const bool confirmed = co_await std::move(asking);
    // A declined question leaves the manager open.
    if (!confirmed) co_return;
    // The manager or the cubit may have gone while the question was open. They are tested
    // separately, so a confirmed deletion still starts when only the manager is gone. Closing does
    // not wait for it.
    if (cubit && !cubit->isClosed()) detach(cubit->deleteTag(tag.uuid));
    if (self) self->closeWith(std::nullopt);
  }(QPointer<TagManager>(this), m_params.cubit, std::move(tag)));
}

void TagManager::closeWith(std::optional<UserTagBo> editTag) {
  // The callback is copied first because closing may destroy this manager, and m_params with it,
  // while the call is still running. Nothing after the call may touch a member.
  const auto onClose = m_params.onClose;
  if (onClose) onClose(std::move(editTag));
}

// ---- edit dialog

EditTagForm::EditTagForm(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_chosenColor(m_params.tag.color) {
  setObjectName(QStringLiteral("keywordEditTag"));
  QVBoxLayout* column = keywordDialogColumn(this);
  column->addWidget(keywordDialogTitle(QStringLiteral("Editar ") + m_params.tag.name, this));
  auto* line = new QHBoxLayout();
  line->setSpacing(8);
  m_name = tagNameField(QStringLiteral("editTagName"), this);
  m_name->setText(m_params.tag.name);
  line->addWidget(m_name, 1);
  m_color = tagColorSelector(QStringLiteral("editTagColor"), this);
  line->addWidget(m_color);
  column->addLayout(line);

  const QPointer<EditTagForm> self(this);
  m_cancel = keywordDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary, QStringLiteral("editTagCancel"),
                                 [self] {
                                   if (!self) return;
                                   // Copied for the same reason as in TagManager::closeWith: the
                                   // form may be destroyed during the call.
                                   const auto onClose = self->m_params.onClose;
                                   if (onClose) onClose(std::nullopt);
                                 },
                                 this);
  m_save = keywordDialogButton(QStringLiteral("Guardar"), QvButtonTone::primary, QStringLiteral("editTagSave"),
                               [self] {
                                 if (!self) return;
                                 const auto onClose = self->m_params.onClose;
                                 // Read before closing, while the field surely exists. The colour
                                 // starts as the tag's own, so saving without a new choice hands
                                 // it back unchanged, even if it is not one of those offered.
                                 const EditedTag edited{.name = self->m_name->text(), .color = self->m_chosenColor};
                                 if (onClose) onClose(edited);
                               },
                               this);
  addKeywordDialogActions(column, m_cancel, m_save);
  renderColor();
}

// Selecting the whole name lets typing replace it. The opener fills the field before the form is
// shown, so the selection covers a restored draft too.
void EditTagForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_name->setFocus(Qt::OtherFocusReason);
  m_name->selectAll();
}

// Runs at construction and again after each choice. For a tag stored with "chart.teal" the
// selector has no value and shows "chart.teal" as its placeholder; picking "chart.blue" then gives
// it a real value. An empty colour shows the usual prompt.
void EditTagForm::renderColor() {
  const std::vector<QString>& tokens = keywordTagColors();
  const bool offered = std::find(tokens.begin(), tokens.end(), m_chosenColor) != tokens.end();
  const QPointer<EditTagForm> self(this);
  // A colour written elsewhere is not among the choices: the field shows its text as it is.
  m_color->setParams(tagColorSelectorParams(offered ? std::optional<QString>(m_chosenColor) : std::nullopt,
                                            offered || m_chosenColor.isEmpty() ? QStringLiteral("Seleccionar")
                                                                               : m_chosenColor,
                                            [self](const QString& color) {
                                              if (!self || color.isEmpty()) return;
                                              self->m_chosenColor = color;
                                              self->renderColor();
                                            }));
}

// ---- openers

Task<void> createTagAndContinue(QPointer<KeywordsCubit> cubit, QPointer<QLineEdit> nameField, QString color) {
  if (!nameField) co_return;
  // " marca " is sent as "marca"; a name of spaces alone ends here without a request.
  const QString name = nameField->text().trimmed();
  if (name.isEmpty()) co_return;
  if (!cubit || cubit->isClosed()) co_return;
  Task<void> creating = cubit->createTag(name, color);
  co_await std::move(creating);
  // The dialog or the cubit may have gone during the request, so both are tested again before use.
  if (!cubit || cubit->isClosed() || !nameField) co_return;
  if (cubit->state().operationStatus != KeywordOperationStatus::loaded) co_return;  // the name stays
  // Reached only after a success. Just the name is cleared: the chosen colour stays in the
  // manager, so several tags of one colour can be typed in a row.
  nameField->clear();
  nameField->setFocus(Qt::OtherFocusReason);
}

Task<void> showTagManager(QWidget* context) {
  // The raw pointer may dangle after any suspension, so only this guarded copy is used from here
  // on.
  const QPointer<QWidget> anchor(context);
  const QPointer<KeywordsCubit> cubit = context ? lookup<KeywordsCubit>(context) : nullptr;
  if (!cubit || cubit->isClosed()) co_return;
  // The draft is read before the dialog opens, so that the builder can fill the field at once. The
  // key without a uuid belongs to the tag being created; showEditTagDialog uses one key per tag.
  Task<std::shared_ptr<FormDraft>> reading =
      FormDraft::open(cubit->draftKeeper(), KeywordsCubit::tagNameDraftKey(std::nullopt));
  const std::shared_ptr<FormDraft> draft = co_await std::move(reading);
  if (!anchor || !cubit || cubit->isClosed()) co_return;
  std::function<QWidget*(KeywordModalClose<UserTagBo>)> build = [cubit, draft](KeywordModalClose<UserTagBo> close) {
    auto* manager = new TagManager({.cubit = cubit, .onClose = close, .draft = draft});
    // The text goes in before the draft begins to follow the field, so following starts from a
    // field that is already filled.
    manager->nameField()->setText(draft->startText(QString()));
    draft->follow(manager->nameField());
    return manager;
  };
  Task<std::optional<UserTagBo>> shown = showKeywordModal<UserTagBo>(anchor, TagManager::kWidth, true, std::move(build),
                                                                     [draft] { draft->scopeGone(); });
  const std::optional<UserTagBo> editTag = co_await std::move(shown);
  // Closing the manager never counts as saving its name; a creation reports to the draft through
  // FormDraft::saving in create().
  draft->closed(false);
  // Only the edit button closes with a tag. The edit dialog opens after the manager has closed,
  // and the manager does not come back afterwards.
  if (!editTag || !anchor || !cubit) co_return;
  Task<void> editing = showEditTagDialog(anchor, cubit, *editTag);
  co_await std::move(editing);
}

Task<void> showEditTagDialog(QWidget* context, QPointer<KeywordsCubit> cubit, UserTagBo tag) {
  const QPointer<QWidget> anchor(context);
  std::shared_ptr<DraftKeeper> keeper = cubit ? cubit->draftKeeper() : nullptr;
  Task<std::shared_ptr<FormDraft>> reading = FormDraft::open(std::move(keeper), KeywordsCubit::tagNameDraftKey(tag.uuid));
  const std::shared_ptr<FormDraft> draft = co_await std::move(reading);
  // Only the anchor is needed to show the form; the cubit is tested again at the end, when there
  // is something to update.
  if (!anchor) co_return;
  std::function<QWidget*(KeywordModalClose<EditedTag>)> build = [tag, draft](KeywordModalClose<EditedTag> close) {
    auto* form = new EditTagForm({.tag = tag, .onClose = close});
    form->nameField()->setText(draft->startText(tag.name));
    draft->follow(form->nameField());
    return form;
  };
  Task<std::optional<EditedTag>> shown = showKeywordModal<EditedTag>(anchor, TagManager::kWidth, true, std::move(build),
                                                                     [draft] { draft->scopeGone(); });
  const std::optional<EditedTag> edited = co_await std::move(shown);
  // Saved: the holder keeps the name in place of the copy until the server confirms it.
  draft->closed(edited.has_value());
  // Cancelling gives no value, and a name of spaces alone sends no update.
  if (!edited || edited->name.trimmed().isEmpty()) co_return;
  // The form may have stayed open for long, so the cubit is tested right before use. The update
  // runs on its own, with the dialog already closed.
  if (cubit && !cubit->isClosed()) detach(cubit->updateTag(tag.uuid, edited->name, edited->color));
}

}  // namespace qv
