// The keyword opportunities card and the detail of one opportunity over a real keyword holder:
// labels, score colours, the history chart's points and labels, the card's texts with and
// without opportunities, the tracking check and the track button through its states, asking a
// check that got no answer again, and what a detail without a market context or in another
// context allows.
#include "views/research/keyword_opportunities_panel.h"

#include "views/components/qv_icon_button.h"

#include "views/keyword_dialogs/keyword_dialogs_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// 2024-03-05T23:30:00Z
const Instant kOpportunityDay{std::chrono::seconds(1'709'681'400)};

// Varies just the keyword, the score and the id. Without an id it is made from the keyword, so
// "fotos" becomes "kw-fotos" and different keywords get different ids.
KeywordOpportunityBo opportunityOf(QString keyword, double score, QString keywordUuid = {}) {
  // Several values have more decimals than the screen shows, so the texts prove the rounding. The
  // zeros and the absent values differ on purpose: 0 is a confirmed absence from the results,
  // nullopt is no evidence.
  return {.keywordUuid = keywordUuid.isEmpty() ? "kw-" + keyword : keywordUuid,
          .keyword = keyword,
          .score = score,
          .confidence = 81.6,
          .popularity = 57,
          .difficulty = 38.46,
          .currentPosition = 12,
          .resultCount = 240,
          .competitorCount = 9,
          .category = "quick_win",
          .recommendedAction = "title",
          .reasons = {"Demanda alta", "Competencia asequible"},
          .previousPosition = 0,
          .targetPosition = 3,
          .potentialVisibility = 4.256,
          .scannedAt = kOpportunityDay,
          .competitorExamples = {{.storeAppId = "555", .position = 1}, {.storeAppId = std::nullopt, .position = 4}},
          .positionHistory = {5, std::nullopt, 0, 3}};
}

TEST(KeywordOpportunityLabels, categoriesActionsPositionsAndScoreBands) {
  // The match is exact, including case: "Recovery" gets the general label, as an empty category
  // does, and not the label of "recovery".
  const struct {
    const char* category;
    const char* label;
  } categories[] = {{"recovery", "Recuperar posiciones"},
                    {"quick_win", "Acercarse al Top 3"},
                    {"growth", "Acercarse al Top 10"},
                    {"competitive_gap", "Brecha competitiva relevante"},
                    {"Recovery", "Oportunidad"},
                    {"", "Oportunidad"}};
  for (const auto& c : categories) EXPECT_EQ(opportunityCategoryLabel(c.category), QString::fromUtf8(c.label)) << c.category;

  // An action the function doesn't know, here "icon", gets the general advice and not an empty
  // text.
  const struct {
    const char* action;
    const char* text;
  } actions[] = {{"title", "Valora trabajar esta keyword en el título de la app."},
                 {"keyword_field", "Valora incluirla en el subtitle o campo de keywords."},
                 {"screenshots", "Valora reforzar este beneficio en el texto de screenshots."},
                 {"new_app", "Investiga el cluster antes de valorar una nueva aplicación."},
                 {"icon", "Revisa la keyword y su contexto competitivo."}};
  for (const auto& c : actions) EXPECT_EQ(opportunityActionText(c.action), QString::fromUtf8(c.text)) << c.action;

  // There are three cases: no value means nobody looked or nothing was found out, zero means a
  // scan confirmed that the app doesn't rank, and a positive number is the place itself.
  EXPECT_EQ(OpportunityRow::position(std::nullopt), QStringLiteral("Sin evidencia"));
  EXPECT_EQ(OpportunityRow::position(0), QStringLiteral("No posiciona (confirmado)"));
  EXPECT_EQ(OpportunityRow::position(12), QStringLiteral("Pos. 12"));

  // The colour is chosen from the exact score and the badge shows the rounded one. So 69.9 reads
  // "70" and still has the warning colour, while 70 has the success one. The limits 70 and 45
  // belong to the higher band.
  const struct {
    double score;
    QColor color;
    const char* badge;
  } scores[] = {{70, tokens::success, "70"},
                {69.9, tokens::warning, "70"},
                {45, tokens::warning, "45"},
                {44.9, tokens::secondaryText, "45"},
                {100, tokens::success, "100"},
                {0, tokens::secondaryText, "0"}};
  for (const auto& c : scores) {
    SCOPED_TRACE(c.score);
    EXPECT_EQ(opportunityScoreColor(c.score), c.color);
    OpportunityRow row(opportunityOf("fotos", c.score), {});
    EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("opportunityScore"))->text(), QString::fromLatin1(c.badge));
  }
}

