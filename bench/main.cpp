// Solvane against Bullet on the same scenes. Every case runs in a child
// process of its own, so its peak memory and allocation counts are its own.
// Prints one table; writes the sweep as CSV for the plot script.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/Alloc.h"
#include "bench/Runner.h"

namespace bench {
namespace {

struct Result {
  bool ok = false;
  double medianStep = 0;     // seconds
  double allocsPerStep = 0;
  double peakRssMb = 0;
  double quality = 0;
  char split[512] = {};      // "name=seconds;..." per step, Solvane only, from a profiled run
  double nsPerRowSweep = 0;  // the sweeps' time per row and sweep, from the same run
};

struct Case {
  std::string scene;         // table label
  std::string bulletScene;   // the Bullet row it is compared with, when not scene's own
  std::function<SceneDesc()> make;
  std::string engine;        // "Solvane" or "Bullet"
  int iterations;
  int bodies = 0;            // for the sweep
  bool sweep = false;
  bool split = false;        // a second, profiled run gives the time split
  Result result;
  bool ran = false;  // false when filtered out
};

double PeakRssMb() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// The process's memory at one moment, for the memory report
// (SOLVANE_BENCH_MEMORY=1): resident pages, those of them not backed by a
// file (the heap, stacks, the C library's data), and the heap in use.
struct MemoryNow {
  double rssMb = 0, anonMb = 0, heapMb = 0;
  double freeMb = 0;  // free blocks kept inside the heap (fragmentation)
};

MemoryNow Memory() {
  MemoryNow m;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rssMb = std::atof(line.c_str() + 6) / 1024.0;
    if (line.rfind("RssAnon:", 0) == 0) m.anonMb = std::atof(line.c_str() + 8) / 1024.0;
  }
  const struct mallinfo2 heap = mallinfo2();
  m.heapMb = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);  // blocks in use, small and mapped
  m.freeMb = double(heap.fordblks) / (1024.0 * 1024.0);
  return m;
}

