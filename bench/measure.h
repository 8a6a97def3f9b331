// What the load and check benchmarks measure besides the elapsed time: the
// processor time of every thread, and a page cache made warm or cold.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <vector>

#include "sample_folder.h"

namespace quenda::bench {

// CPU time of the whole process, every thread of it, in milliseconds.
inline double ProcessCpuMs() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Reports the process's CPU time per iteration, threads included, as the
// counter all_cpu_ms: what the load would cost on one core.
class CpuMeter {
 public:
  explicit CpuMeter(benchmark::State& state) : state_(state) {}
  void Start() { start_ = ProcessCpuMs(); }
  void Stop() { total_ += ProcessCpuMs() - start_; }
  ~CpuMeter() {
    if (state_.iterations() > 0)
      state_.counters["all_cpu_ms"] = total_ / static_cast<double>(state_.iterations());
  }

 private:
  benchmark::State& state_;
  double start_ = 0;
  double total_ = 0;
};

// Whether the next iteration starts with a cold page cache.
enum Cache { kWarm = 0, kCold = 1 };

// Evicts the files before a cold iteration, outside the timing, and reports
// how many of the pages a tag read touches stayed resident all the same.
class CacheControl {
 public:
  CacheControl(benchmark::State& state, const std::vector<std::filesystem::path>& files)
      : state_(state), files_(files), cold_(state.range(0) == kCold) {
    // A cold run before may have left the files out of the cache.
    if (!cold_) WarmCache(files_);
  }
  void BeforeIteration() {
    if (!cold_) return;
    state_.PauseTiming();
    resident_ += EvictFromCache(files_);
    ++evictions_;
    state_.ResumeTiming();
  }
  ~CacheControl() {
    if (cold_ && evictions_ > 0)
      state_.counters["resident_pages"] = static_cast<double>(resident_) / evictions_;
  }

 private:
  benchmark::State& state_;
  const std::vector<std::filesystem::path>& files_;
  bool cold_;
  std::size_t resident_ = 0;
  std::size_t evictions_ = 0;
};

}  // namespace quenda::bench
