// Strict JSON reading and writing as wire objects use it.
#include "core/json.h"
#include "support/colliding_json_keys.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace qv {
namespace {

// Tests strict JSON reading and writing through two nested wire objects: BodyDto reads a list of
// DetailDto, and a failure inside an element gathers its path on the way out. The later tests hand
// raw text to parseJson, which keeps members in order, and to parsePlainJson, which yields a plain
// nlohmann::json, and compare both with the library's own parser. Malformed text, NUL bytes and
// excessive nesting all surface as errors that a FormatError handler catches.
struct DetailDto {
  QString code;
  std::optional<QString> field;
  std::optional<qint64> item;

  static DetailDto fromJson(const Json& json) {
    JsonIn in(json);
    return {in.required<QString>("code"), in.optional<QString>("field"), in.optional<qint64>("item")};
  }
  // put() writes an empty optional as null, so each of the three keys is present in the output.
  Json toJson() const { return JsonOut().put("code", code).put("field", field).put("item", item).json(); }
};

struct BodyDto {
  QString code;
  qint64 count;
  bool retryable;
  double score;
  std::optional<qint64> retryAfter;
  QList<DetailDto> details;

  static BodyDto fromJson(const Json& json) {
    JsonIn in(json);
    // The elements of a braced list are evaluated from left to right, so keys are read in member
    // order and the first bad one is the one reported.
    return {in.required<QString>("code"),        in.required<qint64>("count"),
            in.required<bool>("retryable"),      in.required<double>("score"),
            in.optional<qint64>("retry_after"), in.required<QList<DetailDto>>("details")};
  }
};

// A valid body that still needs conversions: 12.9 and -3.7 go into integers, 10 into a double,
// retry_after is null, and each detail lacks one optional key.
Json body() {
  return parseJson(R"({"code":"rate_limit","count":12.9,"retryable":false,"score":10,
                       "retry_after":null,"details":[{"code":"a","item":-3.7},{"code":"b","field":"name"}]})");
}

// Gives the error text, path included. When the read succeeds it returns a sentence that equals no
// expected error, so a read that should have failed cannot pass unnoticed.
QString readError(const Json& json) {
  try {
    BodyDto::fromJson(json);
  } catch (const FormatError& error) {
    return QString::fromUtf8(error.what());
  }
  return QStringLiteral("read without error");
}

TEST(JsonIn, readsAWholeObjectTruncatingIntegersTowardZero) {
  const BodyDto dto = BodyDto::fromJson(body());
  EXPECT_EQ(dto.code, QStringLiteral("rate_limit"));
  EXPECT_EQ(dto.count, 12);
  EXPECT_FALSE(dto.retryable);
  EXPECT_EQ(dto.score, 10.0);
  EXPECT_FALSE(dto.retryAfter);
  ASSERT_EQ(dto.details.size(), 2);
  // Truncation drops the fraction: -3.7 becomes -3, where rounding down would give -4.
  EXPECT_EQ(dto.details[0].item, -3);
  EXPECT_EQ(dto.details[1].field, QStringLiteral("name"));
}

TEST(JsonIn, aMissingOrMistypedRequiredKeyFailsTheWholeReadNamingThePath) {
  struct Case {
    const char* change;
    Json json;
    const char* error;
  };
  std::vector<Case> cases;
  // Each variant edits a fresh body(), so one case's damage does not leak into the next and each
  // error has a single cause.
  auto variant = [&](const char* change, auto edit, const char* error) {
    Json json = body();
    edit(json);
    cases.push_back({change, json, error});
  };
  variant("missing code", [](Json& j) { j.erase("code"); }, "code: Required key is missing.");
  variant("null code", [](Json& j) { j["code"] = nullptr; }, "code: Required key is null.");
  variant("numeric code", [](Json& j) { j["code"] = 5; }, "code: Expected a string, found a number.");
  variant("text count", [](Json& j) { j["count"] = "12"; }, "count: Expected a number, found a string.");
  variant("numeric flag", [](Json& j) { j["retryable"] = 0; }, "retryable: Expected a boolean, found a number.");
  // An optional key may be absent or null, but a value of the wrong type is still an error and not
  // treated as absent.
  variant("optional of the wrong type", [](Json& j) { j["retry_after"] = "soon"; },
          "retry_after: Expected a number, found a string.");
  // The path is put together from the list's key, the element's index counted from 0, and the key
  // inside the element.
  variant("nested missing key", [](Json& j) { j["details"][1].erase("code"); },
          "details[1].code: Required key is missing.");
  variant("list is an object", [](Json& j) { j["details"] = Json::object(); },
          "details: Expected a list, found an object.");
  // 1e300 is a valid double but far beyond 64 bits, and converting it would be undefined
  // behaviour, so the range has to be checked before the cast.
  variant("count too large", [](Json& j) { j["count"] = 1e300; }, "count: Number is out of range for an integer.");
  for (const auto& c : cases) EXPECT_EQ(readError(c.json), QString::fromLatin1(c.error)) << c.change;

  // A failure at the root has no key to name, so the message stands without a path.
  EXPECT_EQ(readError(Json::array()), QStringLiteral("Expected an object, found a list."));
}

