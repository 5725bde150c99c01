// The column-filter dialog: how the typed value is read per field, and the dialog opened from its
// opener over a real keyword holder (the filter appended, nothing on cancel, Escape or a press
// outside, the value field hidden for operators without a value).
#include "views/keyword_dashboard/keyword_filter_dialog.h"

#include "views/components/qv_dropdown_selector.h"

#include "keyword_tools_fixture.h"

#include <QLineEdit>

namespace qv {
namespace {

using Op = KeywordFilterOperatorBo;

TEST(FilterDialogState, readsTheValueAsTheFieldRequires) {
  const struct {
    const char* field;
    Op op;
    const char* typed;
    std::optional<Json> value;  // none: the dialog stays open
  } cases[] = {
      {"rank", Op::gte, "", std::nullopt},  // the dialog's first look, "Aplicar" at once
      {"rank", Op::gte, "  12 ", Json(12)},
      {"rank", Op::gte, "12.5", std::nullopt},
      {"rank", Op::lte, "-3", Json(-3)},
      {"rank", Op::eq, "+0", Json(0)},  // no range is checked
      {"popularity", Op::gt, "150", Json(150)},
      {"rank_change", Op::lt, "1 2", std::nullopt},
      {"rank", Op::gt, "99999999999999999999", std::nullopt},  // no integer holds it
      {"difficulty", Op::lt, "0,35", Json(0.35)},
      {"difficulty", Op::lt, "abc", std::nullopt},
      {"difficulty", Op::gte, "-2", Json(-2.0)},
      {"difficulty_confidence", Op::gte, "1e-1", Json(0.1)},
      {"difficulty", Op::eq, "1,2,3", std::nullopt},
      {"difficulty", Op::eq, "inf", std::nullopt},
      {"keyword", Op::contains, "  foto  ", Json("foto")},
      {"note", Op::eq, "   ", std::nullopt},
      {"created_at", Op::gte, "2024-05-01", Json("2024-05-01")},
      // Operators without a value ignore whatever the hidden field holds.
      {"note", Op::isNull, "texto", Json()},
      {"rank", Op::isNotEmpty, "", Json()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " [" + c.typed + "]");
    const FilterDialogState state{.field = c.field, .operator_ = c.op, .valueText = c.typed};
    const std::optional<KeywordFilterBo> filter = state.filter();
    ASSERT_EQ(filter.has_value(), c.value.has_value());
    if (!filter) continue;
    EXPECT_EQ(filter->field, c.field);
    EXPECT_EQ(filter->operator_, c.op);
    EXPECT_EQ(filter->value, *c.value);
    EXPECT_EQ(filter->value.is_number_integer(), c.value->is_number_integer());
  }
}

TEST(FilterDialogState, offersTheTenFieldsAndStartsOnRankAtLeast) {
  QStringList labels;
  for (const KeywordFilterField& field : keywordFilterFields()) labels << field.label;
  EXPECT_EQ(labels, (QStringList{"Posición", "Cambio", "Popularidad", "Dificultad", "Confianza", "Keyword", "Nota",
                                 "Estado", "Fecha de alta", "Fecha de cambio"}));
  const FilterDialogState fresh;
  EXPECT_EQ(fresh.field, "rank");
  EXPECT_EQ(fresh.operator_, Op::gte);
  EXPECT_FALSE(fresh.noValue());
}

class KeywordFilterDialogTest : public test::KeywordToolsTest {
 protected:
  KeywordFilterDialogTest() {
    anchor = new QWidget(&window);
    layout->addWidget(anchor);
    window.show();
    load();
  }
  // The openers still waiting write into this fixture when their dialog closes.
  // Opens the dialog; `answer` holds what it returned once it has closed.
  void open() {
    answer.reset();
    detach([](KeywordFilterDialogTest* test, QPointer<QWidget> anchor) -> Task<void> {
      auto shown = showFilterDialog(anchor);
      std::optional<KeywordFilterBo> filter = co_await std::move(shown);
      test->answer = std::move(filter);
      test->closed = true;
    }(this, anchor));
    closed = false;
    settle();
    dialogShown = dialog<FilterDialog>("keywordFilterDialog");
    ASSERT_TRUE(dialogShown);
  }
  void type(const QString& text) {
    QLineEdit* value = dialogShown->valueField();
    value->setFocus();
    value->selectAll();
    QTest::keyClicks(value, text);
  }

  QWidget* anchor = nullptr;
  QPointer<FilterDialog> dialogShown;
  std::optional<KeywordFilterBo> answer;
  bool closed = false;
};

TEST_F(KeywordFilterDialogTest, aReadableValueIsAppendedToTheFiltersAndABadOneKeepsTheDialogOpen) {
  open();
  shoot("filter_dialog");
  press(dialogShown->applyButton());  // rank, gte, nothing typed
  EXPECT_TRUE(dialogShown);
  EXPECT_FALSE(closed);

  const auto chooseField = dialogShown->fieldSelector()->params().onChanged;
  chooseField("difficulty");
  const auto chooseOperator = dialogShown->operatorSelector()->params().onChanged;
  chooseOperator(Op::lt);
  settle();
  type("letras");
  QTest::keyClick(dialogShown->valueField(), Qt::Key_Return);  // Enter does not apply
  press(dialogShown->applyButton());
  ASSERT_FALSE(closed);
  type("0,35");
  press(dialogShown->applyButton());
  ASSERT_TRUE(closed);
  const KeywordFilterBo expected{.field = "difficulty", .operator_ = Op::lt, .value = 0.35};
  EXPECT_EQ(answer, expected);
  EXPECT_EQ(cubit->state().filters, QList<KeywordFilterBo>{expected});
  EXPECT_EQ(openModals(), 0);
}

TEST_F(KeywordFilterDialogTest, anOperatorWithoutValueHidesTheFieldAndIgnoresItsText) {
  open();
  type("texto");
  const auto chooseOperator = dialogShown->operatorSelector()->params().onChanged;
  chooseOperator(Op::isNull);
  settle();
  EXPECT_FALSE(dialogShown->valueField()->isVisible());
  EXPECT_EQ(dialogShown->valueField()->text(), "texto");
  chooseOperator(Op::eq);
  settle();
  EXPECT_TRUE(dialogShown->valueField()->isVisible()) << "the text is still there";
  chooseOperator(Op::isNull);
  press(dialogShown->applyButton());
  ASSERT_TRUE(closed);
  EXPECT_EQ(answer, (KeywordFilterBo{.field = "rank", .operator_ = Op::isNull, .value = Json()}));
  EXPECT_EQ(cubit->state().filters.size(), 1);
}

TEST_F(KeywordFilterDialogTest, cancelEscapeAndAPressOutsideAddNothing) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    open();
    type("5");
    if (way == 0) press(dialogShown->cancelButton());
    if (way == 1) escape();
    if (way == 2) pressBackdrop();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(answer);
    EXPECT_EQ(openModals(), 0);
  }
  EXPECT_TRUE(cubit->state().filters.isEmpty());
}

}  // namespace
}  // namespace qv
