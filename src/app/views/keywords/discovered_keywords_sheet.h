// The keywords of one market context where the selected app was already seen, 30 to a page in the
// backend's fixed order, each tracked with one click. `DiscoveredKeywordsButton` (next to the
// discovered-keywords chart of the app overview) makes a DiscoveredKeywordsCubit for each opening
// through the `DiscoveredKeywordsSource` provided above it, shows `DiscoveredKeywordsSheet` as a
// bottom sheet that a press outside does not close, and once it has gone closes the holder and
// refreshes the keyword table when keywords were tracked for the context that table shows. While
// a tracking request runs the sheet cannot be closed and every other action is off.
#pragma once

#include "core/task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace qv {

class DiscoveredKeywordsCubit;
class QvButton;
class QvIconButton;
struct DiscoveredKeywordBo;
struct DiscoveredKeywordsState;

// The locator's factory of DiscoveredKeywordsCubit, provided to the views of a workspace: one new
// holder per call, for a market context uuid and an owner key.
class DiscoveredKeywordsSource final : public QObject {
  Q_OBJECT

 public:
  using Make = std::function<std::shared_ptr<DiscoveredKeywordsCubit>(QString contextUuid, QString ownerKey)>;

  explicit DiscoveredKeywordsSource(Make make, QObject* parent = nullptr) : QObject(parent), m_make(std::move(make)) {}

  std::shared_ptr<DiscoveredKeywordsCubit> make(const QString& contextUuid, const QString& ownerKey) const {
    return m_make ? m_make(contextUuid, ownerKey) : nullptr;
  }

 private:
  Make m_make;
};

// The body of the sheet over the DiscoveredKeywordsCubit provided above it: the ordering note, the
// count line, the error line and the table (or its loading, retry or empty stand-ins). It makes
// the footer's actions, which the bottom sheet takes over, and renders every new state one
// event-loop turn later (a row's own press changes the rows).
class DiscoveredKeywordsSheet final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 1120;
  static constexpr qreal kBodyHeightFraction = 0.65;
  static constexpr int kKeywordWidth = 240;
  static constexpr int kDifficultyWidth = 125;

  // `onClose` takes the sheet away ("Cerrar").
  DiscoveredKeywordsSheet(std::function<void()> onClose, QWidget* parent);

  // The footer: "Anterior", the page line and "Siguiente" (one action, hidden without a page),
  // then "Cerrar". Handed over once.
  std::vector<QWidget*> takeActions();

  QvButton* previousButton() const { return m_previous; }
  QvButton* nextButton() const { return m_next; }
  QvButton* closeButton() const { return m_close; }
  QLabel* pageLabel() const { return m_pageLabel; }
  QLabel* countLabel() const { return m_count; }
  QLabel* errorLabel() const { return m_error; }
  // The row buttons of the table in page order ("Rastrear" or "Ya rastreada").
  QList<QvButton*> rowButtons() const;
  // Renders the current state now instead of on the next turn of the event loop.
  void renderNow();

  // Pages of 30 for `count` keywords, at least one.
  static int pageCount(int count);
  // The count line: count, " keywords · Datos al ", the UTC day of `dataAsOf` and " UTC".
  static QString countLine(const DiscoveredKeywordsState& state);

  // The body takes 65 % of `window`'s height, following its resizes.
  void followWindow(QWidget* window);

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void queueRender();
  void render();
  QWidget* buildTable(const DiscoveredKeywordsState& state);

  std::function<void()> m_onClose;
  QPointer<DiscoveredKeywordsCubit> m_cubit;
  QPointer<QWidget> m_window;
  bool m_renderQueued = false;

  QLabel* m_count = nullptr;
  QLabel* m_error = nullptr;
  QStackedLayout* m_main = nullptr;
  QWidget* m_loading = nullptr;
  QvButton* m_retry = nullptr;
  QWidget* m_retryRoom = nullptr;
  QLabel* m_empty = nullptr;
  QWidget* m_tableScroll = nullptr;
  QWidget* m_tableRoom = nullptr;
  QVBoxLayout* m_tableLayout = nullptr;
  QWidget* m_pager = nullptr;
  QvButton* m_previous = nullptr;
  QLabel* m_pageLabel = nullptr;
  QvButton* m_next = nullptr;
  QvButton* m_close = nullptr;
};

// The icon button that opens the sheet for one market context.
class DiscoveredKeywordsButton final : public QWidget {
  Q_OBJECT

 public:
  explicit DiscoveredKeywordsButton(QString contextUuid, QWidget* parent = nullptr);

  const QString& contextUuid() const { return m_contextUuid; }
  // A later context for the next opening; an open sheet keeps its own.
  void setContextUuid(QString contextUuid) { m_contextUuid = std::move(contextUuid); }
  QvIconButton* button() const { return m_button; }
  // True from a press until the sheet has gone.
  bool isOpening() const { return m_opening; }

  // The press: the demo-mode rule, a new holder, the sheet, and after it the keyword table.
  Task<void> openSheet();

 private:
  void setOpening(bool opening);

  QString m_contextUuid;
  QvIconButton* m_button = nullptr;
  bool m_opening = false;
};

}  // namespace qv
