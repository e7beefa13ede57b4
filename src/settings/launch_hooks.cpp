// SPDX-License-Identifier: MIT
#include "settings/launch_hooks.hpp"

#include <fmt/format.h>

#include "corvane/base/log.hpp"

namespace corvane::app {
namespace {

std::expected<std::optional<std::string>, std::string> optional_text(const nlohmann::json& object,
                                                                     const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string())
    return std::unexpected(fmt::format("invalid type for field `{}`: expected a string", key));
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

nlohmann::ordered_json to_json(const LaunchHooksConfig& hooks) {
  auto text = [](const std::optional<std::string>& v) { return v ? nlohmann::ordered_json(*v) : nullptr; };
  nlohmann::ordered_json j;
  j["pre_launch"] = text(hooks.pre_launch);
  j["wrapper"] = text(hooks.wrapper);
  j["post_exit"] = text(hooks.post_exit);
  j["env"] = hooks.env ? nlohmann::ordered_json(*hooks.env) : nlohmann::ordered_json(nullptr);
  return j;
}

std::expected<LaunchHooksConfig, std::string> launch_hooks_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(std::string("invalid type: expected an object"));
  LaunchHooksConfig hooks;
  for (auto [key, target] : {std::pair{"pre_launch", &hooks.pre_launch}, std::pair{"wrapper", &hooks.wrapper},
                             std::pair{"post_exit", &hooks.post_exit}}) {
    auto text = optional_text(value, key);
    if (!text) return std::unexpected(text.error());
    *target = std::move(*text);
  }
  if (auto it = value.find("env"); it != value.end() && !it->is_null()) {
    if (!it->is_object()) return std::unexpected(std::string("invalid type for field `env`: expected a map"));
    std::map<std::string, std::string> env;
    for (const auto& [name, v] : it->items()) {
      if (!v.is_string())
        return std::unexpected(fmt::format("invalid type for `env.{}`: expected a string", name));
      env[name] = v.get<std::string>();
    }
    hooks.env = std::move(env);
  }
  return hooks;
}

LaunchHooksConfig parse_launch_hooks(const std::optional<std::string>& text) {
  if (!text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos) return {};
  auto json = nlohmann::json::parse(*text, nullptr, false);
  auto hooks =
      json.is_discarded()
          ? std::expected<LaunchHooksConfig, std::string>(std::unexpected(std::string("malformed JSON")))
          : launch_hooks_from_json(json);
  if (!hooks) {
    base::log::warn("corvane_instances::hooks", "Не удалось разобрать launch_hooks ({}), хуки игнорируются",
                    hooks.error());
    return {};
  }
  return *hooks;
}

}  // namespace corvane::app