Result RunCase(const Case& c, bool profile) {
  const bool memoryReport = std::getenv("SOLVANE_BENCH_MEMORY") != nullptr;
  const MemoryNow atStart = memoryReport ? Memory() : MemoryNow{};
  SceneDesc scene = c.make();
  auto runner = c.engine == "Bullet" ? MakeBulletRunner() : MakeSolvaneRunner();
  runner->Build(scene, c.iterations);
  const MemoryNow built = memoryReport ? Memory() : MemoryNow{};
  for (int i = 0; i < scene.settleSteps; ++i) runner->Step();
  Vec3 watchedStart = scene.watchedBody >= 0 ? runner->BodyPosition(scene.watchedBody) : Vec3{};
  runner->ResetSplit(profile);
  std::vector<double> times;
  times.reserve(scene.measureSteps);
  float deepest = 0.0f;  // the worst penetration or joint gap of the window
  long long allocs = 0;
  if (const char* trace = std::getenv("SOLVANE_BENCH_TRACE_ALLOCATIONS")) g_traceAllocations = std::atoi(trace);
  for (int i = 0; i < scene.measureSteps; ++i) {
    long long a0 = Allocations();
    auto t0 = std::chrono::steady_clock::now();
    runner->Step();
    auto t1 = std::chrono::steady_clock::now();
    allocs += Allocations() - a0;
    times.push_back(std::chrono::duration<double>(t1 - t0).count());
    if (scene.quality == Quality::Penetration) deepest = std::max(deepest, runner->DeepestPenetration());
    if (scene.quality == Quality::JointError) deepest = std::max(deepest, runner->JointError());
  }
  g_traceAllocations = 0;
  if (memoryReport) {
    // The heap grown since the build, over the contact points held at the
    // end: bytes per contact point with the pairs and solver rows they bring.
    const MemoryNow end = Memory();
    const int points = runner->ContactPoints();
    std::fprintf(stderr,
                 "memory %s %s %d: at the start RSS %.2f MB; after the build RSS %.2f MB (not from files %.2f), "
                 "heap %.2f MB (%.2f free in it); at the end RSS %.2f MB (not from files %.2f, peak %.2f), heap %.2f MB "
                 "(%.2f free in it), "
                 "%d contact points, %.0f bytes of heap per point since the build\n",
                 scene.name.c_str(), c.engine.c_str(), c.iterations, atStart.rssMb, built.rssMb, built.anonMb,
                 built.heapMb, built.freeMb, end.rssMb, end.anonMb, PeakRssMb(), end.heapMb, end.freeMb, points,
                 points > 0 ? (end.heapMb - built.heapMb) * 1024.0 * 1024.0 / points : 0.0);
  }
  if (std::getenv("SOLVANE_BENCH_DIGEST")) {
    // FNV-1a over every body's final position bits: equal digests mean equal runs.
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < int(scene.bodies.size()); ++i) {
      Vec3 p = runner->BodyPosition(i);
      const unsigned char* b = reinterpret_cast<const unsigned char*>(&p);
      for (std::size_t k = 0; k < sizeof p; ++k) h = (h ^ b[k]) * 1099511628211ull;
    }
    std::fprintf(stderr, "digest %s %s %d: %016llx deepest %.9g\n", scene.name.c_str(), c.engine.c_str(),
                 c.iterations, (unsigned long long)h, double(deepest));
  }
  std::sort(times.begin(), times.end());
  Result r;
  r.ok = true;
  r.medianStep = times[times.size() / 2];
  r.allocsPerStep = double(allocs) / scene.measureSteps;
  r.peakRssMb = PeakRssMb();
  switch (scene.quality) {
    case Quality::Penetration: r.quality = deepest; break;
    case Quality::TopDrift: r.quality = Vec3::Distance(runner->BodyPosition(scene.watchedBody), watchedStart); break;
    case Quality::KineticEnergy: r.quality = runner->KineticEnergy(); break;
    case Quality::JointError: r.quality = deepest; break;
  }
  std::string split;
  const PassSplit parts = runner->Split();
  for (auto& [name, seconds] : parts.parts) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s=%.6f;", name.c_str(), seconds / scene.measureSteps);
    split += buf;
  }
  std::snprintf(r.split, sizeof r.split, "%s", split.c_str());
  for (auto& [name, seconds] : parts.parts)
    if (name == "solver sweeps" && parts.rowSweeps > 0) r.nsPerRowSweep = seconds * 1e9 / parts.rowSweeps;
  return r;
}

// Runs a case in a child process; the result comes back through a pipe.
bool g_inProcess = false;  // --in-process: for profilers that do not follow children
bool g_noSplit = false;    // --no-split: only the timed run (no second run with the part timers on)

Result RunIsolated(const Case& c, bool profile) {
  if (g_inProcess) return RunCase(c, profile);
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r = RunCase(c, profile);
    ssize_t w = write(fds[1], &r, sizeof r);
    _exit(w == ssize_t(sizeof r) ? 0 : 1);
  }
  close(fds[1]);
  Result r;
  ssize_t got = read(fds[0], &r, sizeof r);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != ssize_t(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return r;
}

std::vector<Case>& Cases() {
  static std::vector<Case> cases;
  return cases;
}

void AddCases(const std::string& label, std::function<SceneDesc()> make, int bodies, bool sweep,
              std::vector<int> iterations) {
  for (int it : iterations)
    for (const char* engine : {"Solvane", "Bullet"}) {
      Case c;
      c.scene = label;
      c.make = make;
      c.engine = engine;
      c.iterations = it;
      c.bodies = bodies;
      c.sweep = sweep;
      c.split = c.engine == "Solvane" && !sweep;
      Cases().push_back(c);
    }
}

