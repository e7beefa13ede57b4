// SPDX-License-Identifier: MIT
#include "lib/command_bodies.hpp"

#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/storage/launcher_logs.hpp"
#include "lib/launch_request.hpp"
#include "lib/setup.hpp"
#include "lib/system_info.hpp"
#include "settings/commands.hpp"

namespace corvane::app {
namespace {

std::filesystem::path reports_dir() { return base::base_dir() / "error_reports"; }

}  // namespace

Result<ErrorReport> create_error_report_command(std::string error_type, std::string error_message,
                                                std::optional<std::string> stack_trace, std::string context) {
  NewErrorReport args{std::move(error_type), std::move(error_message), std::move(stack_trace),
                      std::move(context)};
  return base::rt::run_blocking([&] {
    return create_error_report(reports_dir(), args, get_system_info(), storage::current_log_file());
  });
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

StorageTestResult test_secure_storage_command() { return test_secure_storage(secrets_store()); }
std::string get_storage_backend_command() { return get_storage_backend(secrets_store()); }
bool has_secret_command(std::string key) { return has_secret(secrets_store(), key); }
Result<std::optional<std::string>> get_secret_command(std::string key) {
  return get_secret(secrets_store(), key);
}
Status store_secret_command(std::string key, std::string value) {
  return store_secret(secrets_store(), key, value);
}
Status delete_secret_command(std::string key) { return delete_secret(secrets_store(), key); }
Result<LegacyMigrationResult> migrate_legacy_secrets_command() {
  return migrate_legacy_secrets(secrets_store());
}
Result<std::optional<std::string>> get_rcon_password_command(std::string instance_id) {
  return get_rcon_password(secrets_store(), instance_id);
}
Status store_rcon_password_command(std::string instance_id, std::string password) {
  return store_rcon_password(secrets_store(), instance_id, password);
}
Status delete_rcon_password_command(std::string instance_id) {
  return delete_rcon_password(secrets_store(), instance_id);
}
bool has_auth_token_command() { return has_auth_token(secrets_store()); }
Result<std::optional<std::string>> get_auth_token_command() { return get_auth_token(secrets_store()); }
Status store_auth_token_command(std::string token) { return store_auth_token(secrets_store(), token); }
Status delete_auth_token_command() { return delete_auth_token(secrets_store()); }

Status set_interface_language_arg(std::string language) { return set_interface_language_command(language); }
Status save_settings_arg(Settings settings) { return save_settings_command(settings); }

}  // namespace corvane::app
