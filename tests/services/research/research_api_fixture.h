// A research REST service against the fake backend, with the console that records what its
// readers refused: the common ground of the service tests that talk to the research endpoints.
#pragma once

#include "services/http/http_test_support.h"
#include "services/observability/recording_sinks.h"
#include "services/research/portfolio_research_api_service.h"
#include "support/fake_backend.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

template <typename Service>
struct ResearchApiFixture : ::testing::Test {
  VirtualClock clock;
  FakeBackend backend{clock};
  std::shared_ptr<ObservedNetwork> network = std::make_shared<ObservedNetwork>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<RecordingConsoleLogService> console = std::make_shared<RecordingConsoleLogService>();
  Service service{std::make_shared<PortfolioResearchApiService>(client, std::make_shared<ConsoleParseErrorLogger>(console))};
};

}  // namespace qv::test
