// One row of the app search: the app's artwork, title, developer and genre, rating, store id and
// market, whether the store still offers it here, and its action: "Añadir" (or the disabled "Ya
// en tus apps"), or, while it is the chosen row, the inline add panel with its folder select.
// The action stands at the row's right end, or under the details when the row is narrower than
// 650. A plain view: the dialog gives it everything it shows and hears its requests.
#pragma once

#include "entities/portfolio/app_search_result_bo.h"
#include "views/components/qv_select_option.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;

namespace qv {

class ElidedTextLabel;
class QvButton;
class QvIconButton;
template <typename T>
class QvSelect;

// The chosen row's add panel.
struct SearchResultAddPanel {
  // "Ya no figura en estos resultados. Vuelve a buscarla." or "La carpeta ya no existe. Elige otra."
  std::optional<QString> notice = {};
  std::vector<QvSelectOption<QString>> folders = {};  // "Sin carpeta" (the empty text) first
  QString folder = {};                                 // the value shown
  bool canSave = false;
  bool busy = false;                     // a portfolio operation runs: a spinner stands for save
  std::optional<QString> error = {};     // the failed add's text
  std::function<void(const QString& folderUuid)> onFolderChanged = {};
  std::function<void()> onCancel = {};
  std::function<void()> onSave = {};
};

class SearchResultRow final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    AppSearchResultBo result;
    bool verified = false;        // the store's own answer, and still among the results
    bool alreadyTracked = false;  // a tracked entry of the portfolio has this store app id
    bool busy = false;            // a portfolio operation runs
    std::optional<SearchResultAddPanel> panel = {};
    std::function<void()> onAdd = {};
  };

  static constexpr int kArtworkSize = 48;
  static constexpr int kNarrowBelow = 650;

  explicit SearchResultRow(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Callbacks are always taken over; the panel comes and goes with `panel`.
  void setParams(Params params);

  // The texts under the title, in order: developer and genre, rating, store id and market,
  // availability.
  static QStringList detailTexts(const Params& params);
  // "<title>, de <developer>, valoración <rating>".
  static QString accessibleLabel(const AppSearchResultBo& result);

  ElidedTextLabel* titleLabel() const { return m_title; }
  const std::vector<QLabel*>& detailLabels() const { return m_details; }
  // Null while the panel shows.
  QvButton* actionButton() const { return m_action; }
  // The panel's parts; null without a panel (the save button also while busy).
  QWidget* panel() const { return m_panel; }
  QLabel* panelNotice() const { return m_panelNotice; }
  QvSelect<QString>* folderSelect() const { return m_folderSelect; }
  QvIconButton* cancelButton() const { return m_cancel; }
  QvIconButton* saveButton() const { return m_save; }
  QLabel* panelError() const { return m_panelError; }
  bool isNarrow() const { return m_narrow; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Artwork;

  void apply();
  void buildPanel();
  void applyPanel();
  void placeAction();

  Params m_params;
  Artwork* m_artwork = nullptr;
  ElidedTextLabel* m_title = nullptr;
  std::vector<QLabel*> m_details;
  QGridLayout* m_grid = nullptr;
  QWidget* m_actionBox = nullptr;
  QvButton* m_action = nullptr;
  QWidget* m_panel = nullptr;
  QLabel* m_panelNotice = nullptr;
  QvSelect<QString>* m_folderSelect = nullptr;
  QvIconButton* m_cancel = nullptr;
  QvIconButton* m_save = nullptr;
  QWidget* m_saving = nullptr;
  QLabel* m_panelError = nullptr;
  bool m_narrow = false;
};

}  // namespace qv
