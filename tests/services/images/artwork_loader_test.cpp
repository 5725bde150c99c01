// The artwork loader over a loopback image host: views asking for an address already being
// fetched wait for that one request, fetched images are served from memory, and a failed fetch
// answers every waiter with none and is tried again on the next call.
#include "services/images/artwork_loader.h"

#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/png_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qv::test {
namespace {

QByteArray artworkLoaderPng() { return pngBytes({4, 4}, Qt::blue); }

class ArtworkLoaderTest : public ::testing::Test {
 protected:
  QString address(int index) const { return backend.baseUrl() + QStringLiteral("/art/%1.png").arg(index); }
  // Starts every load at once, then waits for all of them.
  std::vector<std::optional<QPixmap>> loadAll(const QStringList& addresses) {
    auto results = std::make_shared<std::vector<std::optional<QPixmap>>>(addresses.size());
    auto pending = std::make_shared<int>(int(addresses.size()));
    for (int i = 0; i < addresses.size(); ++i) {
      detach([](ArtworkLoader* loader, QString address, std::shared_ptr<std::vector<std::optional<QPixmap>>> results,
                std::shared_ptr<int> pending, int i) -> Task<void> {
        Task<std::optional<QPixmap>> loading = loader->load(address);
        (*results)[i] = co_await std::move(loading);
        --*pending;
      }(&loader, addresses[i], results, pending, i));
    }
    EXPECT_TRUE(pumpUntil([&] { return *pending == 0; }));
    return *results;
  }

  FakeBackend backend;
  ArtworkLoader loader;
};

TEST_F(ArtworkLoaderTest, eachAddressIsFetchedOnceHoweverManyViewsAskForIt) {
  const QByteArray png = artworkLoaderPng();
  QStringList addresses;
  for (int i = 0; i < 78; ++i) {
    backend.on("GET", QStringLiteral("/art/%1.png").arg(i), FakeAnswer::text(png).withHeader("Content-Type", "image/png"));
    // Every picture is asked for by three views, as a reload with rows on screen does.
    for (int view = 0; view < 3; ++view) addresses << address(i);
  }
  const auto first = loadAll(addresses);
  EXPECT_EQ(backend.requests().size(), 78);
  EXPECT_EQ(loader.requestsSent(), 78);
  EXPECT_EQ(loader.requestsInFlight(), 0);
  for (const auto& pixmap : first) {
    ASSERT_TRUE(pixmap.has_value());
    EXPECT_EQ(pixmap->size(), QSize(4, 4));
  }
  // Asked again: from memory.
  const auto second = loadAll(addresses);
  EXPECT_EQ(backend.requests().size(), 78);
  EXPECT_TRUE(second.front().has_value());
}

TEST_F(ArtworkLoaderTest, aFailedFetchAnswersEveryWaiterAndIsTriedAgainLater) {
  backend.once("GET", "/art/0.png", FakeAnswer::empty(404));
  backend.on("GET", "/art/0.png", FakeAnswer::text(artworkLoaderPng()).withHeader("Content-Type", "image/png"));
  const auto failed = loadAll({address(0), address(0), QStringLiteral("ftp://example.com/x.png"), QString()});
  EXPECT_EQ(backend.requests().size(), 1);
  for (const auto& pixmap : failed) EXPECT_FALSE(pixmap.has_value());
  const auto retried = loadAll({address(0), address(0)});
  EXPECT_EQ(backend.requests().size(), 2);
  EXPECT_TRUE(retried[0].has_value());
  EXPECT_TRUE(retried[1].has_value());
}

}  // namespace
}  // namespace qv::test