TEST(KeywordOpportunityLabels, theHistoryChartLeavesGapsAndCountsDaysBackFromTheChosenDate) {
  // Five and three are places, with an unknown day and a confirmed absence between them, so one
  // short list covers each kind of entry.
  const QList<std::optional<std::int64_t>> history{5, std::nullopt, 0, 3};
  const QList<std::optional<QPointF>> points = opportunityHistoryPoints(history);
  ASSERT_EQ(points.size(), 4);
  // The x is the index and the y is 201 minus the place: 5 gives 196 and 3 gives 198, so a better
  // place is drawn higher. Both nullopt and 0 become gaps, as neither has a height to draw.
  EXPECT_EQ(points[0], QPointF(0, 196));
  EXPECT_FALSE(points[1]);
  EXPECT_FALSE(points[2]);
  EXPECT_EQ(points[3], QPointF(3, 198));
  // The labels keep apart the two kinds of gap that the line can't show. Entry i of n lies n - 1 -
  // i days back, so the first of four is -3d and the last is the chosen date.
  EXPECT_EQ(opportunityHistoryLabels(history),
            QStringList({"-3d: Pos. 5", "-2d: Sin evidencia", "-1d: No posiciona (confirmado)", "Fecha elegida: Pos. 3"}));
  // With eight entries of place 1 the count starts at -7d, and the entry before the last is -1d.
  // The count depends on the length of the list and not on a fixed week.
  const QStringList eight = opportunityHistoryLabels(QList<std::optional<std::int64_t>>(8, 1));
  EXPECT_TRUE(eight.first().startsWith(QStringLiteral("-7d: ")));
  EXPECT_TRUE(eight.at(6).startsWith(QStringLiteral("-1d: ")));
  EXPECT_EQ(eight.last(), QStringLiteral("Fecha elegida: Pos. 1"));
}

TEST(KeywordOpportunityLabels, datesAreWrittenByHandFromTheirOwnFields) {
  // The day is taken in UTC. At 23:30 UTC it is still the 5th, while Madrid, an hour ahead in
  // March before summer time, is already at 00:30 on the 6th.
  EXPECT_EQ(KeywordOpportunitiesPanel::date(kOpportunityDay), QStringLiteral("05/03/2024"));
  // The local day of the generation time can be the next one.
  EXPECT_EQ(KeywordOpportunitiesPanel::localDate(kOpportunityDay, QTimeZone("Europe/Madrid")),
            QStringLiteral("06/03/2024"));
}

// Adds the panel and its open detail to the window, the scripted research service and the keyword
// holder of the base fixture. A test shows a market context, places the panel, opens a row and
// then reads the detail.
class KeywordOpportunitiesPanelTest : public KeywordDialogsTest {
 protected:
  // Call it once in a test: it gives the window its layout, and a widget holds one layout at a
  // time. Later changes go through the panel's setParams.
  KeywordOpportunitiesPanel* place(KeywordOpportunitiesPanel::Params params) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    panel = new KeywordOpportunitiesPanel(std::move(params), &window);
    // With a fixed size the rows have the same width in each run, whatever size the window has.
    panel->setFixedSize(420, 520);
    column->addWidget(panel, 0, Qt::AlignLeft | Qt::AlignTop);
    settle();
    return panel;
  }
  // The count of 37 is larger than the three rows listed, so a subtitle that counted the rows
  // would be caught. Passing nullopt gives a panel that belongs to no market context.
  static KeywordOpportunitiesPanel::Params withOpportunities(std::optional<QString> context = QStringLiteral("c1")) {
    return {.opportunities = {opportunityOf("editor de fotos profesional con filtros", 82.4, "kw-k2"),
                              opportunityOf("collage", 51, "kw-new"), opportunityOf("marcos", 12.2, "kw-m")},
            .opportunityCount = 37,
            .storefront = "us",
            .generatedAt = kOpportunityDay,
            .day = kOpportunityDay,
            .analyzedCount = 1250,
            .marketContextUuid = std::move(context),
            .storeAppId = "123"};
  }
  // Clicks the row of `index` and waits for the detail.
  OpportunityDetail* openRow(int index) {
    // The detail is looked up again after each press, because each opening makes a new one. An
    // earlier detail must be closed first, or the search could return that one.
    panel->rows().at(index)->press();
    settle();
    detail = window.findChild<OpportunityDetail*>();
    return detail;
  }
  QString text(const char* name) const {
    auto* label = detail->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
  }
  QString trackLabel() const { return detail->trackButton()->params().label; }
  // Both parts are needed: a detail widget that exists, and a modal on top of the window.
  bool detailOpen() const { return window.findChild<OpportunityDetail*>() != nullptr && topModal() != nullptr; }

  KeywordOpportunitiesPanel* panel = nullptr;
  // Closing destroys the detail while the test still holds it. The QPointer then becomes null,
  // where a plain pointer would dangle.
  QPointer<OpportunityDetail> detail;
};

