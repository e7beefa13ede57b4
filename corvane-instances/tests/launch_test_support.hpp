// SPDX-License-Identifier: MIT
// Temporary folders and small file helpers of the launch tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "corvane/base/log.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::instances::testing {

namespace fs = std::filesystem;

using ::corvane::testing::read_file;
using ::corvane::testing::TempDir;
using ::corvane::testing::write_file;

inline bool logged(const base::log::Capture& capture, std::string_view text) {
  for (const auto& line : capture.lines()) {
    if (line.message.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace corvane::instances::testing