TEST(JsonIn, tellsAMissingKeyFromAnExplicitNull) {
  const Json json = parseJson(R"({"id":null,"name":"x"})");
  JsonIn in(json);
  EXPECT_TRUE(in.contains("id"));
  EXPECT_TRUE(in.isNull("id"));
  EXPECT_FALSE(in.contains("other"));
  // isNull() is false for an absent key, so it does not tell "has a value" from "not there";
  // contains() does.
  EXPECT_FALSE(in.isNull("other"));

  EXPECT_FALSE(in.optional<qint64>("id"));
  EXPECT_FALSE(in.optional<qint64>("other"));
  EXPECT_FALSE(in.nullable<qint64>("id"));
  // nullable() accepts null but insists on the key, while optional() takes both as empty. Swapping
  // one for the other changes which bodies are refused.
  EXPECT_THROW(in.nullable<qint64>("other"), FormatError);
  EXPECT_EQ(in.nullable<QString>("name"), QStringLiteral("x"));
}

TEST(JsonIn, integerRangesFollowTheTargetType) {
  const Json json = parseJson(R"({"big":3000000000,"huge":18446744073709551615,"negative":-1})");
  JsonIn in(json);
  EXPECT_EQ(in.required<qint64>("big"), 3000000000LL);
  // 3000000000 fits in 64 bits but exceeds 2147483647, the largest 32-bit int; it is refused and
  // not wrapped.
  EXPECT_THROW(in.required<int>("big"), FormatError);
  // This is the largest unsigned 64-bit number. A bare cast to qint64 would turn it into -1, so
  // the unsigned form needs a range check of its own.
  EXPECT_THROW(in.required<qint64>("huge"), FormatError);
  EXPECT_EQ(in.required<int>("negative"), -1);
}

TEST(JsonIn, customReadersReceiveTheValueAndTheirErrorsGetTheKey) {
  const Json json = parseJson(R"({"when":"later"})");
  JsonIn in(json);
  const auto upper = [](const Json& value) { return fromJsonValue<QString>(value).toUpper(); };
  EXPECT_EQ(in.required("when", upper), QStringLiteral("LATER"));
  try {
    // The reader knows nothing of the key; in.required adds it to the error as the field.
    // message() stays without the path that what() puts in front.
    in.required("when", [](const Json&) -> int { throw FormatError(QStringLiteral("Required UTC timestamp is invalid.")); });
    FAIL();
  } catch (const FormatError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Required UTC timestamp is invalid."));
    EXPECT_EQ(error.field(), QStringLiteral("when"));
  }
}

TEST(JsonOut, writesKeysInOrderWithNullForAbsentValues) {
  const DetailDto detail{QStringLiteral("a"), std::nullopt, 4};
  EXPECT_EQ(jsonText(detail.toJson()), QByteArray(R"({"code":"a","field":null,"item":4})"));

  // "z" stays ahead of "a" because members keep the order of the calls. putIfPresent leaves the
  // key out for an empty optional, but an optional holding false is present and is written.
  const Json written = JsonOut()
                           .put("z", 1.0)
                           .put("a", QStringList{QStringLiteral("x")})
                           .putIfPresent("skipped", std::optional<int>())
                           .putIfPresent("kept", std::optional<bool>(false))
                           .put("nested", QList<DetailDto>{detail})
                           .json();
  EXPECT_EQ(jsonText(written),
            QByteArray(R"({"z":1.0,"a":["x"],"kept":false,"nested":[{"code":"a","field":null,"item":4}]})"));
}

TEST(JsonOut, readingWhatWasWrittenGivesTheSameObject) {
  const DetailDto detail{QStringLiteral("ñandú"), QStringLiteral("name"), std::nullopt};
  // The absent item is written as null and read back as empty, so the round trip holds for
  // optionals too.
  const DetailDto back = DetailDto::fromJson(parseJson(jsonText(detail.toJson())));
  EXPECT_EQ(back.code, detail.code);
  EXPECT_EQ(back.field, detail.field);
  EXPECT_EQ(back.item, detail.item);
}

