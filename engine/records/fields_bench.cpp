// Throughput of field splitting and of the CSV re-split on typical records (about 90 bytes,
// ten fields). Reports bytes per second of record text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/records/csv.h"
#include "engine/records/fields.h"
#include "engine/records/record_reader.h"

namespace morvane {
namespace {

// Records of ten fields joined by `separator`; with `quoted`, every third field is a quoted
// CSV field holding the separator and a doubled quote.
std::vector<std::string> make_records(const std::string& separator, bool quoted) {
  std::mt19937 random(42);
  std::vector<std::string> records;
  for (int r = 0; r < 20000; ++r) {
    std::string record;
    for (int f = 0; f < 10; ++f) {
      if (f > 0) record += separator;
      if (quoted && f % 3 == 1) {
        record += "\"Name " + std::to_string(random() % 1000) + separator + " \"\"x\"\"\"";
      } else {
        record += std::to_string(random() % 100000000);
      }
    }
    records.push_back(record);
  }
  return records;
}

void split_records(benchmark::State& state, const std::string& separator) {
  std::string data_separator = separator == "[ ]" ? " " : separator.size() > 2 ? ";" : separator;
  std::vector<std::string> records = make_records(data_separator, false);
  Separator fs = Separator::make(separator);
  std::vector<std::string_view> fields;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& record : records) {
      split_fields(record, fs, &fields);
      benchmark::DoNotOptimize(fields.data());
      bytes += static_cast<int64_t>(record.size());
    }
  }
  state.SetBytesProcessed(bytes);
}

void BM_SplitWhiteSpace(benchmark::State& state) { split_records(state, " "); }
void BM_SplitComma(benchmark::State& state) { split_records(state, ","); }
void BM_SplitTab(benchmark::State& state) { split_records(state, "\t"); }
void BM_SplitBlankPattern(benchmark::State& state) { split_records(state, "[ ]"); }
void BM_SplitTwoCharacterText(benchmark::State& state) { split_records(state, ";;"); }
void BM_SplitBracketPattern(benchmark::State& state) { split_records(state, "[,;]"); }
void BM_SplitGeneralPattern(benchmark::State& state) { split_records(state, " *[,;] *"); }
BENCHMARK(BM_SplitWhiteSpace);
BENCHMARK(BM_SplitComma);
BENCHMARK(BM_SplitTab);
BENCHMARK(BM_SplitBlankPattern);
BENCHMARK(BM_SplitTwoCharacterText);
BENCHMARK(BM_SplitBracketPattern);
BENCHMARK(BM_SplitGeneralPattern);

// Reading a CSV file record by record, splitting and re-splitting each as CSV, as the reading
// loop does.
void BM_ReadCsvFile(benchmark::State& state) {
  std::vector<std::string> records = make_records(",", state.range(0) != 0);
  char path[] = "/tmp/morvane-bench-XXXXXX";
  int fd = mkstemp(path);
  ::close(fd);
  int64_t file_bytes = 0;
  {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& record : records) {
      out << record << '\n';
      file_bytes += static_cast<int64_t>(record.size() + 1);
    }
  }
  Separator fs = Separator::make(",");
  RecordReader reader;
  Record record;
  int64_t bytes = 0;
  for (auto _ : state) {
    reader.open(path);
    std::string_view text;
    while (reader.next(&text)) {
      record.assign(text, fs);
      csvsplitline(reader, record, fs, nullptr);
      benchmark::DoNotOptimize(record.field(3).data());
    }
    reader.close();
    bytes += file_bytes;
  }
  state.SetBytesProcessed(bytes);
  unlink(path);
}
BENCHMARK(BM_ReadCsvFile)->Arg(0)->Arg(1);

// Reading records alone from a file of several blocks, with LF (0) or CR LF (1) line ends.
void BM_ReadRecords(benchmark::State& state) {
  std::vector<std::string> records = make_records(",", false);
  const char* line_end = state.range(0) != 0 ? "\r\n" : "\n";
  char path[] = "/tmp/morvane-bench-XXXXXX";
  int fd = mkstemp(path);
  ::close(fd);
  int64_t file_bytes = 0;
  {
    std::ofstream out(path, std::ios::binary);
    for (int copy = 0; copy < 4; ++copy) {
      for (const std::string& record : records) {
        out << record << line_end;
        file_bytes += static_cast<int64_t>(record.size() + std::strlen(line_end));
      }
    }
  }
  RecordReader reader;
  int64_t bytes = 0;
  for (auto _ : state) {
    reader.open(path);
    std::string_view text;
    while (reader.next(&text)) benchmark::DoNotOptimize(text.data());
    reader.close();
    bytes += file_bytes;
  }
  state.SetBytesProcessed(bytes);
  unlink(path);
}
BENCHMARK(BM_ReadRecords)->Arg(0)->Arg(1);

}  // namespace
}  // namespace morvane
