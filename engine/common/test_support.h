// Helpers shared by the unit tests: a fresh working folder per test, writing and reading files
// and folder listings, bytes made visible for failure messages, the capture of what the Engine
// prints on standard output, and the text of an Engine check that stops a step. Header-only; tests
// include it, the Engine never does.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "engine/common/output.h"

namespace morvane::testing_support {

// The text of the EngineError that `step` throws ("ERROR: [...] ..."), or "" when it returns.
template <typename Step>
std::string engine_error_text(Step step) {
  try {
    step();
  } catch (const EngineError& error) {
    return error.text();
  }
  return "";
}

// Makes a fresh temporary folder the working folder for the test and removes it afterwards.
class WorkingFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char templ[] = "/tmp/morvane-test-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    folder_ = templ;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }

  // The absolute path of `name` in the working folder.
  std::string folder_path(const std::string& name) const { return (folder_ / name).string(); }

  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

// A file of the given bytes under /tmp that lives as long as the object.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& bytes) {
    char templ[] = "/tmp/morvane-test-XXXXXX";
    int fd = mkstemp(templ);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    path_ = templ;
  }
  ~TemporaryFile() { unlink(path_.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

// The file's bytes, or "<missing>".
inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool exists(const std::string& name) { return std::filesystem::exists(name); }

// Removes everything in the working folder.
inline void clear_folder() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }
}

// Names in the working folder, sorted.
inline std::vector<std::string> folder_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes with CR, LF, TAB and other control bytes made visible, for failure messages.
inline std::string visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Captures standard output from construction until bytes() or finish(); a capture that is
// never read is dropped when it goes out of scope.
class StdoutCapture {
 public:
  StdoutCapture() { ::testing::internal::CaptureStdout(); }
  ~StdoutCapture() {
    if (capturing_) ::testing::internal::GetCapturedStdout();
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // What was printed, byte for byte (the Engine's standard output is flushed first).
  std::string bytes() {
    OutputFile::standard_output().flush();
    capturing_ = false;
    return ::testing::internal::GetCapturedStdout();
  }
  // What was printed, with every CR LF turned into "\n".
  std::string finish() {
    std::string text = bytes();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += text[i];
    }
    return out;
  }

 private:
  bool capturing_ = true;
};

}  // namespace morvane::testing_support
