// Throughput of reading a chunk file of sort-key lines, as the merges and the comparison walk
// do. Reports bytes per second of file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "engine/common/output.h"
#include "engine/sort/sort_key_line.h"

namespace morvane {
namespace {

void BM_ReadSortKeyLines(benchmark::State& state) {
  char path[] = "/tmp/morvane-bench-XXXXXX";
  int fd = mkstemp(path);
  ::close(fd);
  std::mt19937 random(42);
  std::string bytes;
  for (uint64_t n = 1; n <= 200000; ++n) {
    append_sort_key_line(&bytes, n, n * 90, "key " + std::to_string(random() % 100000000));
  }
  {
    OutputFile out(path);
    out.write_raw(bytes);
    out.close();
  }
  SortKeyLineReader reader;
  SortKeyLine line;
  int64_t total = 0;
  for (auto _ : state) {
    reader.open(path);
    while (reader.next(&line)) benchmark::DoNotOptimize(line.key.data());
    reader.close();
    total += static_cast<int64_t>(bytes.size());
  }
  state.SetBytesProcessed(total);
  unlink(path);
}
BENCHMARK(BM_ReadSortKeyLines);

}  // namespace
}  // namespace morvane
