// Per-record costs of the shared text machinery: a cached pattern looked up and matched with
// groups, and natural order on texts that differ inside a number.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/common/regex.h"
#include "engine/common/text_order.h"

namespace morvane {
namespace {

void BM_RegexGetAndFindGroups(benchmark::State& state) {
  const std::string line = "2024-05-17;customer-004711;Hauptstrasse 12;Berlin";
  std::string_view groups[3];
  for (auto _ : state) {
    const Regex& re = Regex::get("customer-([0-9]+);([^;]*)", state.range(0) != 0);
    benchmark::DoNotOptimize(re.find_groups(line, 0, groups, 3));
  }
}
BENCHMARK(BM_RegexGetAndFindGroups)->Arg(0)->Arg(1);

void BM_RegexMatches(benchmark::State& state) {
  const std::string line = "2024-05-17;customer-004711;Hauptstrasse 12;Berlin";
  const Regex& re = Regex::get("str(a|as)se [0-9]+;");
  for (auto _ : state) benchmark::DoNotOptimize(re.matches(line));
}
BENCHMARK(BM_RegexMatches);

void BM_NaturalCompare(benchmark::State& state) {
  const std::string a = "--key_field_name_00123.45", b = "--key_field_name_00123.5";
  for (auto _ : state) benchmark::DoNotOptimize(natural_compare(a, b));
}
BENCHMARK(BM_NaturalCompare);

}  // namespace
}  // namespace morvane
