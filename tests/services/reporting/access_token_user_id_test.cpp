// The owner of queued error reports: the "user_id" claim of the access token, and nothing for
// every token that is missing, malformed or unreadable.
#include "services/reporting/access_token_user_id.h"

#include "support/async_wait.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

// Checks how a user id is read from hand-built access tokens and from callbacks that supply one.
// The helper joins a fixed header, the encoded claims and a fixed signature with dots, so a case
// varies the middle part, or adds or drops a part, while the rest stays well formed. By default it
// encodes as tokens do, with the URL alphabet and no padding. Unusable input has to come back as
// no value, not as an exception.
QString token(const QByteArray& claims, QByteArray::Base64Options options = QByteArray::Base64UrlEncoding |
                                                                              QByteArray::OmitTrailingEquals) {
  return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(claims.toBase64(options)) +
         QStringLiteral(".c2lnbmF0dXJl");
}

struct TokenCase {
  const char* name;
  QString token;
  std::optional<QString> userId;
};

TEST(UserIdFromAccessToken, readsOnlyAnIntegerOrTextClaimOfAThreePartToken) {
  // The large integer is 2^53 + 1; read through a double it would turn into 9007199254740992. In
  // the standard alphabet case "?>?" encodes to "Pz4/", whose slash the URL alphabet lacks.
  // "abcde" leaves one character after a group of four, six bits, too few for a byte.
  const TokenCase cases[] = {
      {"integer", token(R"({"user_id":42,"exp":1})"), QStringLiteral("42")},
      {"large integer", token(R"({"user_id":9007199254740993})"), QStringLiteral("9007199254740993")},
      {"text", token(R"({"user_id":"u-7"})"), QStringLiteral("u-7")},
      {"padding kept", token(R"({"user_id":1})", QByteArray::Base64UrlEncoding), QStringLiteral("1")},
      {"standard alphabet", token(R"({"user_id":"?>?>"})", QByteArray::Base64Encoding), QStringLiteral("?>?>")},
      {"two parts", QStringLiteral("a.") + token(R"({"user_id":1})").section('.', 1, 1), std::nullopt},
      {"four parts", token(R"({"user_id":1})") + QStringLiteral(".x"), std::nullopt},
      {"not base64", QStringLiteral("a.!!!.c"), std::nullopt},
      {"impossible length", QStringLiteral("a.abcde.c"), std::nullopt},
      {"not UTF-8", token("{\"user_id\":\"\xff\"}"), std::nullopt},
      {"not JSON", token("user_id=1"), std::nullopt},
      {"a list, not an object", token(R"([{"user_id":1}])"), std::nullopt},
      {"no claim", token(R"({"sub":"1"})"), std::nullopt},
      {"fraction", token(R"({"user_id":1.5})"), std::nullopt},
      {"whole number written as a fraction", token(R"({"user_id":1.0})"), std::nullopt},
      {"list claim", token(R"({"user_id":[1]})"), std::nullopt},
      {"null claim", token(R"({"user_id":null})"), std::nullopt},
      {"empty", QString(), std::nullopt},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(userIdFromAccessToken(c.token), c.userId) << c.name;
  }
}

TEST(UserIdCallback, givesNothingWithoutATokenOrWhenReadingItFails) {
  const auto withToken = userIdCallback([]() -> Task<std::optional<QString>> { co_return token(R"({"user_id":5})"); });
  EXPECT_EQ(test::await(withToken()), QStringLiteral("5"));

  const auto signedOut = userIdCallback([]() -> Task<std::optional<QString>> { co_return std::nullopt; });
  EXPECT_EQ(test::await(signedOut()), std::nullopt);

  const auto keychainFails = userIdCallback([]() -> Task<std::optional<QString>> {
    throw std::runtime_error("keychain locked");
    // Never reached, but it makes the lambda a coroutine, so the exception is raised inside the
    // task and not by the call that creates it.
    co_return std::nullopt;
  });
  EXPECT_EQ(test::await(keychainFails()), std::nullopt);
}

}  // namespace
}  // namespace qv