TEST_F(KeywordOpportunitiesPanelTest, theCardBuiltFromAnOverviewListsItsOpportunitiesInOrder) {
  // The two days have different counts, so the checks below show which one the card takes.
  AppVisibilityOverviewBo overview{.storeAppId = "123",
                                   .storefront = "mx",
                                   .generatedAt = kOpportunityDay,
                                   .opportunityCount = 2,
                                   .opportunities = {opportunityOf("a", 90), opportunityOf("b", 40)},
                                   .opportunityDays = {{.day = kOpportunityDay - 24h, .analyzedCount = 10},
                                                       {.day = kOpportunityDay, .analyzedCount = 870}}};
  const auto params = KeywordOpportunitiesPanel::paramsFor(overview, QStringLiteral("c1"));
  EXPECT_EQ(params.day, kOpportunityDay);
  // The day and its count come from the last entry of opportunityDays, 870 and not 10, and the
  // counts of the days are not added up.
  EXPECT_EQ(params.analyzedCount, 870);
  EXPECT_EQ(params.storeAppId, QStringLiteral("123"));
  EXPECT_EQ(params.marketContextUuid, QStringLiteral("c1"));

  // The card on screen uses the fixture's own parameters and not those made from the overview
  // above, so its figures are 37 and 1250.
  place(withOpportunities());
  EXPECT_EQ(panel->subtitle(), QStringLiteral("US · 37 detectadas · 05/03/2024 UTC"));
  // Just the two ends of the footer are compared. The text after "Calculado" holds the generation
  // time, whose day can change with the time zone, as the date test shows.
  EXPECT_TRUE(panel->footer().endsWith(QStringLiteral(" · 1250 candidatas evaluadas (máximo 5.000).")));
  EXPECT_TRUE(panel->footer().startsWith(QStringLiteral("Mejores oportunidades del conjunto analizado. Calculado ")));
  EXPECT_TRUE(panel->emptyText().isEmpty());
  ASSERT_EQ(panel->rows().size(), 3);
  EXPECT_EQ(panel->rows().at(1)->opportunity().keyword, QStringLiteral("collage"));
  // The row rounds the difficulty of 38.46 to a whole number, 38, while the detail keeps one
  // decimal and shows 38.5.
  EXPECT_EQ(OpportunityRow::facts(panel->rows().at(0)->opportunity()),
            QStringLiteral("Acercarse al Top 3 · Pop. 57 · Dif. 38 · Pos. 12"));
  shoot(QStringLiteral("opportunities_panel"));

  // Focus the window hands out on activation leaves a row plain; Tab lights it up.
  OpportunityRow* first = panel->rows().at(0);
  // A widget has the keyboard focus only in an active window, so without this hasFocus could be
  // false whatever the row does.
  window.activateWindow();
  first->setFocus(Qt::ActiveWindowFocusReason);
  EXPECT_TRUE(first->hasFocus());
  EXPECT_FALSE(first->highlighted());
  // Focus is dropped first because setFocus does nothing on a widget that already has it. The row
  // would then never hear of the Tab reason.
  first->clearFocus();
  first->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(first->highlighted());
  first->clearFocus();
  EXPECT_FALSE(first->highlighted());
}

