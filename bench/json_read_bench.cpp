// Reading JSON text as large as the biggest MCP body (1 MiB) with the project's reader (parseJson:
// insertion-ordered, nesting-bounded) against the library's plain value (nlohmann::json, members
// sorted by key) on the same bytes: an object of 90,000 members and an array of numbers. Runs
// alternate between the two readers; the medians and their ratio are printed at the end.
#include "core/json.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qsizetype kJsonReadBenchBytes = 1024 * 1024;
constexpr int kJsonReadBenchMembers = 90000;
constexpr int kJsonReadBenchPairs = 15;

// Padded with spaces to exactly 1 MiB, so both shapes read the same number of bytes.
QByteArray jsonReadBenchPadded(QByteArray text) {
  if (text.size() < kJsonReadBenchBytes) text.append(QByteArray(kJsonReadBenchBytes - text.size(), ' '));
  return text;
}

QByteArray jsonReadBenchWideObject() {
  QByteArray text = "{";
  for (int i = 0; i < kJsonReadBenchMembers; ++i) {
    if (i > 0) text += ',';
    text += "\"k" + QByteArray::number(i).rightJustified(5, '0') + "\":1";
  }
  text += '}';
  return jsonReadBenchPadded(text);
}

QByteArray jsonReadBenchLongArray() {
  QByteArray text = "[";
  for (int i = 0; text.size() < kJsonReadBenchBytes - 16; ++i) {
    if (i > 0) text += ',';
    text += QByteArray::number(i * 7919 % 100000);
  }
  text += ']';
  return jsonReadBenchPadded(text);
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

struct JsonReadBenchFigures {
  const char* shape;
  double ours;
  double plain;
};
std::vector<JsonReadBenchFigures> g_jsonReadBenchFigures;

void jsonReadBenchCompare(benchmark::State& state, const char* shape, const QByteArray& text) {
  std::vector<double> ours;
  std::vector<double> plain;
  const auto readOurs = [&] { return qv::parseJson(text).size(); };
  const auto readPlain = [&] { return nlohmann::json::parse(text.constBegin(), text.constEnd()).size(); };
  for (auto _ : state) {
    for (int pair = 0; pair < kJsonReadBenchPairs; ++pair) {
      // Alternating which goes first keeps drift (caches, the machine's load) out of the ratio.
      if (pair % 2 == 0) {
        ours.push_back(jsonReadBenchMillis(readOurs));
        plain.push_back(jsonReadBenchMillis(readPlain));
      } else {
        plain.push_back(jsonReadBenchMillis(readPlain));
        ours.push_back(jsonReadBenchMillis(readOurs));
      }
    }
    state.SetIterationTime(jsonReadBenchMedian(ours) / 1000.0);
  }
  const double oursMedian = jsonReadBenchMedian(ours);
  const double plainMedian = jsonReadBenchMedian(plain);
  state.counters["ours_ms"] = oursMedian;
  state.counters["plain_ms"] = plainMedian;
  state.counters["ratio"] = oursMedian / plainMedian;
  state.counters["members"] = static_cast<double>(qv::parseJson(text).size());
  g_jsonReadBenchFigures.push_back({shape, oursMedian, plainMedian});
}

void BM_JsonReadWideObject(benchmark::State& state) {
  static const QByteArray text = jsonReadBenchWideObject();
  jsonReadBenchCompare(state, "object, 90,000 members", text);
}
BENCHMARK(BM_JsonReadWideObject)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_JsonReadLongArray(benchmark::State& state) {
  static const QByteArray text = jsonReadBenchLongArray();
  jsonReadBenchCompare(state, "array of numbers", text);
}
BENCHMARK(BM_JsonReadLongArray)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_jsonReadBenchFigures.empty()) {
    std::printf("\n1 MiB of JSON text, %d alternating pairs, medians (ms)\n"
                "                          parseJson   nlohmann::json   ratio\n",
                kJsonReadBenchPairs);
    for (const JsonReadBenchFigures& figures : g_jsonReadBenchFigures)
      std::printf("%-24s  %9.2f   %14.2f   %5.2fx\n", figures.shape, figures.ours, figures.plain,
                  figures.ours / figures.plain);
    std::printf("\n");
  }
  return 0;
}
