// One key figure as a card: its label (with an information glyph when it has help), the value in
// large type, and the change against the previous period beside a small trend line. While the
// figure loads only a spinner shows; when it failed, only "No se pudo cargar".
#pragma once

#include "views/components/qv_kpi_model.h"

#include <QFrame>

class QLabel;
class QStackedLayout;

namespace qv {

class QvActivityIndicator;
class QvGlyphButton;
class Sparkline;

class KpiCard final : public QFrame {
  Q_OBJECT

 public:
  struct Params {
    QvKpiModel model;
    bool loading = false;
    bool error = false;

    bool operator==(const Params&) const = default;
  };

  // What the card shows; loading wins over error.
  enum class View { loading, error, figure };
  static View viewFor(const Params& params);

  // "▲ 0.0%" for a delta of zero or more, "▼ 2.3%" below zero: one decimal of the absolute value.
  static QString deltaText(double delta);
  static QColor deltaColor(double delta);

  explicit KpiCard(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Returns early when nothing changed.
  void setParams(Params params);

  View view() const { return viewFor(m_params); }
  QLabel* labelText() const { return m_label; }
  QLabel* valueText() const { return m_value; }
  // Hidden without a delta.
  QLabel* deltaLabel() const { return m_delta; }
  // Hidden without help.
  QvGlyphButton* helpButton() const { return m_help; }
  // Hidden when the model has no sparkline values.
  Sparkline* sparkline() const { return m_sparkline; }
  QLabel* errorText() const { return m_errorText; }

  QSize sizeHint() const override { return {260, 132}; }

 private:
  void apply();
  void showHelp();

  Params m_params;
  QStackedLayout* m_stack = nullptr;
  QvActivityIndicator* m_spinner = nullptr;
  QWidget* m_spinnerPage = nullptr;
  QLabel* m_errorText = nullptr;
  QWidget* m_figure = nullptr;
  QLabel* m_label = nullptr;
  QvGlyphButton* m_help = nullptr;
  QLabel* m_value = nullptr;
  QLabel* m_delta = nullptr;
  Sparkline* m_sparkline = nullptr;
};

}  // namespace qv
