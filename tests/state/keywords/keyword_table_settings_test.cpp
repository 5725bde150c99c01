// The remembered keyword-table document: the text written for a state, and a table of stored
// texts → the state restored from them (or the document ignored whole).
#include "state/keywords/keyword_table_settings.h"

#include "core/json.h"
#include "state/keywords/keywords_transitions.h"
#include "support/qt_printers.h"

#include "keywords_builders.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using C = KeywordColumnBo;
using test::rankAtMost;

// The expected text is compared character by character, so member order and number form both
// count. Widths come out keyword first although trend is given first, because the map orders them
// by column. A whole filter value is written as 10, a width as 240.0.
TEST(KeywordTableSettingsTest, theDocumentKeepsItsMemberOrderWidthFractionsAndFilterValuesOnlyWhenGiven) {
  KeywordTableSettings settings;
  settings.visibleColumns = {C::keyword, C::note, C::rank};
  settings.columnWidths = {{C::trend, 240.0}, {C::keyword, 160.5}};
  // The is_empty filter has no value, and its object must then lack the "value" member altogether
  // rather than carry a null. The other two cover a whole and a fractional value.
  settings.filters = {rankAtMost(10), {.field = "note", .operator_ = KeywordFilterOperatorBo::isEmpty},
                      {.field = "difficulty", .operator_ = KeywordFilterOperatorBo::gt, .value = 42.5}};
  settings.includeTagIds = {"t1", "t3"};
  settings.favoriteOnly = true;

  EXPECT_EQ(encodeKeywordTableSettings(settings),
            QStringLiteral(R"({"version":1,"columns":["keyword","note","rank"],)"
                           R"("widths":{"keyword":160.5,"trend":240.0},)"
                           R"("filters":[{"field":"rank","operator":"lte","value":10},)"
                           R"({"field":"note","operator":"is_empty"},)"
                           R"({"field":"difficulty","operator":"gt","value":42.5}],)"
                           R"("include_tags":["t1","t3"],"exclude_tags":[],"favorite_only":true})"));
  // Reading the text back must give equal settings. The empty settings below are only written:
  // their columns lack the keyword column, and such a document is ignored whole when read.
  EXPECT_EQ(decodeKeywordTableSettings(encodeKeywordTableSettings(settings)), settings);
  EXPECT_EQ(encodeKeywordTableSettings({}),
            QStringLiteral(R"({"version":1,"columns":[],"widths":{},"filters":[],"include_tags":[],)"
                           R"("exclude_tags":[],"favorite_only":false})"));
}

// The state a document restores over: another context's filters and layout.
KeywordsState previousContext() {
  // A restore has to replace the filters, tags, favourites flag, columns and widths set here, so
  // anything left over from this context shows up as a difference. "c0" must survive, since it is
  // not part of the document.
  KeywordsState s;
  s.contextUuid = "c0";
  s.filters = {rankAtMost(3)};
  s.includeTagIds = {"old"};
  s.favoriteOnly = true;
  s.visibleColumns = {C::keyword, C::trend};
  s.columnWidths = {{C::trend, 100.0}};
  return s;
}

