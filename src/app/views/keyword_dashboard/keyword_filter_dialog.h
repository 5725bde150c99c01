// The dialog that collects one column filter of the tracked-keyword table: a field, an operator
// and, unless the operator compares with nothing, a value read as the field requires (a whole
// number, a decimal number that may use a comma, or text). It checks no range and no
// combination of field and operator: the server decides. A value that cannot be read keeps the
// dialog open without a message; Escape, "Cancelar" or a press outside add nothing.
#pragma once

#include "core/task.h"
#include "entities/research/keyword_filter_bo.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

namespace qv {

class QvButton;
template <typename T>
class QvDropdownSelector;

enum class KeywordFilterValueKind { wholeNumber, decimalNumber, text };

// One field the dialog offers: the server's name, its label and how its value is read.
struct KeywordFilterField {
  QString field;
  QString label;
  KeywordFilterValueKind kind;
};

// The ten fields, in the dialog's order.
const std::vector<KeywordFilterField>& keywordFilterFields();
// The dialog's label of a field, or none for a field it does not offer.
std::optional<QString> keywordFilterFieldLabel(const QString& field);

// The choices of one opening of the dialog.
struct FilterDialogState {
  QString field = QStringLiteral("rank");
  KeywordFilterOperatorBo operator_ = KeywordFilterOperatorBo::gte;
  QString valueText{};  // as typed

  // The operator compares with nothing: no value is asked for.
  bool noValue() const { return !takesValue(operator_); }
  // The filter "Aplicar" returns, or none while the value is missing or cannot be read.
  std::optional<KeywordFilterBo> filter() const;
};

class FilterDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    // The filter on "Aplicar", none on "Cancelar".
    std::function<void(std::optional<KeywordFilterBo>)> onClose;
  };

  static constexpr int kWidth = 430;

  explicit FilterDialog(Params params, QWidget* parent = nullptr);

  const FilterDialogState& choices() const { return m_choices; }
  QvDropdownSelector<QString>* fieldSelector() const { return m_field; }
  QvDropdownSelector<KeywordFilterOperatorBo>* operatorSelector() const { return m_operator; }
  // Hidden while the operator takes no value; its text stays and is ignored.
  QLineEdit* valueField() const { return m_value; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* applyButton() const { return m_apply; }

 private:
  void render();
  void apply();

  Params m_params;
  FilterDialogState m_choices;
  QvDropdownSelector<QString>* m_field;
  QvDropdownSelector<KeywordFilterOperatorBo>* m_operator;
  QWidget* m_valueRow;
  QLineEdit* m_value;
  QvButton* m_cancel;
  QvButton* m_apply;
};

// Shows the dialog over `context`'s window and appends the filter it returns to the table's
// filters through the `KeywordsCubit` that `context` sees. Answers that filter, or none.
Task<std::optional<KeywordFilterBo>> showFilterDialog(QWidget* context);

}  // namespace qv
