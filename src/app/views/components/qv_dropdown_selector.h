// The single choice list of the design system: a field showing the chosen value that opens a
// floating menu of values, with an optional search box, keyboard handling and a place that
// keeps the menu on screen and next to its field.
#pragma once

#include "views/components/qv_dropdown_selector_base.h"

#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

template <typename T>
class QvDropdownSelector : public QvDropdownSelectorBase {
 public:
  // Every caller gives `values` and `labelOf`: they have no default, so leaving one out of a
  // designated initializer is a -Wmissing-field-initializers warning.
  struct Params {
    std::vector<T> values;        // in display order
    std::optional<T> value = {};  // found among `values` by equality
    std::function<void(const T&)> onChanged = {};  // without it the field is inert
    std::function<QString(const T&)> labelOf;
    // Drawn before a value's label, in the field and in the menu.
    std::function<std::optional<QPixmap>(const T&)> leadingBuilder = {};
    std::function<bool(const T&)> isEnabled = {};  // absent: every value may be chosen
    QString placeholder = QStringLiteral("Seleccionar");  // also the screen-reader label without a caption
    bool disabled = false;
    QString fieldLabel = {};  // caption above the field and its screen-reader label
    bool searchable = false;
    QString searchHint = QStringLiteral("Buscar…");
    QString emptyText = QStringLiteral("No hay opciones disponibles");
    bool expand = false;  // take the full width instead of the content's
    int height = 36;
    int maxMenuHeight = 320;
  };

  explicit QvDropdownSelector(Params params, QWidget* parent = nullptr)
      : QvDropdownSelectorBase(modelOf(params), parent), m_params(std::move(params)) {}

  const Params& params() const { return m_params; }

  // Callbacks are always taken over; the field repaints only when something drawn changed.
  void setParams(Params params) {
    Model model = modelOf(params);
    m_params = std::move(params);
    setModel(std::move(model));
  }

 protected:
  void report(std::size_t index) override {
    if (index >= m_params.values.size()) return;
    // Copies, because the callback may replace the parameters or delete this selector.
    const auto onChanged = m_params.onChanged;
    const T value = m_params.values[index];
    if (onChanged) onChanged(value);
  }

 private:
  static Model modelOf(const Params& p) {
    Model model;
    model.menu.items.reserve(p.values.size());
    for (std::size_t i = 0; i < p.values.size(); ++i) {
      const T& v = p.values[i];
      model.menu.items.push_back({.label = p.labelOf ? p.labelOf(v) : QString(),
                                  .leading = p.leadingBuilder ? p.leadingBuilder(v) : std::nullopt,
                                  .enabled = p.isEnabled ? p.isEnabled(v) : true});
      if (p.value && !model.menu.current && v == *p.value) model.menu.current = i;
    }
    model.menu.searchable = p.searchable;
    model.menu.searchHint = p.searchHint;
    model.menu.emptyText = p.emptyText;
    model.choosable = bool(p.onChanged);
    model.placeholder = p.placeholder;
    model.disabled = p.disabled;
    model.fieldLabel = p.fieldLabel;
    model.expand = p.expand;
    model.height = p.height;
    model.maxMenuHeight = p.maxMenuHeight;
    return model;
  }

  Params m_params;
};

}  // namespace qv