TEST(KeywordTableSettingsTest, storedTextsRestoreWhatTheyCanOrAreIgnoredWhole) {
  struct Case {
    const char* name;
    const char* stored;
    // Changes the previous context's state into the restored one; none: ignored whole.
    std::optional<std::function<void(KeywordsState&)>> restored;
  };
  // Gives the change for a document that names columns and nothing else: the columns are set and
  // every other remembered member is emptied. The returned lambda copies the list because it runs
  // after this call has ended.
  const auto only = [](QList<C> columns) {
    return [=](KeywordsState& s) {
      s.visibleColumns = columns;
      s.columnWidths.clear();
      s.filters.clear();
      s.includeTagIds.clear();
      s.excludeTagIds.clear();
      s.favoriteOnly = false;
    };
  };
  // Cases with a change restore at least partly: unusable columns, widths and filters are dropped
  // one by one. Cases with nullopt lose the whole document, because a container has the wrong
  // type, a tag is not text or the keyword column is missing.
  const std::vector<Case> cases{
      {"every member",
       R"({"version":1,"columns":["keyword","rank"],"widths":{"rank":80.0},)"
       R"("filters":[{"field":"rank","operator":"lte","value":10}],"include_tags":["t1"],)"
       R"("exclude_tags":["t2"],"favorite_only":true})",
       [](KeywordsState& s) {
         s.visibleColumns = {C::keyword, C::rank};
         s.columnWidths = {{C::rank, 80.0}};
         s.filters = {rankAtMost(10)};
         s.includeTagIds = {"t1"};
         s.excludeTagIds = {"t2"};
         s.favoriteOnly = true;
       }},
      {"only columns: every other member counts as empty", R"({"columns":["keyword"]})", only({C::keyword})},
      {"the version is not read", R"({"version":"x","columns":["rank","keyword"]})", only({C::rank, C::keyword})},
      {"unknown, repeated and non-text columns are dropped",
       R"({"columns":["keyword","sparkline",3,"rank","rank",null]})", only({C::keyword, C::rank})},
      {"widths clamp to 64..420 for every column, keyword included; non-numbers and unknown keys go",
       R"({"columns":["keyword"],"widths":{"keyword":10,"rank":999,"trend":"240","foo":100,"note":200.25}})",
       [&](KeywordsState& s) {
         // Runs first because it clears the widths set next. Of the five stored widths, 10 rises
         // to 64, 999 falls to 420 and 200.25 stays; "240" is text and foo is no column. Rank and
         // note keep widths although they are not visible.
         only({C::keyword})(s);
         s.columnWidths = {{C::keyword, 64.0}, {C::rank, 420.0}, {C::note, 200.25}};
       }},
      {"filters that are not objects, lack a text field or a known operator are dropped",
       R"({"columns":["keyword"],"filters":[1,{"field":"rank"},{"field":2,"operator":"eq"},)"
       R"({"field":"rank","operator":"between","value":1},{"field":"note","operator":"is_null"},)"
       R"({"field":"keyword","operator":"contains","value":"foto"}]})",
       [&](KeywordsState& s) {
         // Two of the six entries survive. The number, the object without an operator, the one
         // whose field is 2 and the one with "between" all go, while is_null needs no value to be
         // kept.
         only({C::keyword})(s);
         s.filters = {{.field = "note", .operator_ = KeywordFilterOperatorBo::isNull},
                      {.field = "keyword", .operator_ = KeywordFilterOperatorBo::contains, .value = "foto"}};
       }},
      {"favourites only must be the JSON value true", R"({"columns":["keyword"],"favorite_only":"true"})",
       only({C::keyword})},
      {"a repeated tag counts once", R"({"columns":["keyword"],"include_tags":["a","a","b"]})",
       [&](KeywordsState& s) {
         only({C::keyword})(s);
         s.includeTagIds = {"a", "b"};
       }},
      {"not JSON", "{columns: keyword", std::nullopt},
      {"empty text", "", std::nullopt},
      {"not an object", R"(["keyword"])", std::nullopt},
      {"no columns at all", R"({"favorite_only":true})", std::nullopt},
      {"columns without the keyword column", R"({"columns":["rank","note"]})", std::nullopt},
      {"columns of the wrong type", R"({"columns":"keyword"})", std::nullopt},
      {"columns null", R"({"columns":null})", std::nullopt},
      {"widths of the wrong type", R"({"columns":["keyword"],"widths":[240]})", std::nullopt},
      {"filters of the wrong type", R"({"columns":["keyword"],"filters":{"field":"rank"}})", std::nullopt},
      {"a tag that is not text", R"({"columns":["keyword"],"exclude_tags":["t1",7]})", std::nullopt},
      {"tags of the wrong type", R"({"columns":["keyword"],"include_tags":"t1"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<KeywordTableSettings> decoded = decodeKeywordTableSettings(QString::fromUtf8(c.stored));
    if (!c.restored) {
      EXPECT_FALSE(decoded.has_value());
      continue;
    }
    // The decoded settings are dereferenced below, so a document wrongly ignored has to stop the
    // test here.
    ASSERT_TRUE(decoded.has_value());
    KeywordsState expected = previousContext();
    (*c.restored)(expected);
    // Whole states are compared, so a restore that touched something outside the document, such as
    // the context uuid, would fail too.
    EXPECT_EQ(tableSettingsRestored(previousContext(), *decoded), expected);
  }
}

}  // namespace
}  // namespace qv
