// SPDX-License-Identifier: MIT
#include "lib/command_bodies.hpp"

#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/settings/commands.hpp"
#include "lib/launch_request.hpp"
#include "lib/setup.hpp"
#include "lib/system_info.hpp"
#include "paths/launcher_logs.hpp"

namespace corvane::app {
namespace {

std::filesystem::path reports_dir() { return base::base_dir() / "error_reports"; }

}  // namespace

Result<ErrorReport> create_error_report_command(std::string error_type, std::string error_message,
                                                std::optional<std::string> stack_trace, std::string context) {
  NewErrorReport args{std::move(error_type), std::move(error_message), std::move(stack_trace),
                      std::move(context)};
  return base::rt::run_blocking(
      [&] { return create_error_report(reports_dir(), args, get_system_info(), current_log_file()); });
}

Result<std::vector<ErrorReportSummary>> list_error_reports_command() {
  return base::rt::run_blocking([] { return list_error_reports(reports_dir()); });
}

Result<ErrorReport> get_error_report_command(std::string id) {
  return base::rt::run_blocking([&] { return get_error_report(reports_dir(), id); });
}

Status delete_error_report_command(std::string id) {
  return base::rt::run_blocking([&] { return delete_error_report(reports_dir(), id); });
}

Result<std::uint32_t> cleanup_old_reports_command() {
  return base::rt::run_blocking([] { return cleanup_old_reports(reports_dir()); });
}

SystemInfo get_system_info_command() { return get_system_info(); }

nlohmann::ordered_json take_launch_requests_command() {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& request : take_launch_requests()) list.push_back(to_json(request));
  return list;
}

Result<std::string> get_mod_file_path(std::string instance_id, std::string file_name) {
  if (file_name.find('/') != std::string::npos || file_name.find('\\') != std::string::npos ||
      file_name.find("..") != std::string::npos) {
    return std::unexpected(base::LauncherError::invalid_config("Invalid file name: path traversal detected"));
  }
  auto mods = base::instance_mods_dir(instance_id);
  if (!mods) return std::unexpected(std::move(mods.error()));
  return (*mods / file_name).string();
}

}  // namespace corvane::app
