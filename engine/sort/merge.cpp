#include "engine/sort/merge.h"

#include <cstring>
#include <memory>

#include "engine/common/block_buffer.h"
#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/output.h"
#include "engine/common/progress.h"
#include "engine/common/text_order.h"
#include "engine/sort/key_store.h"
#include "engine/sort/sort_key_line.h"

namespace morvane {
namespace {

constexpr size_t kMaxMergeFiles = 10;

// Negative, zero or positive as line a sorts before, with or after line b.
int compare_lines(const SortKeyLine& a, const SortKeyLine& b, const MergeSettings& settings) {
  if (!settings.by_record_number) {
    int c = byte_order_compare(a.key, b.key);
    if (c != 0) return c;
  }
  return a.record_number < b.record_number ? -1 : (a.record_number > b.record_number ? 1 : 0);
}

// One input of a merge with its held line.
struct MergeInput {
  SortKeyLineReader reader;
  SortKeyLine line;
  bool has_line = false;

  void open(const std::string& path) {
    if (!reader.open(path)) {
      throw HostFailure("cannot open " + path + " for merging: " + host::last_error_text());
    }
    advance();
  }
  void advance() { has_line = reader.next(&line); }
};

// The last line written, kept for duplicate suppression.
struct LastWritten {
  std::string line;
  uint64_t record_number = 0;
  std::string key;
  bool any = false;

  void remember(const SortKeyLine& l) {
    line.assign(l.line);
    record_number = l.record_number;
    key.assign(l.key);
    any = true;
  }
  bool same_sort_key(const SortKeyLine& l, const MergeSettings& settings) const {
    if (!any || l.record_number != record_number) return false;
    return settings.by_record_number || l.key == key;
  }
  // Compares the lines without their line ends (a last line may lack one).
  bool same_line(const SortKeyLine& l) const {
    auto body = [](std::string_view s) {
      if (s.size() >= 2 && s.substr(s.size() - 2) == "\r\n") s.remove_suffix(2);
      return s;
    };
    return any && body(l.line) == body(line);
  }
};

void write_line(OutputFile& out, const SortKeyLine& line) {
  out.write_raw(line.line);
  if (line.line.size() < 2 || line.line.substr(line.line.size() - 2) != "\r\n") {
    out.write_raw("\r\n");
  }
}

// Lines of a text file, without their line ends (LF or CR LF).
class TextLineReader {
 public:
  bool open(const std::string& path) { return block_.open(path); }
  bool next(std::string_view* line) {
    size_t scanned = 0;  // bytes not taken that hold no LF
    for (;;) {
      const char* base = block_.data();
      const size_t begin = block_.begin(), end = block_.end();
      const void* lf = std::memchr(base + begin + scanned, '\n', end - begin - scanned);
      if (lf != nullptr) {
        size_t at = static_cast<const char*>(lf) - base;
        take(begin, at, at + 1, line);
        return true;
      }
      scanned = end - begin;
      if (!block_.fill()) {
        // fill() may have moved the bytes not taken to the front.
        if (block_.begin() == block_.end()) return false;
        take(block_.begin(), block_.end(), block_.end(), line);
        return true;
      }
    }
  }

 private:
  // The line from `begin` to `stop` (a CR before it dropped); the next one starts at `next`.
  void take(size_t begin, size_t stop, size_t next, std::string_view* line) {
    const char* base = block_.data();
    if (stop > begin && base[stop - 1] == '\r') --stop;
    *line = std::string_view(base + begin, stop - begin);
    block_.set_begin(next);
  }

