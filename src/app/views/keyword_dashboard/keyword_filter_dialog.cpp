// Fields, reading of the typed value and layout of the column-filter dialog.
#include "views/keyword_dashboard/keyword_filter_dialog.h"

#include "state/keywords/keywords_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/keyword_dashboard/keyword_dialog_parts.h"
#include "views/navigation/view_scope.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

// The pattern settles the syntax and toLongLong only the range, so "+5" gives 5 and "007" gives 7,
// while "3.5", "1e3" and an empty text give none. The text must arrive trimmed, since a leading
// space fails the match.
std::optional<Json> filterWholeNumber(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  if (!ok) return std::nullopt;  // too long for the wire's integers
  return Json(static_cast<std::int64_t>(number));
}

// Takes its own copy because the comma is rewritten before matching. "12,5" becomes "12.5" and
// reads as 12.5. There is no notion of thousands separators: "1,234" reads as 1.234, and "1.234,5"
// turns into "1.234.5" and is refused. "5.", ".5" and "1e3" are all accepted.
std::optional<Json> filterDecimalNumber(QString text) {
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double number = text.toDouble(&ok);
  // A text such as "1e999" fits the pattern but overflows a double; it must stop here because JSON
  // has no way to write infinity.
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return Json(number);
}

// The pointer leads into the static list of keywordFilterFields(), so it stays valid after the
// call; null means the field is not offered.
const KeywordFilterField* findKeywordFilterField(const QString& field) {
  for (const KeywordFilterField& known : keywordFilterFields()) {
    if (known.field == field) return &known;
  }
  return nullptr;
}

// The returned layout belongs to no widget yet: the caller has to install it. Only the caption
// label is created here, as a child of `parent`.
QVBoxLayout* filterDialogCaptioned(const QString& caption, QWidget* field, QWidget* parent) {
  auto* column = new QVBoxLayout();
  column->setSpacing(6);
  column->addWidget(createQvTextLabel(tokens::labelLarge, caption, parent));
  column->addWidget(field);
  return column;
}

}  // namespace

// Built once, on the first call, and constant from then on, which is what lets callers keep
// pointers to its entries. The kind given here decides how FilterDialogState::filter() reads the
// typed text, so a wrong kind changes the JSON type that is sent.
const std::vector<KeywordFilterField>& keywordFilterFields() {
  static const std::vector<KeywordFilterField> fields{
      {QStringLiteral("rank"), QStringLiteral("Posición"), KeywordFilterValueKind::wholeNumber},
      {QStringLiteral("rank_change"), QStringLiteral("Cambio"), KeywordFilterValueKind::wholeNumber},
      {QStringLiteral("popularity"), QStringLiteral("Popularidad"), KeywordFilterValueKind::wholeNumber},
      {QStringLiteral("difficulty"), QStringLiteral("Dificultad"), KeywordFilterValueKind::decimalNumber},
      {QStringLiteral("difficulty_confidence"), QStringLiteral("Confianza"), KeywordFilterValueKind::decimalNumber},
      {QStringLiteral("keyword"), QStringLiteral("Keyword"), KeywordFilterValueKind::text},
      {QStringLiteral("note"), QStringLiteral("Nota"), KeywordFilterValueKind::text},
      {QStringLiteral("state"), QStringLiteral("Estado"), KeywordFilterValueKind::text},
      {QStringLiteral("created_at"), QStringLiteral("Fecha de alta"), KeywordFilterValueKind::text},
      {QStringLiteral("updated_at"), QStringLiteral("Fecha de cambio"), KeywordFilterValueKind::text},
  };
  return fields;
}

std::optional<QString> keywordFilterFieldLabel(const QString& field) {
  if (const KeywordFilterField* known = findKeywordFilterField(field)) return known->label;
  return std::nullopt;
}

// Turns the choices into a filter whose JSON type follows the field: " 10 " gives the integer 10
// for "rank", the double 10.0 for "difficulty" and the string "10" for "keyword".
std::optional<KeywordFilterBo> FilterDialogState::filter() const {
  // Tested before the text is looked at, so text left over from an earlier operator neither blocks
  // the filter nor gets into it; the value is JSON null.
  if (noValue()) return KeywordFilterBo{.field = field, .operator_ = operator_, .value = Json()};
  const QString text = valueText.trimmed();
  const KeywordFilterField* known = findKeywordFilterField(field);
  // A field outside the list is read as text, the one kind that accepts whatever is typed.
  const KeywordFilterValueKind kind = known ? known->kind : KeywordFilterValueKind::text;
  std::optional<Json> value;
  switch (kind) {
    case KeywordFilterValueKind::wholeNumber:
      value = filterWholeNumber(text);
      break;
    case KeywordFilterValueKind::decimalNumber:
      value = filterDecimalNumber(text);
      break;
    case KeywordFilterValueKind::text:
      // Text that was only spaces is empty after trimming and leaves `value` unset, so it counts
      // as missing.
      if (!text.isEmpty()) value = Json(text.toStdString());
      break;
  }
  if (!value) return std::nullopt;
  return KeywordFilterBo{.field = field, .operator_ = operator_, .value = std::move(*value)};
}

