// The sheet that adds an automatic competitor to the portfolio as a tracked app, optionally into
// a folder, and closes with true once it is tracked.
#pragma once

#include "core/task.h"
#include "entities/insights/competitor_insight_bo.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qv {

class PortfolioCubit;
class QvButton;
class QvDropdownSelectorBase;
template <typename T>
class QvDropdownSelector;

class TrackCompetitorDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    CompetitorInsightBo competitor;
    QString storefront;
    // True once the competitor is tracked; none when cancelled.
    std::function<void(std::optional<bool>)> onClose = {};
  };

  static constexpr int kSheetWidth = 560;
  static constexpr int kContentWidth = 480;

  // Reads the `PortfolioCubit` provided above `parent`. The two action buttons are made here and
  // handed to the sheet (`takeActions`), which owns them from then on.
  TrackCompetitorDialog(Params params, QWidget* parent);

  std::vector<QWidget*> takeActions();
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* addButton() const { return m_add; }
  QvDropdownSelector<QString>* folderSelector() const { return m_folders; }
  QLabel* statusLine() const { return m_status; }
  QLabel* errorLabel() const { return m_error; }
  QLabel* factLabel(int index) const { return m_facts[index]; }
  const QString& selectedFolderUuid() const { return m_selectedFolderUuid; }
  // The artwork came (true) or the generic icon stands in its place.
  bool showsArtwork() const;

  // The four facts' texts, in their order.
  static QStringList factTexts(const CompetitorInsightBo& competitor);

 private:
  void render();
  void submit();
  // The folder to send: the chosen one while it still exists, else none.
  std::optional<QString> validFolder() const;
  void loadArtwork();

  Params m_params;
  QPointer<PortfolioCubit> m_cubit;
  QString m_selectedFolderUuid;
  bool m_submitted = false;
  QLabel* m_artwork;
  bool m_hasArtwork = false;
  QLabel* m_facts[4];
  QvDropdownSelector<QString>* m_folders;
  QLabel* m_status;
  QLabel* m_error;
  QPointer<QvButton> m_cancel;
  QPointer<QvButton> m_add;
};

// Shows the sheet over `context`'s window with the `PortfolioCubit` that `context` sees; answers
// true once the competitor is tracked, none when cancelled or when the view went.
Task<std::optional<bool>> showTrackCompetitorDialog(QWidget* context, CompetitorInsightBo competitor,
                                                    QString storefront);

}  // namespace qv