TEST(Json, malformedTextIsAFormatError) {
  // Besides broken syntax this covers empty text, a trailing comma, text after the value, comments
  // and a lone 0xFF byte, which is not valid UTF-8. Both parsers must refuse each one.
  for (const char* text : {"{\"a\":", "", "[1,]", "{\"a\":1} x", "[1] /* note */", "{\"a\" 1}", "\"\xff\""}) {
    EXPECT_THROW(parseJson(QByteArray(text)), FormatError) << text;
    EXPECT_THROW(parsePlainJson(QByteArray(text)), FormatError) << text;
  }
}

// The library's reader stops at a NUL byte as if the text ended there; every byte is read here.
TEST(Json, aNulByteAnywhereMakesTheTextMalformed) {
  // Built by length, since a C string would end at the NUL and give an empty array.
  const QByteArray nul(1, '\0');
  const std::pair<const char*, QByteArray> cases[] = {
      {"after a whole value", R"({"a":1})" + nul + "garbage"},
      {"trailing", R"({"a":1})" + nul},
      {"alone", nul},
      {"leading", nul + R"({"a":1})"},
      {"between members", R"({"a":1,)" + nul + R"("b":2})"},
      {"inside a key", R"({"a)" + nul + R"(":1})"},
      {"inside a string value", R"(["x)" + nul + R"(y"])"},
      {"after a number", "12" + nul + "34"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(parseJson(text), JsonNulByteError);
    EXPECT_THROW(parsePlainJson(text), JsonNulByteError);
    try {
      // Parsed again to catch by the base type: callers that handle only FormatError see this as
      // malformed JSON.
      parseJson(text);
    } catch (const FormatError& error) {
      EXPECT_TRUE(error.message().startsWith(QStringLiteral("Malformed JSON"))) << error.message().toStdString();
    }
  }
  // A literal is read to its end, past a NUL in it; an escaped NUL is an ordinary character.
  EXPECT_THROW(parseJson("{}\0{}"), JsonNulByteError);
  // The key's length is passed explicitly; without it std::string would stop at the NUL and
  // compare against "a" alone.
  EXPECT_EQ(parseJson(R"({"a\u0000b":"\u0000"})").begin().key(), std::string("a\0b", 3));
}

// Wraps inner in depth repeats of the brackets: "[" and "]" at depth 2 give [[1]]. The mixed case
// opens two levels with each repeat and therefore asks for limit / 2.
QByteArray jsonNestedIn(const char* open, const char* close, int depth, const QByteArray& inner = "1") {
  return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
}

TEST(Json, nestingIsReadUpToTheLimitAndRefusedPastItWithoutBuildingAnything) {
  struct Case {
    const char* name;
    QByteArray text;
    bool accepted;
  };
  const int limit = kMaxJsonDepth;
  const Case cases[] = {
      {"arrays at the limit", jsonNestedIn("[", "]", limit), true},
      {"objects at the limit", jsonNestedIn(R"({"a":)", "}", limit), true},
      {"mixed at the limit", jsonNestedIn(R"([{"a":)", "}]", limit / 2), true},
      {"arrays one past", jsonNestedIn("[", "]", limit + 1), false},
      {"objects one past", jsonNestedIn(R"({"a":)", "}", limit + 1), false},
      {"a thousand", jsonNestedIn("[", "]", 1000), false},
      {"half a million", jsonNestedIn("[", "]", 500000), false},
      {"half a million, unclosed", QByteArray(500000, '['), false},
      {"deep inside a wide object", R"({"a":1,"b":)" + jsonNestedIn("[", "]", 50000) + "}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.accepted) {
      const Json read = parseJson(c.text);
      // Up to the limit the result must equal what the library builds from the same text, so the
      // depth check changes nothing for accepted input.
      EXPECT_EQ(read, Json::parse(c.text.toStdString()));
      EXPECT_EQ(jsonText(read), QByteArray(c.text).replace(" ", ""));
      EXPECT_EQ(parsePlainJson(c.text), nlohmann::json::parse(c.text.toStdString()));
    } else {
      // The unclosed text must give this error too, so the depth has to be noticed while reading,
      // before the missing brackets at the end matter.
      EXPECT_THROW(parseJson(c.text), JsonNestingError);
      EXPECT_THROW(parsePlainJson(c.text), JsonNestingError);
      try {
        parseJson(c.text);
      } catch (const FormatError& error) {  // every reader of outside data treats it as malformed
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Malformed JSON"))) << error.message().toStdString();
      }
    }
  }
}

// The reader builds large objects its own way; what it builds must be the library's value.
TEST(Json, readsWhatTheLibrarysOwnReaderReadsKeyOrderAndRepeatedKeysIncluded) {
  QByteArray wide = "{";
  // The index wraps at 200, so k0 to k99 occur twice: k5 is first 5 and later 205. With the extra
  // k7 there are 301 members but 200 distinct keys.
  for (int i = 0; i < 300; ++i) wide += "\"k" + QByteArray::number(i % 200) + "\":" + QByteArray::number(i) + ",";
  wide += R"("k7":"last"})";
  // Around the size from which repeated keys are found through the index.
  const auto members = [](int count, const QByteArray& last) {
    QByteArray text = "{";
    // Writes count - 1 members, m0 onwards, and then last, so count includes the repeat.
    // members(16, ...) has m0 to m14: repeating m14 hits the newest key and repeating m0 the
    // oldest.
    for (int i = 0; i < count - 1; ++i) text += "\"m" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    return text + last + "}";
  };
  const QByteArray texts[] = {
      R"({"b":1,"a":2,"b":3})",
      wide,
      members(15, R"("m0":"again")"),
      members(16, R"("m0":"again")"),
      members(16, R"("m14":"again")"),
      members(17, R"("m15":"again")"),
      R"({"r":1,"r":2,"r":3,"r":4,"r":5,"r":6,"r":7,"r":8,"r":9,"r":10,"r":11,"r":12,"r":13,"r":14,"r":15,"r":16,"r":17})",
      R"({"z":{"y":[1,2.5,-3,18446744073709551615,"t\u00e9\n",true,false,null]},"a":{},"m":[]})",
      R"([{"a":1,"a":{"b":1}},{"a":[]}])",
      R"("just text")",
      "42",
      " null ",
  };
  for (const QByteArray& text : texts) {
    SCOPED_TRACE(text.left(60).toStdString());
    const Json read = parseJson(text);
    const Json expected = Json::parse(text.toStdString());
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.dump(), expected.dump());  // the same order, too
    // The plain value is compared by itself because parsePlainJson returns a different type with
    // its own member order.
    EXPECT_EQ(parsePlainJson(text), nlohmann::json::parse(text.toStdString()));
  }
  const Json object = parseJson(wide);
  EXPECT_EQ(object.size(), 200u);
  // k0 is overwritten with 200 further on but keeps its first position: a repeated key changes the
  // value, not the order.
  EXPECT_EQ(object.begin().key(), "k0");
  // k7 was 7, then 207, then "last"; the final one stands.
  EXPECT_EQ(object["k7"], "last");
  EXPECT_EQ(object["k199"], 199);
}

