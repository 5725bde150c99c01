// Keyword discovery: the user browses the keywords a source app is associated with in the active
// market context (the store search pages it was seen on, or, for competitor terms, its title and
// description terms matching a tracked keyword), filters and orders them on the server, ticks them
// page by page and adds them to the tracked keywords. `showKeywordDiscoveryDialog` opens it over
// the workspace's KeywordDiscoveryCubit, after the demo-mode rule and, without a source, the
// choice of a published app; the dialog keeps its filter texts and ordering for one opening only,
// and the holder is reset once it has gone. While an add runs nothing closes it.
#pragma once

#include "core/task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv {

class KeywordDiscoveryCubit;
class QvButton;
class QvCheckbox;
class QvIconButton;
class QvProgressBar;
struct KeywordDiscoveryState;
template <typename T>
class QvDropdownSelector;

class KeywordDiscoveryDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString storefront;  // the active context's storefront code
    QString appName;     // the selected portfolio item's name, or "Investigación"
    std::function<Task<void>()> onAdded = {};  // after an add the server accepted
    std::function<void()> onClose = {};        // "Cerrar"
  };

  static constexpr int kContentWidth = 850;
  static constexpr int kContentHeight = 560;
  static constexpr int kFieldWidth = 155;
  static constexpr int kOrderingWidth = 200;

  // Reads the KeywordDiscoveryCubit (and, for "Añadir seleccionadas", the ExperienceCubit)
  // provided above `parent`.
  KeywordDiscoveryDialog(Params params, QWidget* parent);

  // The text of each filter field is valid: empty, or a whole number (popularity) or a number
  // (difficulty) from 0 to 100.
  static bool validPopularity(const QString& text);
  static bool validDifficulty(const QString& text);
  // The label of an ordering in the selector.
  static QString orderingLabel(const QString& ordering);
  // The evidence cell: frequency, " · ", then "Metadata" or "SERP".
  static QString evidenceText(int frequency, bool hasSources);

  QLineEdit* popularityField() const { return m_popularity; }
  QLineEdit* difficultyField() const { return m_difficulty; }
  QLabel* popularityHint() const { return m_popularityHint; }
  QLabel* difficultyHint() const { return m_difficultyHint; }
  QvDropdownSelector<QString>* orderingSelector() const { return m_ordering; }
  QvButton* applyButton() const { return m_apply; }
  QvButton* closeButton() const { return m_close; }
  QvButton* addButton() const { return m_add; }
  QvIconButton* previousButton() const { return m_previous; }
  QvIconButton* nextButton() const { return m_next; }
  QLabel* sourceLabel() const { return m_source; }
  QLabel* noticeLabel() const { return m_notice; }
  QLabel* errorLabel() const { return m_error; }
  QLabel* pageLabel() const { return m_pageLine; }
  QvButton* retryButton() const { return m_retry; }
  QvProgressBar* progressBar() const { return m_progress; }
  // The header tick box and the rows' tick boxes, in page order; none while no table shows.
  QvCheckbox* headerCheckbox() const;
  QList<QvCheckbox*> rowCheckboxes() const;
  // The shown message of the results area when no table shows.
  QLabel* resultsMessage() const;
  const QString& chosenOrdering() const { return m_chosenOrdering; }

  // Renders the current state now instead of on the next turn of the event loop.
  void renderNow();
  // "Aplicar": validates the form and, when valid, applies the filters.
  void apply();

 private:
  void queueRender();
  void render();
  void renderResults(const KeywordDiscoveryState& state);
  void addSelected();

  Params m_params;
  QPointer<KeywordDiscoveryCubit> m_cubit;
  bool m_renderQueued = false;
  QString m_chosenOrdering = QStringLiteral("-frequency");

  QLabel* m_source = nullptr;
  QLabel* m_explanation = nullptr;
  QLineEdit* m_popularity = nullptr;
  QLineEdit* m_difficulty = nullptr;
  QLabel* m_popularityHint = nullptr;
  QLabel* m_difficultyHint = nullptr;
  QvDropdownSelector<QString>* m_ordering = nullptr;
  QvButton* m_apply = nullptr;
  QvProgressBar* m_progress = nullptr;
  QLabel* m_notice = nullptr;
  QLabel* m_error = nullptr;
  QvButton* m_retry = nullptr;
  QVBoxLayout* m_results = nullptr;  // rebuilt at every render
  QLabel* m_pageLine = nullptr;
  QWidget* m_pager = nullptr;
  QvIconButton* m_previous = nullptr;
  QvIconButton* m_next = nullptr;
  QvButton* m_close = nullptr;
  QvButton* m_add = nullptr;
};

// Opens keyword discovery from `anchor`, which must stand in the workspace (its ExperienceCubit,
// AppContextCubit, KeywordDiscoveryCubit, PortfolioCubit and KeywordsCubit above it). Without
// `sourceUuid` the user first picks a published app, which becomes the source; a source without a
// name is shown as "App publicada". `trackedKeywordUuid` switches to competitor terms. Ends when
// the dialog has gone (at once when nothing opens: demo mode, no active market, a cancelled
// choice, or a market changed meanwhile).
Task<void> showKeywordDiscoveryDialog(QWidget* anchor, std::optional<QString> sourceName = std::nullopt,
                                      std::optional<QString> sourceUuid = std::nullopt,
                                      std::optional<QString> trackedKeywordUuid = std::nullopt);

}  // namespace qv
