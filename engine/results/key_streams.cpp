#include "engine/results/key_streams.h"

#include "engine/common/errors.h"
#include "engine/common/host.h"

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

}  // namespace morvane
