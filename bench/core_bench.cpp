// Cost of the core primitives on hot paths: locator lookups and chained steps.
#include "core/serial_chain.h"
#include "core/service_locator.h"

#include <benchmark/benchmark.h>

namespace {

struct Service {
  int value = 42;
};

void BM_LocatorLookup(benchmark::State& state) {
  // Created and filled before the loop, so registration is not timed; an iteration costs one get
  // and the read of value.
  qv::ServiceLocator locator;
  locator.registerLazySingleton<Service>([] { return std::make_shared<Service>(); });
  for (auto _ : state) benchmark::DoNotOptimize(locator.get<Service>()->value);
}
BENCHMARK(BM_LocatorLookup);

void BM_SerialChainSynchronousSteps(benchmark::State& state) {
  // One chain serves all iterations; the step awaits nothing, and its task is only asked whether
  // it is ready.
  qv::SerialChain chain;
  for (auto _ : state) {
    auto task = chain.run([]() -> qv::Task<int> { co_return 1; });
    benchmark::DoNotOptimize(task.isReady());
  }
}
BENCHMARK(BM_SerialChainSynchronousSteps);

}  // namespace

BENCHMARK_MAIN();
