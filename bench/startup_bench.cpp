// Start-up of the real host program against a bare Qt Widgets window (a QLabel in a QApplication,
// qv_bare_window), both started the same way on one private Xvfb with a fresh HOME per run, in
// interleaved pairs. Per run: the first frame; the sign-in card fully shown (the card is the
// largest white region of the settled window; it is fully shown once its outline has its final
// pixels, whatever its content still does); the window settled (nothing but a caret changes for
// 1.5 s); and the memory at rest (resident and proportional set size once settled). Prints the medians and the three ratios the start-up goal is stated in: first frame,
// card against the bare first frame, and memory. Build it in Release for figures.
//
//   startup_bench [--pairs=N] [--host=PATH] [--bare=PATH] [--save=DIR] [--timeline]
//                 [Google Benchmark flags]
//
// --host and --bare default to quorvanta and qv_bare_window next to this program (any two
// programs can be compared); --save writes the first and the settled frame of the last pair as
// PNG files; --timeline lists every change of the last host run.
#include "frame_recorder.h"
#include "x11_session.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
  int pairs = 35;
  std::string host;
  std::string bare;
  std::string saveTo;
  bool timeline = false;
};

Options g_options;

struct Run {
  double firstFrame = 0;
  double cardShown = 0;
  double settled = 0;
  double residentMb = 0;
  double proportionalMb = 0;
  bool clean = false;  // settled, closed by WM_DELETE_WINDOW and exited with status 0
  qv::x11::Rectangle card;
  qv::x11::WindowImage firstImage;
  qv::x11::WindowImage finalImage;
  std::vector<qv::x11::FrameChange> changes;
};

std::string programDirectory() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// A fresh HOME with its own runtime folder, as a first start on a new account sees it.
struct ScratchHome {
  ScratchHome() {
    char pattern[] = "/tmp/qv-startup-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a scratch home");
    path = pattern;
    std::filesystem::create_directories(path + "/runtime");
    chmod((path + "/runtime").c_str(), 0700);
  }
  ~ScratchHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

std::vector<std::string> childEnvironment(const std::string& display, const ScratchHome& home) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
        name == "QT_QPA_PLATFORM")
      continue;
    environment.push_back(text);
  }
  environment.push_back("HOME=" + home.path);
  environment.push_back("XDG_RUNTIME_DIR=" + home.path + "/runtime");
  environment.push_back("DISPLAY=" + display);
  environment.push_back("QT_QPA_PLATFORM=xcb");
  return environment;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& environment) {
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The programs' own notes would only clutter the figures.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
  return pid;
}

// "VmRSS:  12345 kB" from /proc/<pid>/status, or "Pss:" from smaps_rollup, in MB.
double memoryFigure(pid_t pid, const char* file, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
  }
  return 0;
}

