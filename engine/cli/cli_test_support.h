// Helpers for the cli tests: a fresh working folder per test and the capture of what the
// Engine prints on standard output.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/common/output.h"

namespace morvane::testing_support {

// Makes a temporary folder the working folder for the test and removes it afterwards.
class WorkingFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char templ[] = "/tmp/morvane-cli-XXXXXX";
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

  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }

  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

// Captures standard output from now until finish(); line ends are turned into "\n".
class StdoutCapture {
 public:
  StdoutCapture() { ::testing::internal::CaptureStdout(); }
  std::string finish() {
    OutputFile::standard_output().flush();
    std::string text = ::testing::internal::GetCapturedStdout();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += text[i];
    }
    return out;
  }
};

}  // namespace morvane::testing_support
