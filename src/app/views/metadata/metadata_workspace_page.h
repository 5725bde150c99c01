// The store-listing tab of an app: a private draft of its title, subtitle and keyword field in the
// active storefront, with a storefront selector, the save status, banners for a version conflict
// and a failed save, the editor with counters and limits, the keywords the texts cover with the
// unused candidates, and the server's validation issues. It draws MetadataWorkspaceCubit's state,
// which it finds in the view tree above it, and calls its editing operations.
//
// The text fields are filled from the state only when another draft is shown (a reload passes
// through "no draft", so a reopened draft overwrites them); a saved new version of the same draft
// leaves what the user is typing alone. A failed analysis shows nothing anywhere.
//
// A version conflict offers "Guardar mi versión" (the user's texts over the server's current
// version) and "Recargar última versión", which asks before it discards the user's texts. A text
// over its limit shows the field's limit message and no progress: nothing is being saved.
#pragma once

#include "core/task.h"
#include "entities/metadata/workspace_metadata_bo.h"
#include "entities/research/market_context_bo.h"
#include "state/metadata/metadata_workspace_state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedLayout;
class QVBoxLayout;

namespace qv {

class AsyncStatePanel;
class MetadataWorkspaceCubit;
class QvActivityIndicator;
template <typename T>
class QvDropdownSelector;

class MetadataWorkspacePage final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QList<MarketContextBo> contexts;  // of the app, in the order given
    MarketContextBo active;
    std::function<void(const MarketContextBo&)> onContextSelected = {};
  };

  static constexpr int kSelectorWidth = 160;
  // More contexts than this make the storefront selector searchable.
  static constexpr int kUnsearchableContexts = 8;

  // What the page shows for a state.
  enum class View { loading, failed, workspace };
  static View viewFor(const MetadataWorkspaceState& state);
  // The save status text of a state.
  static QString saveStatusText(const MetadataWorkspaceState& state);
  // "keyword_field · pop 60 · dif 33.0 · rank N/D" without `withFields`, the fields first with it.
  static QString coverageSubtitle(const MetadataCoverageBo& entry, bool withFields);

  // The holder comes from the view tree above `parent`, which must provide one.
  MetadataWorkspacePage(Params params, QWidget* parent);

  const Params& params() const { return m_params; }
  void setParams(Params params);
  View view() const { return m_view; }

  // Selects the first occurrence of `entry`'s keyword, ignoring case, in the field its first
  // listed field names (the keyword field for anything else); nothing when it does not occur.
  // Focus does not move.
  void highlight(const MetadataCoverageBo& entry);
  // Asks before it drops the user's texts and reopens the stored draft.
  Task<void> confirmReload();

 private:
  class Editor;
  class CoveragePanel;
  class ValidationPanel;

  void render();
  void fillFields(const MetadataWorkspaceState& state);
  void renderHeader(const MetadataWorkspaceState& state);
  void renderSelector();

  Params m_params;
  QPointer<MetadataWorkspaceCubit> m_cubit;
  View m_view = View::loading;
  // The draft whose texts were last copied into the fields.
  std::optional<QString> m_filledUuid;

  QStackedLayout* m_stack = nullptr;
  AsyncStatePanel* m_loading = nullptr;
  AsyncStatePanel* m_failed = nullptr;
  QWidget* m_workspace = nullptr;
  QvDropdownSelector<QString>* m_selector = nullptr;
  QvActivityIndicator* m_savingIndicator = nullptr;
  QLabel* m_saveStatus = nullptr;
  QWidget* m_conflictBanner = nullptr;
  QWidget* m_errorBanner = nullptr;
  QLabel* m_errorBannerText = nullptr;
  Editor* m_editor = nullptr;
  CoveragePanel* m_coverage = nullptr;
  ValidationPanel* m_validation = nullptr;
};

}  // namespace qv