// A key index on a fixed hash goes quadratic on keys made to share one value: tens of thousands of
// them froze the program for seconds. The work of folding keys, counted in index slots visited,
// stays a small multiple of the member count for such keys as for ordinary ones (a quadratic index
// would visit thousands a member here).
TEST(Json, keysMadeToShareOneLibraryHashCostNoMoreIndexWorkThanOrdinaryKeys) {
  constexpr std::size_t count = 16000;
  const std::vector<std::string> colliding = test::keysSharingOneStdHash(count);
#if defined(__GLIBCXX__) && SIZE_MAX == UINT64_MAX
  // The fixture really is what a fixed-hash index would choke on.
  const std::size_t shared = std::hash<std::string>{}(colliding.front());
  for (const std::string& key : colliding) ASSERT_EQ(std::hash<std::string>{}(key), shared);
#endif
  for (const auto& [kind, keys] : {std::pair{"ordinary", test::ordinaryKeys(count)}, std::pair{"colliding", colliding}}) {
    SCOPED_TRACE(kind);
    // Every key twice: the second time it takes the place of its first value.
    const QByteArray text = test::jsonObjectOfKeys(keys, 2);

    // The counter keeps running across reads, so the cost of one parse is the difference between
    // readings taken just before and just after it.
    const std::uint64_t before = json_detail::foldedKeyProbes();
    const Json read = parseJson(text);
    const std::uint64_t probes = json_detail::foldedKeyProbes() - before;
    // Two rounds of 16000 keys make 32000 members, and three slots for each allow 96000 visits. A
    // probe sequence that walked through all earlier colliding keys would pass this many times
    // over.
    EXPECT_LE(probes, 3 * 2 * count);
    ASSERT_EQ(read.size(), count);
    // First and last key are still in their original places, so the second round replaced values
    // without moving or appending members.
    EXPECT_EQ(read.begin().key(), keys.front());
    EXPECT_EQ((--read.end()).key(), keys.back());
    // The value comes from the second round, which shows that the later occurrence won for a key
    // in the middle as well.
    EXPECT_EQ(read[keys[count / 2]], 2);

    // The plain value sorts its members in a tree: no hash to collide on.
    const nlohmann::json plain = parsePlainJson(text);
    ASSERT_EQ(plain.size(), count);
    EXPECT_EQ(plain[keys[count / 2]], 2);
  }
}

}  // namespace
}  // namespace qv
