// The select of the design system: a dropdown over a list of options that works out the labels,
// whether to search and the width, and reports the chosen option's value.
#pragma once

#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_select_option.h"

#include <QVariant>

#include <memory>
#include <type_traits>

namespace qv {

// Both fixed and fill ask the selector to expand; fixed also pins the widget's width in
// applyWidth().
enum class QvSelectWidth { content, fixed, fill };
enum class QvSelectVariant { standard, compact };  // heights 36 and 32

// Translates its own parameters into those of the base selector, which knows only plain values:
// labels and enabled states are looked up in the options through callbacks.
template <typename T>
class QvSelect : public QvDropdownSelector<T> {
 public:
  using Selector = QvDropdownSelector<T>;

  struct Params {
    std::optional<T> value = {};
    std::vector<QvSelectOption<T>> options;
    QString placeholder = QStringLiteral("Seleccionar");  // also the screen-reader label
    bool enabled = true;
    QvSelectVariant variant = QvSelectVariant::standard;
    QvSelectWidth width = QvSelectWidth::content;
    std::optional<int> fixedWidth = {};  // for QvSelectWidth::fixed; 180 when absent
    std::function<void(const T&)> onChanged = {};
  };

  // Past this many options the menu starts with a search box.
  static constexpr std::size_t kOptionsWithoutSearch = 8;
  static constexpr int kDefaultFixedWidth = 180;

  // The base gets a copy of params, because applyWidth() still reads them and can run only once
  // the base widget exists.
  explicit QvSelect(Params params, QWidget* parent = nullptr) : Selector(selectorParams(params), parent) {
    applyWidth(params);
  }

  void setParams(Params params) {
    // Comes first because the next line moves params away.
    applyWidth(params);
    Selector::setParams(selectorParams(std::move(params)));
  }

 private:
  // The label of a value that no option carries. Only the branch that fits T is compiled; an enum
  // shows its number, so an enumerator equal to 2 reads "2".
  static QString textOf(const T& value) {
    if constexpr (std::is_convertible_v<T, QString>) {
      return QString(value);
    } else if constexpr (std::is_enum_v<T>) {
      return QString::number(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_arithmetic_v<T>) {
      return QString::number(value);
    } else {
      return QVariant::fromValue(value).toString();
    }
  }

  static typename Selector::Params selectorParams(Params p) {
    // Shared by the two lookup callbacks below, which outlive this call; copying them copies a
    // pointer and not the list. From here on p.options is moved from, so the size is read through
    // this pointer.
    const auto options = std::make_shared<const std::vector<QvSelectOption<T>>>(std::move(p.options));
    // The first match wins, so of two options with equal values the later one's label and enabled
    // state are never used.
    const auto find = [options](const T& v) -> const QvSelectOption<T>* {
      for (const auto& option : *options) {
        if (option.value == v) return &option;
      }
      return nullptr;
    };
    std::vector<T> values;
    values.reserve(options->size());
    for (const auto& option : *options) values.push_back(option.value);

    std::function<void(const T&)> onChanged;
    if (p.onChanged) onChanged = std::move(p.onChanged);
    // A value without an option is labelled by textOf() and counts as enabled. The search box
    // needs more than 8 options: 8 go without, 9 get it.
    return typename Selector::Params{
        .values = std::move(values),
        .value = std::move(p.value),
        .onChanged = std::move(onChanged),
        .labelOf = [find](const T& v) { const auto* o = find(v); return o ? o->label : textOf(v); },
        .leadingBuilder = {},
        .isEnabled = [find](const T& v) { const auto* o = find(v); return o ? o->enabled : true; },
        .placeholder = std::move(p.placeholder),
        .disabled = !p.enabled,
        .fieldLabel = {},
        .searchable = options->size() > kOptionsWithoutSearch,
        .searchHint = QStringLiteral("Buscar…"),
        .emptyText = QStringLiteral("No hay opciones disponibles"),
        .expand = p.width != QvSelectWidth::content,
        .height = p.variant == QvSelectVariant::compact ? 32 : 36,
        .maxMenuHeight = 320,
    };
  }

  void applyWidth(const Params& p) {
    if (p.width == QvSelectWidth::fixed) {
      this->setFixedWidth(p.fixedWidth.value_or(kDefaultFixedWidth));
    } else {
      // Lifts the limits an earlier setFixedWidth() left on both minimum and maximum; without
      // this, a select switched from fixed to content would stay at its old width.
      this->setMinimumWidth(0);
      this->setMaximumWidth(QWIDGETSIZE_MAX);
    }
  }
};

}  // namespace qv