TEST_F(KeywordOpportunitiesPanelTest, withoutOpportunitiesTheCardTellsWhy) {
  // A day is given and nothing was analysed on it, so the text blames the data of that date. The
  // next case has no day at all and gets a different text.
  place({.storefront = "us", .generatedAt = kOpportunityDay, .day = kOpportunityDay, .analyzedCount = 0});
  EXPECT_EQ(panel->emptyText(), QStringLiteral("No hay datos de SERP suficientes para esta fecha."));
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("opportunitiesEmpty"))->text(), panel->emptyText());
  EXPECT_TRUE(panel->rows().isEmpty());

  // No opportunity days at all.
  panel->setParams({.storefront = "us", .generatedAt = kOpportunityDay});
  settle();
  EXPECT_EQ(panel->emptyText(),
            QStringLiteral("No hay oportunidades relevantes con datos suficientes en el conjunto analizado."));
  // With no day to write, the subtitle says the data reaches up to yesterday, and the count shows
  // 0 and is not left out.
  EXPECT_EQ(panel->subtitle(), QStringLiteral("US · 0 detectadas · hasta ayer UTC"));
  EXPECT_TRUE(panel->footer().endsWith(QStringLiteral(" · 0 candidatas evaluadas (máximo 5.000).")));
  shoot(QStringLiteral("opportunities_empty"));
}

TEST_F(KeywordOpportunitiesPanelTest, theDetailExplainsTheOpportunityWithItsSectionsClosed) {
  // The context shown has to be the one in the panel's parameters, c1, for the detail to act on
  // it.
  showContext();
  place(withOpportunities());
  ASSERT_TRUE(openRow(1));
  // The backdrop, which closes the detail when pressed, is what screen readers name so.
  ASSERT_TRUE(topModal());
  EXPECT_EQ(topModal()->accessibleName(), QStringLiteral("Cerrar oportunidad"));
  EXPECT_TRUE(detail->accessibleName().isEmpty());
  EXPECT_EQ(text("opportunityCaption"), QStringLiteral("App 123 · US"));
  EXPECT_EQ(text("opportunityHeading"), QStringLiteral("collage"));
  QStringList chips;
  for (auto* chip : detail->findChildren<MetricChip*>()) chips << chip->text();
  // The chips are compared in the order they were made. The score and the difficulty keep one
  // decimal, 51 as 51.0 and 38.46 as 38.5, while the confidence of 81.6 is rounded to 82%.
  EXPECT_EQ(chips, QStringList({"Oportunidad · 51.0", "Confianza · 82%", "Popularidad · 57", "Dificultad · 38.5"}));
  QStringList reasons;
  for (auto* label : detail->findChildren<QLabel*>(QStringLiteral("opportunityReason"))) reasons << label->text();
  EXPECT_EQ(reasons, QStringList({"Demanda alta", "Competencia asequible"}));
  EXPECT_EQ(text("opportunityAction"), QStringLiteral("Valora trabajar esta keyword en el título de la app."));
  EXPECT_EQ(text("opportunityCompetition"), QStringLiteral("9 competidores directos · 240 resultados en la última SERP"));
  EXPECT_EQ(text("opportunityCategory"), QStringLiteral("Tipo: Acercarse al Top 3"));
  // The earlier position is 0, so the text says that the app was confirmed as not ranking. Reading
  // the zero as an absent value would wrongly say there is no evidence.
  EXPECT_EQ(text("opportunityPositions"), QStringLiteral("Posición: Pos. 12 · Hace 7 días: No posiciona (confirmado)"));
  EXPECT_EQ(text("opportunityTarget"), QStringLiteral("Objetivo orientativo: posición 3"));
  EXPECT_EQ(text("opportunityVisibility"), QStringLiteral("Ganancia hipotética de visibilidad: 4.26. No equivale a descargas."));
  EXPECT_EQ(text("opportunityScanned"), QStringLiteral("Último escaneo: 05/03/2024 UTC"));
  // The opportunity has no date for its popularity, so this label isn't created at all; the dates
  // it does have get theirs.
  EXPECT_EQ(text("opportunityPopularityAt"), QStringLiteral("<none>"));
  for (const char* title : {"Ver evolución", "Evidencia competitiva"}) {
    QWidget* section = detail->section(QString::fromUtf8(title));
    ASSERT_TRUE(section) << title;
    // Visibility is asked relative to the section, so this tells whether the section's content is
    // folded away, whatever is shown around it.
    EXPECT_FALSE(section->findChild<QLabel*>()->isVisibleTo(section)) << title;  // closed at first
  }
  // Opened: the evidence rows, the one without a public id can't be opened in the store.
  press(detail->section(QStringLiteral("Evidencia competitiva"))->findChild<QvButton*>(QStringLiteral("opportunitySectionToggle")));
  const auto opens = detail->findChildren<QvIconButton*>(QStringLiteral("opportunityEvidenceOpen"));
  // Both competitors get a button, including the one without a store id. Its button is there and
  // inactive, so the rows keep the same shape.
  ASSERT_EQ(opens.size(), 2);
  EXPECT_TRUE(opens[0]->isActive());
  EXPECT_FALSE(opens[1]->isActive());
  EXPECT_EQ(opens[0]->params().tooltip, QStringLiteral("Abrir competidor en App Store"));
  press(detail->section(QStringLiteral("Ver evolución"))->findChild<QvButton*>(QStringLiteral("opportunitySectionToggle")));
  // The button for competitors exists because the parameters carry a market context. The test
  // without a context expects null here.
  EXPECT_TRUE(detail->competitorsButton());
  shoot(QStringLiteral("opportunity_detail"));

  press(detail->closeButton());
  EXPECT_FALSE(detailOpen());
}

