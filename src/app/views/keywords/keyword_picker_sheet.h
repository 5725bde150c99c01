// The add-keywords sheet: the user types a phrase, browses up to five server pages of keyword
// candidates with their metrics, picks up to 100 and adds them to the tracked keywords of one
// market context in one batch. A view without state of its own over the KeywordPickerCubit
// provided above it: it renders every new state one event-loop turn later (a row's own press may
// change what the rows are). It ends itself only through `onClose` and `onSaved`; while a save
// runs nothing closes it and every control but the busy "Añadir keywords" is off.
#pragma once

#include "core/task.h"

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qv {

class KeywordPickerCubit;
class QvButton;
class QvIconButton;
class QvModalPresenter;
struct KeywordCandidateBo;
struct KeywordPickerState;

class KeywordPickerSheet final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString title;                                    // storefront in capitals, " · ", platform
    std::function<void()> onClose;                    // the opener takes the sheet away
    std::function<void()> onSaved;                    // a save the server took whole
    std::function<void(const QString&)> onOpenApp;  // a competitor's store page, by store app id
  };

  static constexpr int kWidth = 1120;
  static constexpr qreal kHeightFraction = 0.88;
  static constexpr int kSideBySideWidth = 650;  // the search and the selection stand side by side from here
  static constexpr int kTableMinWidth = 980;
  static constexpr QMargins kPanelInsets{24, 20, 24, 16};  // between the panel's edge and the sheet

  // `parent` must already stand below the provider of the picker.
  KeywordPickerSheet(Params params, QWidget* parent);

  QLineEdit* searchInput() const { return m_input; }
  QvIconButton* closeButton() const { return m_close; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* addButton() const { return m_add; }
  // Renders the current state now instead of on the next turn of the event loop.
  void renderNow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void queueRender();
  void render();
  void renderSelection(const KeywordPickerState& state);
  void renderResults(const KeywordPickerState& state);
  QWidget* buildTable(const KeywordPickerState& state);
  QWidget* buildRow(const KeywordPickerState& state, const KeywordCandidateBo& candidate, int index);
  QWidget* buildPager(const KeywordPickerState& state);
  void runSave();

  Params m_params;
  QPointer<KeywordPickerCubit> m_picker;
  bool m_renderQueued = false;

  QvIconButton* m_close = nullptr;
  QLineEdit* m_input = nullptr;
  QLabel* m_selectionHeading = nullptr;
  QWidget* m_chips = nullptr;
  QScrollArea* m_chipScroll = nullptr;
  QWidget* m_blocks = nullptr;
  QWidget* m_selection = nullptr;
  bool m_sideBySide = true;
  QVBoxLayout* m_results = nullptr;  // status, caption, table and pager, rebuilt at every render
  QLabel* m_saveError = nullptr;
  QLabel* m_rejected = nullptr;
  QvButton* m_cancel = nullptr;
  QvButton* m_add = nullptr;
};

// The skeleton of the results while a first search runs: announced as "Buscando palabras clave",
// a spinner and a shimmering copy of the table with three placeholder rows.
class KeywordSearchSkeleton final : public QWidget {
  Q_OBJECT

 public:
  explicit KeywordSearchSkeleton(QWidget* parent = nullptr);
};

// Shows the sheet over `anchor`'s window as a modal that a press outside does not close, 1120 wide
// (less in a narrower window) and 88 % of the window's height on its bottom edge, with `picker`
// provided to it. Escape closes it through `onClose` unless a save runs.
QvModalPresenter* presentKeywordPickerSheet(QWidget* anchor, KeywordPickerCubit* picker,
                                            KeywordPickerSheet::Params params);

}  // namespace qv
