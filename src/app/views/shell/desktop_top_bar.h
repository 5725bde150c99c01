// The workspace's top bar, 68 high: the brand, the search launcher, the experience-mode switch,
// the utility buttons (left out below 900 wide) and the profile button. A plain view: it shows
// what it is given and reports clicks.
#pragma once

#include "views/components/qv_action.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;

namespace qv {

class QvButton;
class QvPressableWidget;
class QvVersionedBrand;

class DesktopTopBar final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::vector<QvAction> utilityActions;
    QWidget* experienceModeView;  // taken over, like the search-history view
    std::function<void()> onSearch;
    QWidget* searchHistoryView = nullptr;  // stands at the search launcher's right end
    std::function<void(const QString& id)> onUtility;
    std::function<void()> onProfile;
    QString keyHint;
    QString searchPlaceholder;
    std::function<void()> onBrand;
    QString brandTooltip;
  };

  static constexpr int kHeight = 68;
  static constexpr int kNarrowBelow = 900;
  static constexpr int kSearchMaxWidth = 440;
  static constexpr int kSearchHeight = 36;

  explicit DesktopTopBar(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  // Widgets given before and not given again are deleted.
  void setParams(Params params);

  bool isNarrow() const { return width() < kNarrowBelow; }
  QvPressableWidget* brandButton() const;
  QvPressableWidget* searchLauncher() const;
  // One per utility action, in their order; hidden while narrow.
  const std::vector<QvButton*>& utilityButtons() const { return m_utilities; }
  QvPressableWidget* profileButton() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class BrandButton;
  class SearchLauncher;
  class ProfileButton;

  void rebuildUtilities();
  void showUtilities();

  Params m_params{};
  QHBoxLayout* m_row = nullptr;
  BrandButton* m_brand = nullptr;
  SearchLauncher* m_search = nullptr;
  QWidget* m_utilityBox = nullptr;
  QHBoxLayout* m_utilityRow = nullptr;
  std::vector<QvButton*> m_utilities;
  ProfileButton* m_profile = nullptr;
};

}  // namespace qv