  BlockBuffer block_;
};

}  // namespace

void merge_queue(const std::vector<std::string>& files, const std::string& merged_file,
                 const MergeSettings& settings) {
  std::vector<std::unique_ptr<MergeInput>> inputs;
  for (const std::string& file : files) {
    inputs.push_back(std::make_unique<MergeInput>());
    inputs.back()->open(file);
  }
  size_t held = 0;
  for (auto& input : inputs) held += input->has_line;
  OutputFile out(merged_file);
  LastWritten last;
  while (held != 0) {
    // The smallest held line; only a strictly smaller one replaces the choice, so among equal
    // lines the lowest slot (the earliest chunk) wins.
    MergeInput* chosen = nullptr;
    for (auto& input : inputs) {
      if (!input->has_line) continue;
      if (chosen == nullptr || compare_lines(input->line, chosen->line, settings) < 0) {
        chosen = input.get();
      }
    }
    if (!(settings.nodups && last.same_sort_key(chosen->line, settings))) {
      write_line(out, chosen->line);
    }
    if (settings.nodups) last.remember(chosen->line);
    chosen->advance();
    if (!chosen->has_line) --held;
  }
  out.close();
}

void merge(const std::string& sorted_file1, const std::string& sorted_file2,
           const std::string& merged_file, const MergeSettings& settings) {
  MergeInput input1, input2;
  input1.open(sorted_file1);
  input2.open(sorted_file2);
  OutputFile out(merged_file);
  LastWritten last;
  auto take = [&](MergeInput& input) {
    if (!(settings.nodups && last.same_line(input.line))) write_line(out, input.line);
    if (settings.nodups) last.remember(input.line);
    input.advance();
  };
  while (input1.has_line && input2.has_line) {
    take(compare_lines(input1.line, input2.line, settings) <= 0 ? input1 : input2);
  }
  while (input1.has_line) take(input1);
  while (input2.has_line) take(input2);
  out.close();
}

std::vector<MergeStep> plan_merge(int filecounter) {
  std::vector<MergeStep> steps;
  int i = 1;
  if (filecounter >= 5) {
    std::vector<int> group;
    while (i <= filecounter) {
      group.push_back(i);
      if (i % static_cast<int>(kMaxMergeFiles) == 0 || i == filecounter) {
        ++filecounter;
        steps.push_back(MergeStep{group, filecounter});
        group.clear();
        if (i + 1 == filecounter) break;
      }
      ++i;
    }
  } else {
    while (i < filecounter) {
      ++filecounter;
      steps.push_back(MergeStep{{i, i + 1}, filecounter});
      i += 2;
    }
  }
  return steps;
}

namespace {

// One step of a plan: two inputs merged pairwise, or up to ten through the queue; the inputs
// are deleted afterwards unless chunks are kept.
void merge_step(const std::vector<std::string>& inputs, const std::string& output, bool pairwise,
                const MergeSettings& settings) {
  if (pairwise) {
    merge(inputs[0], inputs[1], output, settings);
  } else {
    merge_queue(inputs, output, settings);
  }
  terminal_progress().merge_step();
  if (!settings.keep_chunks) {
    for (const std::string& file : inputs) host::delete_file(file);
  }
}

}  // namespace

std::vector<std::string> merge_but_last_step(int& filecounter, const std::string& stem,
                                             const MergeSettings& settings) {
  bool pairwise = filecounter < 5;
  std::vector<MergeStep> steps = plan_merge(filecounter);
  if (steps.empty()) {
    if (filecounter == 0) return {};
    return {chunk_file_name(stem, filecounter)};
  }
  for (size_t s = 0; s + 1 < steps.size(); ++s) {
    std::vector<std::string> inputs;
    for (int number : steps[s].inputs) inputs.push_back(chunk_file_name(stem, number));
    // Counted before it is written, so that a clean-up by count finds every chunk at any time.
    filecounter = steps[s].output;
    merge_step(inputs, chunk_file_name(stem, steps[s].output), pairwise, settings);
  }
  filecounter = steps.back().output - 1;
  std::vector<std::string> last;
  for (int number : steps.back().inputs) last.push_back(chunk_file_name(stem, number));
  return last;
}

void execute_merge(int& filecounter, const std::string& stem, const std::string& mergedfile,
                   const MergeSettings& settings) {
  bool pairwise = filecounter < 5;
  std::vector<std::string> last = merge_but_last_step(filecounter, stem, settings);
  if (last.empty()) return;  // no chunk: no merged file
  std::string source = last[0];
  if (last.size() > 1) {
    ++filecounter;
    source = chunk_file_name(stem, filecounter);
    merge_step(last, source, pairwise, settings);
  }
  if (!host::rename_file(source, mergedfile)) {
    throw HostFailure("cannot rename " + source + " to " + mergedfile + ": " +
                      host::last_error_text());
  }
}

void mergenodups(OutputFiles& outputs, const std::string& sorted_file1,
                 const std::string& sorted_file2, const std::string& merged_file) {
  outputs.close(sorted_file1);
  outputs.close(sorted_file2);
  TextLineReader input1, input2;
  bool has1 = input1.open(sorted_file1), has2 = input2.open(sorted_file2);
  std::string_view line1, line2;
  has1 = has1 && input1.next(&line1);
  has2 = has2 && input2.next(&line2);
  OutputFile& out = outputs.get(merged_file);
  std::string last;
  bool any = false;
  auto take = [&](TextLineReader& input, std::string_view& line, bool& has) {
    if (!any || line != last) {
      out.write_line(line);
      last.assign(line);
      any = true;
    }
    has = input.next(&line);
  };
  while (has1 && has2) {
    if (byte_order_compare(line1, line2) <= 0) {
      take(input1, line1, has1);
    } else {
      take(input2, line2, has2);
    }
  }
  while (has1) take(input1, line1, has1);
  while (has2) take(input2, line2, has2);
  outputs.close(merged_file);
}

}  // namespace morvane