// Waits for the program's exit; kills it after `limit`. Answers its exit status, or -1.
int waitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(5ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Run runOnce(const std::string& program, const std::string& display, Display* connection) {
  ScratchHome home;
  const std::vector<std::string> environment = childEnvironment(display, home);
  qv::x11::FrameRecorder recorder(connection);
  const Clock::time_point start = Clock::now();
  const pid_t pid = spawn(program, environment);
  qv::x11::FrameTimeline timeline = recorder.record(pid, start, 1500ms, 30s);

  Run run;
  run.firstFrame = timeline.firstFrame.value_or(0);
  run.settled = timeline.settled;
  run.residentMb = memoryFigure(pid, "status", "VmRSS:");
  run.proportionalMb = memoryFigure(pid, "smaps_rollup", "Pss:");
  run.card = qv::x11::largestRegionOf(timeline.finalImage, 0xffffff);
  run.cardShown = std::max(run.firstFrame, timeline.lastChangeOnOutline(run.card));
  const std::optional<qv::x11::WindowId> window = qv::x11::findTopLevelWindow(connection, pid);
  const bool closed = window && qv::x11::sendDeleteWindow(connection, *window);
  const int status = waitForExit(pid, 20s);
  run.clean = timeline.firstFrame && !timeline.timedOut && closed && status == 0;
  run.changes = std::move(timeline.changes);
  run.firstImage = std::move(timeline.firstImage);
  run.finalImage = std::move(timeline.finalImage);
  return run;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Field>
double medianOf(const std::vector<Run>& runs, Field field) {
  std::vector<double> values;
  for (const Run& run : runs) values.push_back(run.*field);
  return median(std::move(values));
}

void save(const qv::x11::WindowImage& captured, const std::string& path) {
  QImage image(captured.width, captured.height, QImage::Format_RGB32);
  for (int y = 0; y < captured.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < captured.width; ++x)
      line[x] = 0xff000000u | captured.pixels[std::size_t(y) * std::size_t(captured.width) + std::size_t(x)];
  }
  image.save(QString::fromStdString(path));
}

void BM_StartupAgainstBareWindow(benchmark::State& state) {
  qv::x11::VirtualDisplay display;
  qv::x11::Connection connection(display.name());
  std::vector<Run> host;
  std::vector<Run> bare;
  int unclean = 0;
  for (auto _ : state) {
    for (int pair = 0; pair < g_options.pairs; ++pair) {
      // Alternating which goes first keeps drift (caches, the machine's load) out of the ratios.
      const bool hostFirst = pair % 2 == 0;
      for (int turn = 0; turn < 2; ++turn) {
        const bool isHost = (turn == 0) == hostFirst;
        Run run = runOnce(isHost ? g_options.host : g_options.bare, display.name(), connection.display());
        unclean += !run.clean;
        (isHost ? host : bare).push_back(std::move(run));
      }
    }
    state.SetIterationTime(medianOf(host, &Run::firstFrame) / 1000.0);
  }

  const double hostFirst = medianOf(host, &Run::firstFrame);
  const double bareFirst = medianOf(bare, &Run::firstFrame);
  const double hostCard = medianOf(host, &Run::cardShown);
  const double hostSettled = medianOf(host, &Run::settled);
  const double bareSettled = medianOf(bare, &Run::settled);
  const double hostResident = medianOf(host, &Run::residentMb);
  const double bareResident = medianOf(bare, &Run::residentMb);
  const double hostProportional = medianOf(host, &Run::proportionalMb);
  const double bareProportional = medianOf(bare, &Run::proportionalMb);

  state.counters["host_first_frame_ms"] = hostFirst;
  state.counters["bare_first_frame_ms"] = bareFirst;
  state.counters["first_frame_ratio"] = hostFirst / bareFirst;
  state.counters["host_card_ms"] = hostCard;
  state.counters["card_ratio"] = hostCard / bareFirst;
  state.counters["host_settled_ms"] = hostSettled;
  state.counters["settled_ratio"] = hostSettled / bareSettled;
  state.counters["host_rss_mb"] = hostResident;
  state.counters["bare_rss_mb"] = bareResident;
  state.counters["memory_ratio"] = hostResident / bareResident;
  state.counters["unclean_runs"] = unclean;

  const qv::x11::Rectangle& card = host.back().card;
  std::printf(
      "\n%d interleaved pairs, medians (ms after start; MB)\n"
      "                     host      bare     ratio   goal\n"
      "first frame       %7.1f   %7.1f   %6.2fx   <= 1.30x\n"
      "sign-in card      %7.1f             %6.2fx   <= 1.80x (against the bare first frame)\n"
      "settled           %7.1f   %7.1f   %6.2fx\n"
      "resident memory   %7.1f   %7.1f   %6.2fx   <= 1.40x\n"
      "proportional mem  %7.1f   %7.1f   %6.2fx\n"
      "card found at %d,%d %dx%d in the last settled frame; %d runs not clean (not settled, not closed, or exit "
      "status other than 0)\n\n",
      g_options.pairs, hostFirst, bareFirst, hostFirst / bareFirst, hostCard, hostCard / bareFirst, hostSettled,
      bareSettled, hostSettled / bareSettled, hostResident, bareResident, hostResident / bareResident,
      hostProportional, bareProportional, hostProportional / bareProportional, card.x, card.y, card.width, card.height,
      unclean);
  if (g_options.timeline) {
    std::printf("changes of the last host run (ms: x,y wxh):\n");
    for (const qv::x11::FrameChange& change : host.back().changes)
      std::printf("  %7.1f: %d,%d %dx%d\n", change.at, change.area.x, change.area.y, change.area.width, change.area.height);
  }
  if (!g_options.saveTo.empty()) {
    std::filesystem::create_directories(g_options.saveTo);
    save(host.back().firstImage, g_options.saveTo + "/host_first_frame.png");
    save(host.back().finalImage, g_options.saveTo + "/host_settled.png");
    save(bare.back().firstImage, g_options.saveTo + "/bare_first_frame.png");
  }
}

// Takes this program's own options out of the arguments before Google Benchmark reads them.
void parseOptions(int* argc, char** argv) {
  g_options.host = programDirectory() + "/quorvanta";
  g_options.bare = programDirectory() + "/qv_bare_window";
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string argument = argv[i];
    const auto value = [&](const char* prefix) -> std::optional<std::string> {
      if (argument.rfind(prefix, 0) != 0) return std::nullopt;
      return argument.substr(std::strlen(prefix));
    };
    if (auto pairs = value("--pairs=")) {
      g_options.pairs = std::max(1, std::atoi(pairs->c_str()));
    } else if (auto host = value("--host=")) {
      g_options.host = *host;
    } else if (auto bare = value("--bare=")) {
      g_options.bare = *bare;
    } else if (auto saveTo = value("--save=")) {
      g_options.saveTo = *saveTo;
    } else if (argument == "--timeline") {
      g_options.timeline = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  parseOptions(&argc, argv);
  benchmark::RegisterBenchmark("StartupAgainstBareWindow", BM_StartupAgainstBareWindow)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