// Creates the widgets first and leaves the selectors without a value or a change callback; the
// closing render() supplies both and needs m_field, m_operator and m_valueRow to exist by then.
FilterDialog::FilterDialog(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("keywordFilterDialog"));
  QVBoxLayout* column = keywordDialogColumn(this);
  column->addWidget(keywordDialogTitle(QStringLiteral("Añadir filtro (combinación Y)"), this));

  std::vector<QString> fields;
  // The selector's values are the server's field names; labelOf translates them for display only,
  // so m_choices.field can go into the filter unchanged.
  for (const KeywordFilterField& field : keywordFilterFields()) fields.push_back(field.field);
  m_field = new QvDropdownSelector<QString>(
      {.values = std::move(fields),
       .labelOf = [](const QString& field) { return keywordFilterFieldLabel(field).value_or(field); },
       .placeholder = QStringLiteral("Seleccionar"),
       .fieldLabel = QStringLiteral("Campo"),
       .searchable = true,
       .searchHint = QStringLiteral("Buscar…"),
       .emptyText = QStringLiteral("No hay opciones disponibles"),
       .expand = true},
      this);
  m_field->setObjectName(QStringLiteral("keywordFilterField"));
  column->addWidget(m_field);

  m_operator = new QvDropdownSelector<KeywordFilterOperatorBo>(
      {.values = std::vector<KeywordFilterOperatorBo>(kKeywordFilterOperators.begin(), kKeywordFilterOperators.end()),
       .labelOf = [](KeywordFilterOperatorBo op) { return wireValue(op); },
       .placeholder = QStringLiteral("Seleccionar"),
       .fieldLabel = QStringLiteral("Operador"),
       .searchable = false,
       .searchHint = QStringLiteral("Buscar…"),
       .emptyText = QStringLiteral("No hay opciones disponibles"),
       .expand = true},
      this);
  m_operator->setObjectName(QStringLiteral("keywordFilterOperator"));
  column->addWidget(m_operator);

  m_valueRow = new QWidget(this);
  m_value = new QLineEdit(m_valueRow);
  m_value->setObjectName(QStringLiteral("keywordFilterValue"));
  m_value->setMinimumHeight(36);
  m_value->setAccessibleName(QStringLiteral("Valor"));
  auto* valueColumn = filterDialogCaptioned(QStringLiteral("Valor"), m_value, m_valueRow);
  m_valueRow->setLayout(valueColumn);
  // A layout installed on a widget takes the style's default margins, which would indent this
  // field against the selectors above it.
  valueColumn->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_valueRow);
  // textEdited fires for the user's typing but not for setText(), which is why apply() reads the
  // field again.
  connect(m_value, &QLineEdit::textEdited, this, [this](const QString& text) { m_choices.valueText = text; });

  const QPointer<FilterDialog> self(this);
  m_cancel = keywordDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary,
                                 QStringLiteral("keywordFilterCancel"),
                                 [self] {
                                   if (!self) return;
                                   // Copied out of the dialog because closing may destroy it, and
                                   // m_params with it, while the function is still running.
                                   const auto onClose = self->m_params.onClose;
                                   if (onClose) onClose(std::nullopt);
                                 },
                                 this);
  m_apply = keywordDialogButton(QStringLiteral("Aplicar"), QvButtonTone::primary, QStringLiteral("keywordFilterApply"),
                                [self] {
                                  if (self) self->apply();
                                },
                                this);
  addKeywordDialogActions(column, m_cancel, m_apply);
  render();
}

// Brings the widgets in line with m_choices, at construction and after each selector change. It
// starts from each selector's present params, so the options, labels and hints set in the
// constructor survive and only the value and callback are replaced.
void FilterDialog::render() {
  const QPointer<FilterDialog> self(this);
  QvDropdownSelector<QString>::Params field = m_field->params();
  field.value = m_choices.field;
  field.onChanged = [self](const QString& chosen) {
    // An empty choice is dropped, so the state keeps its previous field.
    if (!self || chosen.isEmpty()) return;
    self->m_choices.field = chosen;
    self->render();
  };
  m_field->setParams(std::move(field));

  QvDropdownSelector<KeywordFilterOperatorBo>::Params op = m_operator->params();
  op.value = m_choices.operator_;
  op.onChanged = [self](KeywordFilterOperatorBo chosen) {
    if (!self) return;
    self->m_choices.operator_ = chosen;
    self->render();
  };
  m_operator->setParams(std::move(op));

  // Hiding the row takes the caption away together with the input.
  m_valueRow->setVisible(!m_choices.noValue());
}

// Passes a readable filter to onClose and otherwise changes nothing on screen, so the user can
// correct the value.
void FilterDialog::apply() {
  m_choices.valueText = m_value->text();
  const std::optional<KeywordFilterBo> filter = m_choices.filter();
  if (!filter) return;  // the dialog stays open, as typed
  // A copy for the same reason as in the cancel button: the call may end this dialog's life.
  const auto onClose = m_params.onClose;
  if (onClose) onClose(filter);
}

Task<std::optional<KeywordFilterBo>> showFilterDialog(QWidget* context) {
  // Looked up before the dialog opens, because `context` may no longer exist once the wait is
  // over. Without a cubit no dialog is shown.
  const QPointer<KeywordsCubit> cubit = context ? lookup<KeywordsCubit>(context) : nullptr;
  if (!cubit) co_return std::nullopt;
  std::function<QWidget*(KeywordModalClose<KeywordFilterBo>)> build = [](KeywordModalClose<KeywordFilterBo> close) {
    return new FilterDialog({.onClose = close});
  };
  Task<std::optional<KeywordFilterBo>> shown =
      showKeywordModal<KeywordFilterBo>(context, FilterDialog::kWidth, true, std::move(build));
  const std::optional<KeywordFilterBo> filter = co_await std::move(shown);
  // The cubit may have been destroyed or closed while the dialog was open, hence the second check.
  // The add is detached, so the caller gets the filter without waiting for it to finish, and gets
  // it even when the cubit has gone and nothing was added.
  if (filter && cubit && !cubit->isClosed()) detach(cubit->addFilter(*filter));
  co_return filter;
}

}  // namespace qv
