// SPDX-License-Identifier: MIT
#include "corvane/base/command/row.hpp"

#include <fmt/format.h>

namespace corvane::base::command {
namespace {

std::string json_text_or_writer_error(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& e) {
    return nlohmann::json(std::string(e.what()))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

}  // namespace

Answer failure_answer(const LauncherError& error) {
  return {false, json_text_or_writer_error(error.to_command_error())};
}

Answer failure_answer(std::string_view text) {
  return {false, json_text_or_writer_error(nlohmann::json(text))};
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::expected<const nlohmann::json*, std::string> lookup_argument(const CommandCall& call,
                                                                  std::string_view key, bool optional) {
  const auto* json = std::get_if<nlohmann::json>(&call.args);
  if (!json) {
    return std::unexpected(fmt::format(
        "command {} expected a value for key {} but the IPC call used a bytes payload", call.name, key));
  }
  if (json->is_object()) {
    auto it = json->find(key);
    if (it != json->end()) return &*it;
  }
  if (optional) return nullptr;
  return std::unexpected(fmt::format("command {} missing required key {}", call.name, key));
}

}  // namespace corvane::base::command
