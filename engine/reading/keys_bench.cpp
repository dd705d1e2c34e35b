// Cost per record of building keys (a bare field, parts with substrings, a function chain,
// a split into several keys), of normalising them and of testing record conditions, on
// records of ten fields split by ";".
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/reading/key_process.h"
#include "engine/records/conditions.h"
#include "engine/records/fields.h"
#include "engine/records/key_spec.h"

namespace morvane {
namespace {

// The fixed seed gives the same 10000 records on every run, so timings compare like with like.
// Field 3 is the odd one out, a name with a blank at both ends; the others are numbers below
// 100000000.
std::vector<std::string> make_records() {
  std::mt19937 random(7);
  std::vector<std::string> records;
  for (int r = 0; r < 10000; ++r) {
    std::string record;
    for (int f = 0; f < 10; ++f) {
      if (f > 0) record += ';';
      record += f == 2 ? " name " + std::to_string(random() % 1000) + " "
                       : std::to_string(random() % 100000000);
    }
    records.push_back(record);
  }
  return records;
}

// Splitting the record is part of the timed loop, while the key specification is parsed once
// before it. key_list is passed on negated; split_list is the one capture that sets it.
void build_keys(benchmark::State& state, const char* key, bool key_list) {
  std::vector<std::string> texts = make_records();
  Separator fs = Separator::make(";");
  KeySpec spec = keystringparse(key, false);
  KeyBuilder builder;
  Record record;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      record.assign(text, fs);
      for (std::string_view k : builder.keyfieldparse(spec, record, fs, false, !key_list)) {
        benchmark::DoNotOptimize(k.data());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

BENCHMARK_CAPTURE(build_keys, plain_field, "3", false);
BENCHMARK_CAPTURE(build_keys, parts_and_substrings, "1,2,4+3+5,1,3", false);
BENCHMARK_CAPTURE(build_keys, function_chain, "3:trim:upper:replace,a,b:leftpad,12,0", false);
BENCHMARK_CAPTURE(build_keys, match, "3:match,[0-9]`+", false);
BENCHMARK_CAPTURE(build_keys, split_list, "0:split,;,2-4", true);
BENCHMARK_CAPTURE(build_keys, sorted_parts, "4+1+2:sort", false);

void normalise(benchmark::State& state) {
  std::vector<std::string> texts = make_records();
  KeyProcess process;
  process.upper = true;
  // Each key is a whole record, at least 26 bytes long, so the time goes into the copy to buffer
  // and the upper-casing.
  process.lpadzero = 12;
  std::string buffer;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      benchmark::DoNotOptimize(normalise_key(process, text, &buffer).data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(normalise);

void test_condition(benchmark::State& state, const char* text) {
  std::vector<std::string> texts = make_records();
  Separator fs = Separator::make(";");
  Condition condition = Condition::parse(text, true);
  Record record;
  // Neither captured condition looks at the record number, so this stays kReadOn and the loop need
  // not test it.
  int readcontinue = kReadOn;
  for (auto _ : state) {
    uint64_t fnr = 0;
    for (const std::string& text : texts) {
      record.assign(text, fs);
      benchmark::DoNotOptimize(conditiontrue(condition, record, false, ++fnr, &readcontinue));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

// Field 2 is spread evenly below 100000000, so about half the records pass.
BENCHMARK_CAPTURE(test_condition, numeric, "2:gt:50000000");
// The pattern needs the blank that field 3 starts with and fits 111 of the 1000 possible names (1,
// 10 to 19, 100 to 199); the other records go on to the second test.
BENCHMARK_CAPTURE(test_condition, pattern_or_equal, "3:~:^ name 1:OR:1:==:42");

}  // namespace
}  // namespace morvane