TEST(KeywordOpportunityLabels, aNarrowRowCutsTheFactsWithAnEllipsisAndKeepsThePosition) {
  const KeywordOpportunityBo opportunity = opportunityOf(QStringLiteral("collage"), 51);
  // The widths below are measured with the same metrics that the function receives, so the test
  // holds with whatever default font the machine has.
  const QFontMetrics metrics{QFont()};
  const QString whole = OpportunityRow::facts(opportunity);
  // A width equal to the text's own counts as fitting. One pixel less, the first width of the
  // loop, already cuts it.
  EXPECT_EQ(OpportunityRow::factsFitting(opportunity, metrics, metrics.horizontalAdvance(whole)), whole);
  for (const int width : {metrics.horizontalAdvance(whole) - 1, metrics.horizontalAdvance(whole) / 2, 120}) {
    // The cut is made in the facts before the position, so the place stays whole at the end. The
    // ellipsis counts towards the width as well.
    const QString fitted = OpportunityRow::factsFitting(opportunity, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(fitted), width) << width;
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("… · Pos. 12"))) << fitted.toStdString();
  }
  // Too narrow for the position itself: the whole line is cut, never mid-character.
  const QString tiny = OpportunityRow::factsFitting(opportunity, metrics, 30);
  EXPECT_TRUE(tiny.endsWith(QStringLiteral("…")) || tiny.isEmpty()) << tiny.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(tiny), 30);
}

