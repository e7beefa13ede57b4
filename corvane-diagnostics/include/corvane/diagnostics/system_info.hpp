// SPDX-License-Identifier: MIT
// The machine facts the page shows and error reports carry, and the issue link
// built from a stored error report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/diagnostics/error_reporter.hpp"

namespace corvane::diagnostics {

// `get_system_info_command`: never fails; unknown facts get fallback texts.
SystemInfo get_system_info();
// `get_total_memory`: total physical memory in whole MiB.
std::uint64_t get_total_memory();

// The new-issue link for the stored report `report_id`, on `code_host`
// ("https://github.com"). The id must name a report the way error reports
// name them (a plain file name), so it can't reach outside the reports folder.
base::Result<std::string> generate_issue_url(const std::filesystem::path& reports_dir,
                                             std::string_view report_id, std::string_view code_host);
// `generate_github_issue_url`: the same with the base folder's reports and the
// configured code host.
base::Result<std::string> generate_github_issue_url(std::string_view report_id);

}  // namespace corvane::diagnostics
