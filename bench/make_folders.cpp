// Writes the benchmarks' sample folders: quenda_bench_folders DIR [COUNT...]
// (default 20000 and 50000). A folder already complete is kept.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "sample_folder.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: quenda_bench_folders DIR [COUNT...]\n", stderr);
    return 2;
  }
  try {
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i) counts.push_back(std::stoi(argv[i]));
    if (counts.empty()) counts = {20000, 50000};
    for (int count : counts) {
      const auto folder = quenda::bench::MakeSampleFolder(argv[1], count);
      std::printf("%s\n", folder.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quenda_bench_folders: %s\n", e.what());
    return 1;
  }
  return 0;
}
