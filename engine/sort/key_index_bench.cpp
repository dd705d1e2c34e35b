// Micro benchmarks of the key index: entering keys and sorting them, for short hexadecimal keys
// (held in the entries) and for long keys sharing a prefix (held in the arena).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/sort/key_index.h"
#include "engine/sort/sort_key_line.h"

namespace morvane {
namespace {

// Each key is the fixed-width hexadecimal form of a 48-bit number that advances by an odd step, so
// the keys are distinct and the same on every run. They do not arrive in random order: the number
// climbs for about 106,000 keys (2^48 / 0x9E3779B1) before it wraps, so larger inputs consist of
// long ascending runs.
std::vector<std::string> make_keys(size_t count, bool long_keys) {
  std::vector<std::string> keys;
  keys.reserve(count);
  char buffer[64];
  for (size_t i = 0; i < count; ++i) {
    unsigned long long h = (i * 0x9E3779B1ull + 0x5BD1E995ull) & 0xFFFFFFFFFFFFull;
    std::snprintf(buffer, sizeof buffer, long_keys ? "customer-record-%012llx" : "%012llx", h);
    keys.emplace_back(buffer);
  }
  return keys;
}

// Empties `index` and enters `keys`, one record each.
void fill_index(KeyIndex& index, const std::vector<std::string>& keys) {
  // Without this, each iteration would add to the entries of the one before, and the index would
  // grow with the iteration count.
  index.clear();
  uint64_t record = 0;
  for (const std::string& key : keys) {
    ++record;
    index.add(key, record, record * 40);
  }
}

void BM_AddAndSort(benchmark::State& state) {
  std::vector<std::string> keys = make_keys(static_cast<size_t>(state.range(0)), state.range(1));
  KeyIndex index;
  for (auto _ : state) {
    fill_index(index, keys);
    index.sort();
    benchmark::DoNotOptimize(index.key(0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddAndSort)
    ->Args({1 << 20, 0})
    ->Args({4 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond);

// Does the work of BM_AddAndSort without the sort, at the same arguments, so the difference
// between the two times is the cost of sorting.
void BM_Add(benchmark::State& state) {
  std::vector<std::string> keys = make_keys(static_cast<size_t>(state.range(0)), state.range(1));
  KeyIndex index;
  for (auto _ : state) {
    fill_index(index, keys);
    benchmark::DoNotOptimize(index.key(0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Add)
    ->Args({1 << 20, 0})
    ->Args({4 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond);

void BM_SortKeyLines(benchmark::State& state) {
  std::vector<std::string> keys = make_keys(1 << 16, false);
  std::string lines;
  SortKeyLine parsed;
  for (auto _ : state) {
    lines.clear();
    uint64_t record = 0;
    for (const std::string& key : keys) {
      ++record;
      append_sort_key_line(&lines, record, record * 40, key);
    }
    for (size_t at = 0; at < lines.size();) {
      // Relies on a newline at the end of each line and none in the hexadecimal keys. If find
      // returned npos, adding 1 would give 0 and the loop would start over without end.
      size_t end = lines.find('\n', at) + 1;
      parse_sort_key_line(std::string_view(lines).substr(at, end - at), &parsed);
      at = end;
    }
    benchmark::DoNotOptimize(parsed.record_number);
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_SortKeyLines)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvane
