// SPDX-License-Identifier: MIT
// The data-folder test support under the names the application's tests use.
#pragma once

#include "corvane/testing/data_folder_test.hpp"

namespace corvane::app::testing {

namespace fs = std::filesystem;

using corvane::testing::DataFolderTest;
using corvane::testing::exec_sql;
using corvane::testing::quoted;
using corvane::testing::read_file;
using corvane::testing::run_tool;
using corvane::testing::write_file;

}  // namespace corvane::app::testing
