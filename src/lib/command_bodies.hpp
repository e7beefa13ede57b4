// SPDX-License-Identifier: MIT
// Command bodies that bind a feature module's operations to the program's
// process-wide state (base folder, secrets store, launch-request queue).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"
#include "error_reporter/error_reporter.hpp"

namespace corvane::app {

// Error reports in the base folder's "error_reports".
Result<ErrorReport> create_error_report_command(std::string error_type, std::string error_message,
                                                std::optional<std::string> stack_trace, std::string context);
Result<std::vector<ErrorReportSummary>> list_error_reports_command();
Result<ErrorReport> get_error_report_command(std::string id);
Status delete_error_report_command(std::string id);
Result<std::uint32_t> cleanup_old_reports_command();

SystemInfo get_system_info_command();
nlohmann::ordered_json take_launch_requests_command();
// The path of a file in an instance's mods folder; the name must be a plain
// file name.
Result<std::string> get_mod_file_path(std::string instance_id, std::string file_name);

}  // namespace corvane::app
