#include "engine/results/key_streams.h"

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/text_order.h"

namespace morvane {

MergedFileKeyStream::MergedFileKeyStream(const std::string& path, bool may_be_missing) {
  if (!reader_.open(path)) {
    if (may_be_missing && !host::file_exists(path)) return;
    throw HostFailure("cannot open " + path + ": " + host::last_error_text());
  }
  has_ = reader_.next(&line_);
}

void MergedFileKeyStream::advance() {
  uint64_t previous_record = line_.record_number;
  previous_key_.assign(line_.key);
  do {
    has_ = reader_.next(&line_);
  } while (has_ && line_.record_number == previous_record && line_.key == previous_key_);
}

void MergedFileKeyStream::reset(Mark mark) {
  reader_.seek(mark);
  has_ = reader_.next(&line_);
}

MergingKeyStream::MergingKeyStream(const std::vector<std::string>& files) {
  if (files.size() > kMaxInputs) throw HostFailure("too many files to merge");
  for (const std::string& file : files) {
    auto input = std::make_unique<Input>();
    if (!input->reader.open(file)) {
      throw HostFailure("cannot open " + file + ": " + host::last_error_text());
    }
    input->held = input->reader.next(&input->line);
    inputs_.push_back(std::move(input));
  }
  choose();
}

void MergingKeyStream::choose() {
  current_ = nullptr;
  for (auto& input : inputs_) {
    if (!input->held) continue;
    if (current_ == nullptr) {
      current_ = input.get();
      continue;
    }
    int c = byte_order_compare(input->line.key, current_->line.key);
    if (c < 0 || (c == 0 && input->line.record_number < current_->line.record_number)) {
      current_ = input.get();
    }
  }
}

void MergingKeyStream::advance() {
  uint64_t previous_record = current_->line.record_number;
  previous_key_.assign(current_->line.key);
  do {
    current_->held = current_->reader.next(&current_->line);
    choose();
  } while (current_ != nullptr && current_->line.record_number == previous_record &&
           current_->line.key == previous_key_);
}

MergingKeyStream::Mark MergingKeyStream::mark() const {
  Mark mark{};
  for (size_t i = 0; i < inputs_.size(); ++i) {
    mark.held[i] = inputs_[i]->held;
    mark.positions[i] = inputs_[i]->reader.line_start();
  }
  return mark;
}

void MergingKeyStream::reset(const Mark& mark) {
  for (size_t i = 0; i < inputs_.size(); ++i) {
    Input& input = *inputs_[i];
    input.held = mark.held[i];
    if (!input.held) continue;
    input.reader.seek(mark.positions[i]);
    input.held = input.reader.next(&input.line);
  }
  choose();
}

}  // namespace morvane