TEST_F(KeywordOpportunitiesPanelTest, escapeClosesTheDetail) {
  showContext();
  place(withOpportunities());
  ASSERT_TRUE(openRow(1));
  ASSERT_TRUE(topModal());
  // The key is sent to the widget that has the focus, as real typing would be. This also proves
  // that opening the detail moved the keyboard into it, without a click.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus);
  EXPECT_TRUE(topModal()->isAncestorOf(focus)) << "the keyboard is in the detail";
  QTest::keyClick(focus, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(topModal());
}

TEST_F(KeywordOpportunitiesPanelTest, theTrackButtonFollowsTheCheckAndTracksOnlyInTheContextShown) {
  showContext();
  place(withOpportunities());
  // Showing the context can already have asked for keywords, so the checks are counted from here
  // and not from zero.
  const int loadsBefore = research->keywordQueries.size();

  // Already tracked in c1 (the page answers kw-k2).
  openRow(0);
  // Opening a row asks once, with the keyword's text as the search.
  EXPECT_EQ(research->keywordQueries.size(), loadsBefore + 1);
  EXPECT_EQ(research->keywordQueries.last().filter.search, QStringLiteral("editor de fotos profesional con filtros"));
  EXPECT_EQ(trackLabel(), QStringLiteral("Ya rastreada"));
  EXPECT_FALSE(detail->trackButton()->isActive());
  press(detail->closeButton());

  // Not tracked: checked while the request runs, then trackable.
  research->keywordsGate.hold(true);
  openRow(1);
  // While the gate holds the answer the button can't be pressed, since nobody knows yet whether
  // the keyword is already tracked.
  EXPECT_EQ(trackLabel(), QStringLiteral("Comprobando rastreo…"));
  EXPECT_FALSE(detail->trackButton()->isActive());
  research->keywordsGate.hold(false);
  settle();
  EXPECT_EQ(trackLabel(), QStringLiteral("Rastrear keyword"));
  EXPECT_TRUE(detail->trackButton()->isActive());

  // A refused track leaves the detail open with the error and the button back.
  research->addAnswer = Failure{AppError(AppErrorCode::permission, "Los datos Demo son de solo lectura.", false)};
  // The write is held too, so the label between the press and the refusal can be seen.
  research->writeGate.hold(true);
  press(detail->trackButton());
  EXPECT_EQ(trackLabel(), QStringLiteral("Añadiendo…"));
  research->writeGate.hold(false);
  settle();
  EXPECT_TRUE(detailOpen());
  EXPECT_EQ(detail->errorLabel()->text(), QStringLiteral("Los datos Demo son de solo lectura."));
  EXPECT_TRUE(detail->errorLabel()->isVisibleTo(detail));
  // The button has to be active again, because the next step presses it a second time in the same
  // detail.
  EXPECT_TRUE(detail->trackButton()->isActive());
  shoot(QStringLiteral("opportunity_track_failed"));

  // Tracked: the detail closes.
  research->addAnswer = Success{BatchKeywordResultBo{.added = 1}};
  press(detail->trackButton());
  settle();
  // The write names the panel's context, the keyword's text and the account, in that order. The
  // detail then closes by itself.
  EXPECT_EQ(research->writes.last(), QStringLiteral("add c1 collage ana@example.com"));
  EXPECT_FALSE(detailOpen());
}

TEST_F(KeywordOpportunitiesPanelTest, aFailedTrackBelongsOnlyToItsOwnOpportunity) {
  showContext();
  place(withOpportunities());
  openRow(1);
  research->addAnswer = Failure{AppError(AppErrorCode::permission, "Los datos Demo son de solo lectura.", false)};
  press(detail->trackButton());
  settle();
  ASSERT_EQ(detail->errorLabel()->text(), QStringLiteral("Los datos Demo son de solo lectura."));
  // The failure also lands in the keyword holder, which outlives the detail. A detail that showed
  // whatever error the holder has would carry this one over to the next opportunity.
  ASSERT_EQ(cubit->state().batchStatus, KeywordBatchStatus::error);
  press(detail->closeButton());

  // Every other opportunity opens without it, the same one too: a new opening is a new detail.
  for (const int index : {2, 0, 1}) {
    openRow(index);
    EXPECT_FALSE(detail->errorLabel()->isVisibleTo(detail)) << index;
    EXPECT_TRUE(detail->errorLabel()->text().isEmpty()) << index;
    press(detail->closeButton());
  }
  // A failed check shows in its own detail.
  research->keywordsAnswer = [](const KeywordPageQuery&) -> Result<PageBo<TrackedKeywordBo>> {
    return Failure{AppError(AppErrorCode::offline, "Sin conexión.", true)};
  };
  // Row 2 was opened in the loop above with a working answer. The failure seen now shows that a
  // new opening checks again and doesn't reuse the earlier result.
  openRow(2);
  EXPECT_EQ(trackLabel(), QStringLiteral("No se pudo comprobar el rastreo"));
  EXPECT_EQ(detail->errorLabel()->text(), QStringLiteral("Sin conexión."));
}

TEST_F(KeywordOpportunitiesPanelTest, aCheckWithoutAnAnswerCanBeAskedAgainWhileItsMarketIsShown) {
  showContext();
  place(withOpportunities());
  // Keeps the fixture's normal answer, so the service can be made to fail and later to work again
  // within the same test.
  const auto pages = research->keywordsAnswer;
  const auto failing = [](const KeywordPageQuery&) -> Result<PageBo<TrackedKeywordBo>> {
    return Failure{AppError(AppErrorCode::offline, "Sin conexión.", true)};
  };
  research->keywordsAnswer = failing;
  openRow(1);
  EXPECT_EQ(trackLabel(), QStringLiteral("No se pudo comprobar el rastreo"));
  // A failed check leaves it unknown whether the keyword is tracked, so tracking stays blocked and
  // the retry is the way on.
  EXPECT_FALSE(detail->trackButton()->isActive());
  ASSERT_TRUE(detail->retryCheckButton()->isVisibleTo(detail));
  EXPECT_TRUE(detail->retryCheckButton()->isActive());
  EXPECT_EQ(detail->retryCheckButton()->params().label, QStringLiteral("Reintentar comprobación"));
  EXPECT_EQ(detail->errorLabel()->text(), QStringLiteral("Sin conexión."));
  shoot(QStringLiteral("opportunity_check_failed"));

  // Failing again keeps the way to ask.
  const int checks = research->keywordQueries.size();
  press(detail->retryCheckButton());
  // One press asks exactly once, and the failed answer brings the retry button back.
  EXPECT_EQ(research->keywordQueries.size(), checks + 1);
  EXPECT_TRUE(detail->retryCheckButton()->isVisibleTo(detail));

  // Answered: checked while it runs, then trackable, the failure gone.
  research->keywordsAnswer = pages;
  research->keywordsGate.hold(true);
  press(detail->retryCheckButton());
  EXPECT_EQ(trackLabel(), QStringLiteral("Comprobando rastreo…"));
  // The retry and the old error both go away while a check runs, so a second check can't be
  // started on top of it.
  EXPECT_FALSE(detail->retryCheckButton()->isVisibleTo(detail));
  EXPECT_FALSE(detail->errorLabel()->isVisibleTo(detail));
  research->keywordsGate.hold(false);
  settle();
  EXPECT_EQ(trackLabel(), QStringLiteral("Rastrear keyword"));
  EXPECT_TRUE(detail->trackButton()->isActive());
  EXPECT_FALSE(detail->retryCheckButton()->isVisibleTo(detail));
  press(detail->closeButton());

  // While another market is shown the check cannot be answered there: asked again once it is back.
  research->keywordsAnswer = failing;
  openRow(2);
  ASSERT_TRUE(detail->retryCheckButton()->isVisibleTo(detail));
  // The service works again from here, before the market changes. If a check were made on its own
  // later, it would succeed and the retry button would be gone.
  research->keywordsAnswer = pages;
  showContext(QStringLiteral("c2"));
  settle();
  EXPECT_FALSE(detail->retryCheckButton()->isVisibleTo(detail));
  showContext(QStringLiteral("c1"));
  settle();
  // Coming back to c1 doesn't repeat the check by itself: the failure still stands although the
  // service would now answer. The press below is what asks.
  ASSERT_TRUE(detail->retryCheckButton()->isVisibleTo(detail));
  press(detail->retryCheckButton());
  EXPECT_EQ(trackLabel(), QStringLiteral("Rastrear keyword"));
}

TEST_F(KeywordOpportunitiesPanelTest, withoutAMarketContextOrInAnotherOneNothingIsTracked) {
  showContext();
  place(withOpportunities(std::nullopt));
  // Taken after the context is shown and the panel placed, so an increase could only come from
  // opening the row.
  const int loadsBefore = research->keywordQueries.size();
  openRow(1);
  EXPECT_EQ(research->keywordQueries.size(), loadsBefore);  // no check asked for
  EXPECT_EQ(trackLabel(), QStringLiteral("No se pudo comprobar el rastreo"));
  EXPECT_FALSE(detail->trackButton()->isActive());
  EXPECT_FALSE(detail->retryCheckButton()->isVisibleTo(detail)) << "nothing to ask";
  // Without a market context there is no button for the competitors either, as opposed to one that
  // is there and inactive.
  EXPECT_FALSE(detail->competitorsButton());
  press(detail->closeButton());

  // The workspace moves to another market while the detail is open.
  panel->setParams(withOpportunities(QStringLiteral("c1")));
  settle();
  openRow(1);
  // The button must be active first. Otherwise the inactive button at the end would say nothing
  // about the change of market.
  ASSERT_TRUE(detail->trackButton()->isActive());
  showContext(QStringLiteral("c2"));
  settle();
  // The label keeps the result of the check made for c1. What changes is the button, which goes
  // inactive because the workspace now shows c2 and the opportunity belongs to c1.
  EXPECT_EQ(trackLabel(), QStringLiteral("Rastrear keyword"));
  EXPECT_FALSE(detail->trackButton()->isActive());
}

}  // namespace
}  // namespace qv::test
