// Reading JSON text with the project's readers against the library's own on the same bytes, runs
// alternating between them; medians and ratios are printed at the end.
//
//  - Size: a wide object and an array of numbers of 1, 4 and 16 MiB (the biggest MCP body is 1 MiB;
//    stored records may be larger), parseJson (insertion-ordered, nesting-bounded) against the
//    library's plain reader (nlohmann::json, members sorted by key), in ms per MiB. The cost per MiB
//    should stay flat as the text grows.
//  - Keys: objects of 16,000, 32,000 and 49,000 members whose 16-byte keys all share one value of
//    the standard library's string hash, against ordinary keys of the same length, for parseJson
//    and parsePlainJson. Colliding keys should cost about what ordinary ones do.
#include "core/json.h"
#include "support/colliding_json_keys.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr qsizetype kJsonReadBenchMiB = 1024 * 1024;

// Padded with spaces to exactly `bytes`, so both shapes read the same number of bytes.
QByteArray jsonReadBenchPadded(QByteArray text, qsizetype bytes) {
  if (text.size() < bytes) text.append(QByteArray(bytes - text.size(), ' '));
  return text;
}

// Members "k0000000":1 until the text is nearly `bytes` long.
QByteArray jsonReadBenchWideObject(qsizetype bytes) {
  QByteArray text = "{";
  text.reserve(bytes);
  for (int i = 0; text.size() < bytes - 16; ++i) {
    if (i > 0) text += ',';
    text += "\"k" + QByteArray::number(i).rightJustified(7, '0') + "\":1";
  }
  text += '}';
  return jsonReadBenchPadded(text, bytes);
}

QByteArray jsonReadBenchLongArray(qsizetype bytes) {
  QByteArray text = "[";
  text.reserve(bytes);
  for (int i = 0; text.size() < bytes - 16; ++i) {
    if (i > 0) text += ',';
    text += QByteArray::number(i * 7919 % 100000);
  }
  text += ']';
  return jsonReadBenchPadded(text, bytes);
}

