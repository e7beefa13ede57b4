// SPDX-License-Identifier: MIT
#include "corvane/instances/hooks.hpp"

#include <nlohmann/json.hpp>

#include "corvane/base/log.hpp"

namespace corvane::instances {
namespace log = base::log;
namespace {

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

std::optional<std::string> non_blank(const std::optional<std::string>& first,
                                     const std::optional<std::string>& second) {
  const auto& chosen = first ? first : second;
  if (!chosen || blank(*chosen)) return std::nullopt;
  return chosen;
}

std::string trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

LaunchHooksConfig parse_instance_hooks(const std::optional<std::string>& text) {
  if (!text || blank(*text)) return {};
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    log::warn(kHooksLogTarget, "Не удалось разобрать хуки запуска: {}", "expected a JSON object");
    return {};
  }
  LaunchHooksConfig hooks;
  for (auto [key, target] : {std::pair{"pre_launch", &hooks.pre_launch}, std::pair{"wrapper", &hooks.wrapper},
                             std::pair{"post_exit", &hooks.post_exit}}) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) continue;
    if (!it->is_string()) {
      log::warn(kHooksLogTarget, "Не удалось разобрать хуки запуска: {}",
                fmt::format("invalid type for field `{}`: expected a string", key));
      return {};
    }
    *target = it->get<std::string>();
  }
  if (auto it = json.find("env"); it != json.end() && it->is_object()) {
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : it->items()) {
      if (value.is_string()) env[name] = value.get<std::string>();
    }
    hooks.env = std::move(env);
  }
  return hooks;
}

LaunchHooksConfig merge_launch_hooks(const LaunchHooksConfig& instance, const LaunchHooksConfig& global) {
  LaunchHooksConfig merged;
  merged.pre_launch = non_blank(instance.pre_launch, global.pre_launch);
  merged.wrapper = non_blank(instance.wrapper, global.wrapper);
  merged.post_exit = non_blank(instance.post_exit, global.post_exit);
  if (instance.env || global.env) {
    std::map<std::string, std::string> env = global.env.value_or(std::map<std::string, std::string>{});
    for (const auto& [name, value] : instance.env.value_or(std::map<std::string, std::string>{})) {
      env[name] = value;
    }
    if (!env.empty()) merged.env = std::move(env);
  }
  return merged;
}

LaunchHooksConfig load_effective_hooks(const Instance& instance, InstanceDefaults& defaults) {
  auto global = defaults.default_launch_hooks();
  return merge_launch_hooks(parse_instance_hooks(instance.launch_hooks),
                            global.value_or(LaunchHooksConfig{}));
}

HookContext build_hook_context(const Instance& instance, const std::filesystem::path& java,
                               const LaunchHooksConfig& hooks) {
  return HookContext{instance.id, instance.name, instance.dir, java,
                     hooks.env.value_or(std::map<std::string, std::string>{})};
}

base::Status run_pre_launch_hook(const LaunchHooksConfig& hooks, const HookContext& context) {
  if (!hooks.pre_launch) return {};
  return run_launch_hook(HookKind::PreLaunch, trimmed(*hooks.pre_launch), context);
}

std::optional<PostExitHook> prepare_post_exit_hook(const std::optional<std::string>& post_exit,
                                                   const HookContext& context) {
  if (!post_exit || blank(*post_exit)) return std::nullopt;
  return PostExitHook{trimmed(*post_exit), context};
}

}  // namespace corvane::instances