// Solvane alone on more threads, compared with Bullet's one-core row of label.
void AddThreadCases(const std::string& label, std::function<SceneDesc()> make, int bodies, bool split,
                    std::vector<int> iterations, std::vector<int> threads) {
  for (int it : iterations)
    for (int t : threads) {
      Case c;
      const int shown = t > 0 ? t : int(sysconf(_SC_NPROCESSORS_ONLN));
      c.scene = label + ", " + std::to_string(shown) + " threads";
      c.bulletScene = label;
      c.make = [make, t] {
        SceneDesc s = make();
        s.solverThreads = t;
        return s;
      };
      c.engine = "Solvane";
      c.iterations = it;
      c.bodies = bodies;
      c.split = split;
      Cases().push_back(c);
    }
}

const char* QualityName(const Case& c) {
  switch (c.make().quality) {
    case Quality::Penetration: return "deepest penetration";
    case Quality::TopDrift: return "top-box drift";
    case Quality::KineticEnergy: return "kinetic energy";
    case Quality::JointError: return "joint error";
  }
  return "";
}

// Least-squares slope of log(time) against log(bodies).
double FitExponent(const std::vector<std::pair<double, double>>& pts) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (auto [x, y] : pts) {
    if (x <= 0 || y <= 0) continue;
    double lx = std::log(x), ly = std::log(y);
    n += 1; sx += lx; sy += ly; sxx += lx * lx; sxy += lx * ly;
  }
  if (n < 2) return 0;
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void PrintTable() {
  std::printf("\nSolvane against Bullet, %ld cores, one run; times are the median of the measured steps\n\n",
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("| scene | iterations | engine | ms/step | steps/s | Solvane/Bullet | peak RSS MB | allocs/step | quality |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  std::map<std::string, double> bulletTime;
  for (auto& c : Cases())
    if (c.engine == "Bullet" && c.result.ok) bulletTime[c.scene + "#" + std::to_string(c.iterations)] = c.result.medianStep;
  for (auto& c : Cases()) {
    const Result& r = c.result;
    if (!c.ran) continue;
    if (!r.ok) {
      std::printf("| %s | %d | %s | failed | | | | | |\n", c.scene.c_str(), c.iterations, c.engine.c_str());
      continue;
    }
    std::string ratio = "";
    if (c.engine == "Solvane") {
      auto it = bulletTime.find((c.bulletScene.empty() ? c.scene : c.bulletScene) + "#" + std::to_string(c.iterations));
      if (it != bulletTime.end() && it->second > 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", r.medianStep / it->second);
        ratio = buf;
      }
    }
    std::printf("| %s | %d | %s | %.3f | %.0f | %s | %.1f | %.1f | %s %.4g |\n", c.scene.c_str(), c.iterations,
                c.engine.c_str(), r.medianStep * 1e3, 1.0 / r.medianStep, ratio.c_str(), r.peakRssMb,
                r.allocsPerStep, QualityName(c), r.quality);
  }
  // Growth of the sweep.
  std::map<std::string, std::vector<std::pair<double, double>>> sweep;
  for (auto& c : Cases())
    if (c.sweep && c.result.ok) sweep[c.engine + " (" + std::to_string(c.iterations) + " iterations)"].push_back({double(c.bodies), c.result.medianStep});
  if (!sweep.empty()) {
    std::printf("\nBox-pile sweep: fitted exponent of time per step against body count\n\n");
    std::printf("| engine | exponent |\n|---|---|\n");
    for (auto& [name, pts] : sweep) std::printf("| %s | %.2f |\n", name.c_str(), FitExponent(pts));
  }
  // Solvane's time split.
  std::printf("\nSolvane's time per pass by part (ms/step, mean of the measured steps of a second run with the part timers on)\n\n");
  for (auto& c : Cases()) {
    if (c.engine != "Solvane" || !c.result.ok || c.result.split[0] == 0) continue;
    std::printf("- %s, %d iterations: ", c.scene.c_str(), c.iterations);
    std::string s = c.result.split;
    size_t pos = 0;
    bool first = true;
    while (pos < s.size()) {
      size_t semi = s.find(';', pos);
      std::string part = s.substr(pos, semi - pos);
      size_t eq = part.find('=');
      std::printf("%s%s %.3f", first ? "" : ", ", part.substr(0, eq).c_str(), std::atof(part.c_str() + eq + 1) * 1e3);
      first = false;
      pos = semi + 1;
    }
    if (c.result.nsPerRowSweep > 0) std::printf("; sweeps %.1f ns per row and sweep", c.result.nsPerRowSweep);
    std::printf("\n");
  }
  std::fflush(stdout);
}

void WriteSweepCsv(const std::string& path) {
  std::ofstream out(path);
  out << "engine,iterations,bodies,seconds_per_step\n";
  for (auto& c : Cases())
    if (c.sweep && c.result.ok) out << c.engine << "," << c.iterations << "," << c.bodies << "," << c.result.medianStep << "\n";
}

// --threads-interleaved: each scene once, its measured steps taking the
// thread counts in turn (1, 2, all, 1, 2, ...). Every count gives the same
// bits, so each count steps the same scene, and a machine whose load drifts
// during the run slows every count alike.
void RunThreadsInterleaved() {
  const int cores = int(sysconf(_SC_NPROCESSORS_ONLN));
  const std::vector<int> counts = {1, 2, 0};
  struct Scene {
    const char* label;
    std::function<SceneDesc()> make;
    int iterations;
  };
  const Scene scenes[] = {{"2000-sphere rain", [] { return SphereRain(2000); }, 10},
                          {"2000-sphere rain", [] { return SphereRain(2000); }, 64},
                          {"20000-box sweep", [] { return BoxPile(20000); }, 10}};
  std::printf("\nIslands on several threads, the thread counts taking the measured steps in turn (%d cores)\n\n", cores);
  std::printf("| scene | iterations | ms/step, 1 thread | 2 threads | %d threads | 1 / 2 | 1 / %d |\n", cores, cores);
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Scene& sc : scenes) {
    SceneDesc scene = sc.make();
    auto runner = MakeSolvaneRunner();
    runner->Build(scene, sc.iterations);
    for (int i = 0; i < scene.settleSteps; ++i) runner->Step();
    std::vector<std::vector<double>> times(counts.size());
    // Three times the usual window, so that each count has as many steps.
    for (int i = 0; i < 3 * scene.measureSteps; ++i) {
      const std::size_t c = std::size_t(i) % counts.size();
      runner->SetSolverThreads(counts[c]);
      auto t0 = std::chrono::steady_clock::now();
      runner->Step();
      times[c].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::vector<double> median;
    for (auto& t : times) {
      std::sort(t.begin(), t.end());
      median.push_back(t[t.size() / 2]);
    }
    std::printf("| %s | %d | %.3f | %.3f | %.3f | %.2f | %.2f |\n", sc.label, sc.iterations, median[0] * 1e3,
                median[1] * 1e3, median[2] * 1e3, median[0] / median[1], median[0] / median[2]);
    std::fflush(stdout);
  }
}

class QuietReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>&) override {}
};

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  // By default the sweep goes next to the build's other outputs, never into
  // the source tree: build/<preset>/bench-sweep.csv beside bench/.
  std::string csv = "bench-sweep.csv";
  {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
      std::string dir(self, std::size_t(n));
      dir = dir.substr(0, dir.rfind('/'));  // .../bench
      dir = dir.substr(0, dir.rfind('/'));  // the build folder
      csv = dir + "/bench-sweep.csv";
    }
  }
  bool quick = false;
  bool threadsInterleaved = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sweep-csv=", 12) == 0) csv = argv[i] + 12;
    else if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    else if (std::strcmp(argv[i], "--in-process") == 0) g_inProcess = true;
    else if (std::strcmp(argv[i], "--no-split") == 0) g_noSplit = true;
    else if (std::strncmp(argv[i], "--sweep-kernel=", 15) == 0) {
      if (!SetSolvaneSweepKernel(argv[i] + 15)) {
        std::fprintf(stderr, "unknown sweep kernel %s (automatic, one-row or eight-rows)\n", argv[i] + 15);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--threads-interleaved") == 0) {
      threadsInterleaved = true;
    } else args.push_back(argv[i]);
  }
  if (threadsInterleaved) {
    RunThreadsInterleaved();
    return 0;
  }
  std::vector<int> its = {10, 64};
  AddCases("1000-box pile", [] { return BoxPile(1000); }, 1000, false, its);
  AddCases("210-box pyramid", [] { return Pyramid(20); }, 210, false, its);
  AddCases("210-box pyramid, no sleeping", [] {
    SceneDesc s = Pyramid(20);
    s.sleeping = false;
    return s;
  }, 210, false, its);
  AddCases("2000-sphere rain", [] { return SphereRain(2000); }, 2000, false, its);
  // A chain short enough to hold together at 10 iterations in both engines
  // (100 links end at about twice their length).
  AddCases("10-link chain", [] { return Chain(10); }, 10, false, its);
  AddCases("20x10 hinge chains", [] { return HingeChains(20, 10); }, 200, false, its);
  AddCases("400 boxes in a mesh", [] { return MeshBowl(400); }, 400, false, its);
  std::vector<int> sweep = quick ? std::vector<int>{100, 500, 1000} : std::vector<int>{100, 500, 1000, 5000, 20000};
  for (int n : sweep) AddCases(std::to_string(n) + "-box sweep", [n] { return BoxPile(n); }, n, true, {10});
  // Islands solved at once: the table's other cases stay on one thread, so
  // that Bullet and Solvane are compared one core against one core.
  AddThreadCases("2000-sphere rain", [] { return SphereRain(2000); }, 2000, true, its, {2, 0});
  const int largest = sweep.back();
  AddThreadCases(std::to_string(largest) + "-box sweep", [largest] { return BoxPile(largest); }, largest, false, {10},
                 {2, 0});

  for (auto& c : Cases()) {
    std::string name = c.scene + "/" + c.engine + "/iterations:" + std::to_string(c.iterations);
    Case* cp = &c;
    benchmark::RegisterBenchmark(name.c_str(), [cp](benchmark::State& st) {
      for (auto _ : st) {
        // Timed without the part timers; the split comes from a run of its own.
        cp->result = RunIsolated(*cp, false);
        cp->ran = true;
        if (cp->result.ok && cp->split && !g_noSplit) {
          Result profiled = RunIsolated(*cp, true);
          if (profiled.ok) {
            std::memcpy(cp->result.split, profiled.split, sizeof profiled.split);
            cp->result.nsPerRowSweep = profiled.nsPerRowSweep;
            std::fprintf(stderr, "  %-22s %-8s %2d iterations: %8.3f ms/step with the part timers on\n",
                         cp->scene.c_str(), cp->engine.c_str(), cp->iterations, profiled.medianStep * 1e3);
          }
        }
        if (cp->result.ok)
          std::fprintf(stderr, "  %-22s %-8s %2d iterations: %8.3f ms/step\n", cp->scene.c_str(), cp->engine.c_str(),
                       cp->iterations, cp->result.medianStep * 1e3);
        else
          std::fprintf(stderr, "  %-22s %-8s %2d iterations: failed\n", cp->scene.c_str(), cp->engine.c_str(),
                       cp->iterations);
        st.SetIterationTime(cp->result.ok ? cp->result.medianStep : 0.0);
      }
      st.counters["allocs_per_step"] = cp->result.allocsPerStep;
    })->Iterations(1)->UseManualTime();
  }
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  QuietReporter quiet;
  std::fprintf(stderr, "running %zu cases, each in its own process...\n", Cases().size());
  benchmark::RunSpecifiedBenchmarks(&quiet);
  PrintTable();
  WriteSweepCsv(csv);
  return 0;
}