double jsonReadBenchMillis(const std::function<std::size_t()>& read) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(read());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double jsonReadBenchMedian(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The medians of two readers timed in alternating pairs; which goes first alternates too, which
// keeps drift (caches, the machine's load) out of the ratio.
std::pair<double, double> jsonReadBenchPairs(const std::function<std::size_t()>& first,
                                             const std::function<std::size_t()>& second, int pairs) {
  std::vector<double> a;
  std::vector<double> b;
  for (int pair = 0; pair < pairs; ++pair) {
    if (pair % 2 == 0) {
      a.push_back(jsonReadBenchMillis(first));
      b.push_back(jsonReadBenchMillis(second));
    } else {
      b.push_back(jsonReadBenchMillis(second));
      a.push_back(jsonReadBenchMillis(first));
    }
  }
  return {jsonReadBenchMedian(a), jsonReadBenchMedian(b)};
}

struct JsonReadBenchSizeFigures {
  std::string shape;
  int mib;
  double ours;
  double plain;
};
std::vector<JsonReadBenchSizeFigures> g_jsonReadBenchSizes;

struct JsonReadBenchKeyFigures {
  std::string reader;
  int members;
  double ordinary;
  double colliding;
};
std::vector<JsonReadBenchKeyFigures> g_jsonReadBenchKeys;

int jsonReadBenchPairsFor(int mib) { return mib >= 16 ? 5 : mib >= 4 ? 9 : 15; }

void jsonReadBenchSize(benchmark::State& state, const char* shape, QByteArray (*make)(qsizetype)) {
  const int mib = static_cast<int>(state.range(0));
  const QByteArray text = make(mib * kJsonReadBenchMiB);
  const auto readOurs = [&] { return qv::parseJson(text).size(); };
  const auto readPlain = [&] { return nlohmann::json::parse(text.constBegin(), text.constEnd()).size(); };
  std::pair<double, double> medians;
  for (auto _ : state) {
    medians = jsonReadBenchPairs(readOurs, readPlain, jsonReadBenchPairsFor(mib));
    state.SetIterationTime(medians.first / 1000.0);
  }
  state.counters["ours_ms_per_mib"] = medians.first / mib;
  state.counters["plain_ms_per_mib"] = medians.second / mib;
  state.counters["ratio"] = medians.first / medians.second;
  g_jsonReadBenchSizes.push_back({shape, mib, medians.first / mib, medians.second / mib});
}

void BM_JsonReadWideObject(benchmark::State& state) { jsonReadBenchSize(state, "wide object", &jsonReadBenchWideObject); }
BENCHMARK(BM_JsonReadWideObject)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_JsonReadLongArray(benchmark::State& state) { jsonReadBenchSize(state, "array of numbers", &jsonReadBenchLongArray); }
BENCHMARK(BM_JsonReadLongArray)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

const std::vector<std::string>& jsonReadBenchColliding() {
  static const std::vector<std::string> keys = qv::test::keysSharingOneStdHash(49000);
  return keys;
}

void jsonReadBenchKeys(benchmark::State& state, const char* reader, const std::function<std::size_t(const QByteArray&)>& read) {
  const auto members = static_cast<std::size_t>(state.range(0));
  const std::vector<std::string>& all = jsonReadBenchColliding();
  const QByteArray colliding =
      qv::test::jsonObjectOfKeys(std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(members)));
  const QByteArray ordinary = qv::test::jsonObjectOfKeys(qv::test::ordinaryKeys(members));
  std::pair<double, double> medians;
  for (auto _ : state) {
    medians = jsonReadBenchPairs([&] { return read(ordinary); }, [&] { return read(colliding); }, 15);
    state.SetIterationTime(medians.second / 1000.0);
  }
  state.counters["ordinary_ms"] = medians.first;
  state.counters["colliding_ms"] = medians.second;
  state.counters["ratio"] = medians.second / medians.first;
  g_jsonReadBenchKeys.push_back({reader, static_cast<int>(members), medians.first, medians.second});
}

void BM_JsonReadCollidingKeys(benchmark::State& state) {
  jsonReadBenchKeys(state, "parseJson", [](const QByteArray& text) { return qv::parseJson(text).size(); });
}
BENCHMARK(BM_JsonReadCollidingKeys)->Arg(16000)->Arg(32000)->Arg(49000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_JsonReadPlainCollidingKeys(benchmark::State& state) {
  jsonReadBenchKeys(state, "parsePlainJson", [](const QByteArray& text) { return qv::parsePlainJson(text).size(); });
}
BENCHMARK(BM_JsonReadPlainCollidingKeys)->Arg(16000)->Arg(32000)->Arg(49000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_jsonReadBenchSizes.empty()) {
    std::printf("\nJSON text by size, alternating pairs, medians (ms per MiB)\n"
                "                       MiB   parseJson   nlohmann::json   ratio\n");
    for (const JsonReadBenchSizeFigures& f : g_jsonReadBenchSizes)
      std::printf("%-20s  %4d   %9.2f   %14.2f   %5.2fx\n", f.shape.c_str(), f.mib, f.ours, f.plain, f.ours / f.plain);
  }
  if (!g_jsonReadBenchKeys.empty()) {
    std::printf("\nObjects of 16-byte keys sharing one std::hash value against ordinary keys, 15 pairs, medians (ms)\n"
                "                  members   ordinary   colliding   ratio\n");
    for (const JsonReadBenchKeyFigures& f : g_jsonReadBenchKeys)
      std::printf("%-16s  %7d   %8.2f   %9.2f   %5.2fx\n", f.reader.c_str(), f.members, f.ordinary, f.colliding,
                  f.colliding / f.ordinary);
  }
  std::printf("\n");
  return 0;
}
