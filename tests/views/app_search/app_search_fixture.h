// The app search as the workspace opens it: the home page of the home fixture with the global
// search key, the dialog on its sheet, and store rows and pages to answer the two search phases.
#pragma once

#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_select.h"
#include "views/portfolio/app_search_dialog.h"
#include "views/portfolio/app_search_history_menu.h"
#include "views/portfolio/app_search_sheet.h"
#include "views/portfolio/search_result_row.h"

#include "views/home/home_fixture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <chrono>

namespace qv::test {

using namespace std::chrono_literals;

// A store app with every detail filled in.
inline AppSearchResultBo storeApp(const QString& id, const QString& storefront = QStringLiteral("us")) {
  return {.storeAppId = id,
          .title = QStringLiteral("App ") + id,
          .developerName = QStringLiteral("Studio ") + id,
          .version = QStringLiteral("2.1"),
          .primaryGenre = QStringLiteral("Productividad"),
          .averageUserRating = 4.5,
          .userRatingCount = 1200,
          .storefront = storefront};
}

inline PageBo<AppSearchResultBo> storePage(const QList<AppSearchResultBo>& rows, int count = -1, int page = 1) {
  return {.count = count < 0 ? int(rows.size()) : count, .page = page, .pageSize = 50, .items = rows};
}

// `count` rows "p<page>-<n>".
inline QList<AppSearchResultBo> manyApps(int count, int page = 1) {
  QList<AppSearchResultBo> rows;
  for (int n = 0; n < count; ++n) rows << storeApp(QStringLiteral("p%1-%2").arg(page).arg(n));
  return rows;
}

inline QString resultKey(const QString& id) { return QStringLiteral("us:") + id; }

class AppSearchFixture : public HomeFixture {
 protected:
  ModeServices& normal() { return services(ExperienceMode::normal); }

  // The workspace's global search key, as the page hears it; whether the page took it.
  bool pressSearchKey() {
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    return page()->handleGlobalSearchShortcut(press);
  }
  // Opens the dialog and lets its sheet come up.
  AppSearchDialog& openSearch() {
    EXPECT_TRUE(pressSearchKey());
    settle();
    EXPECT_TRUE(sheet());
    return dialog();
  }

  // The sheet on screen, or null.
  AppSearchSheet* sheet() const {
    for (auto* found : window.findChildren<AppSearchSheet*>())
      if (!found->isClosed() && found->isVisible()) return found;
    return nullptr;
  }
  int shownSheets() const {
    int shown = 0;
    for (auto* found : window.findChildren<AppSearchSheet*>()) shown += !found->isClosed() && found->isVisible();
    return shown;
  }
  AppSearchDialog& dialog() const { return *sheet()->findChild<AppSearchDialog*>(); }

  // Types `text` into the search field, as a user would.
  void type(const QString& text) {
    QLineEdit* input = dialog().searchInput();
    input->selectAll();
    QTest::keyClicks(input, text);
  }
  // Lets the search's quiet time pass and the phases answer.
  void letSearchRun() {
    clock.advance(kAppSearchDebounce);
    settle();
  }
  void search(const QString& text) {
    type(text);
    letSearchRun();
  }

  SearchResultRow* row(const QString& id) const { return dialog().row(resultKey(id)); }
  QStringList rowKeys() const {
    QStringList keys;
    for (auto* shown : dialog().rows()) keys << shown->params().result.searchKey();
    return keys;
  }
  static void press(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // A press on the window at `point`, found there as the pointer would.
  void clickWindowAt(QPoint point) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    settle();
  }
  static bool isEnabled(QvButton* button) { return button->params().enabled; }

  // The workspace on an app whose active market is in Spain, with the catalogue of Spain and the
  // United States loaded.
  void openOnSpanishApp() {
    normal().portfolio->refreshAnswer = Success{overviewOf({"a"})};
    normal().research->contextsAnswers.insert(
        QStringLiteral("a"), Success{QList<MarketContextBo>{contextBo("ctx-es", true, 0, std::nullopt, "es")}});
    open(ExperienceMode::normal, QStringLiteral("/workspace/apps"));
    ASSERT_EQ(holder<AppContextCubit>().state().storefronts.size(), 2);
  }
};

}  // namespace qv::test
