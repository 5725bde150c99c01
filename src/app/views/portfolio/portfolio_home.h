// The landing page of the workspace: a greeting, the three ways to start (add a published app,
// research an idea, read how to start) and one card per portfolio entry that opens it. A plain
// view: it shows the portfolio state it is given and reports presses.
#pragma once

#include "entities/portfolio/portfolio_item_bo.h"
#include "views/components/qv_pressable_widget.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

namespace qv {

class AppLocalizations;
class PortfolioState;
class QvButton;
class QvProgressBar;

// One entry of the home page's list: type glyph, name, tracking status and a chevron.
class PortfolioEntryCard final : public QvPressableWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 64;

  PortfolioEntryCard(PortfolioItemBo item, QString subtitle, std::function<void()> onPressed,
                     QWidget* parent = nullptr);

  const PortfolioItemBo& item() const { return m_item; }
  const QString& subtitle() const { return m_subtitle; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool canPress() const override { return bool(m_onPressed); }
  void press() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  PortfolioItemBo m_item;
  QString m_subtitle;
  std::function<void()> m_onPressed;
};

class PortfolioHome final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    std::function<void(QString)> onSelectItem = {};  // an entry's uuid
    std::function<void()> onAddApp = {};
    std::function<void()> onResearchIdea = {};
    std::function<void()> onGettingStarted = {};
  };

  // Texts come from the localisation scope `parent` lives in.
  PortfolioHome(Params params, QWidget* parent);

  const Params& params() const { return m_params; }
  void setParams(Params params);
  // Redraws from the portfolio state holder's state: its entries, `stale` and `refreshing`.
  void showState(const PortfolioState& state);

  // The status line of an entry's card.
  static QString subtitleFor(const PortfolioItemBo& item, const AppLocalizations& texts);

  QLabel* introLabel() const { return m_intro; }
  QvProgressBar* progressBar() const { return m_progress; }
  QList<QvButton*> startButtons() const { return m_buttons; }
  QList<PortfolioEntryCard*> cards() const;

 private:
  void applyTexts();

  Params m_params;
  bool m_stale = false;
  QLabel* m_intro = nullptr;
  QWidget* m_progressRow = nullptr;
  QvProgressBar* m_progress = nullptr;
  QList<QvButton*> m_buttons;
  QWidget* m_cardList = nullptr;
  QBoxLayout* m_cardLayout = nullptr;
};

}  // namespace qv
