// SPDX-License-Identifier: MIT
#include "settings/settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>

#include "corvane/db/pool.hpp"
#include "corvane/platform/system.hpp"
#include "settings/settings_store.hpp"

namespace corvane::app {
namespace {

using base::LauncherError;
using Json = nlohmann::json;

// Fields the JSON argument may leave out; all others are required.
enum class InJson { Required, MayOmit };

// The one list of the record's fields, in record order. `f` is called with the
// key (also the JSON name), the member and whether JSON may omit it.
template <class S, class F>
void for_each_field(S& s, F&& f) {
  f("language", s.language, InJson::Required);
  f("developer_mode", s.developer_mode, InJson::Required);
  f("experimental_features", s.experimental_features, InJson::MayOmit);
  f("default_username", s.default_username, InJson::MayOmit);
  f("default_memory_min", s.default_memory_min, InJson::Required);
  f("default_memory_max", s.default_memory_max, InJson::Required);
  f("default_java_args", s.default_java_args, InJson::MayOmit);
  f("default_game_args", s.default_game_args, InJson::MayOmit);
  f("version_java_args", s.version_java_args, InJson::MayOmit);
  f("default_launch_hooks", s.default_launch_hooks, InJson::MayOmit);
  f("java_auto_install", s.java_auto_install, InJson::Required);
  f("launch_behavior", s.launch_behavior, InJson::Required);
  f("auto_update_mods", s.auto_update_mods, InJson::Required);
  f("prefer_modrinth", s.prefer_modrinth, InJson::Required);
  f("download_threads", s.download_threads, InJson::Required);
  f("max_concurrent_downloads", s.max_concurrent_downloads, InJson::Required);
  f("bandwidth_limit", s.bandwidth_limit, InJson::Required);
  f("auth_type", s.auth_type, InJson::Required);
  f("ely_by_server_url", s.ely_by_server_url, InJson::MayOmit);
  f("microsoft_client_id", s.microsoft_client_id, InJson::MayOmit);
  f("selected_gpu", s.selected_gpu, InJson::MayOmit);
  f("check_app_updates", s.check_app_updates, InJson::Required);
  f("update_channel", s.update_channel, InJson::MayOmit);
  f("open_links", s.open_links, InJson::MayOmit);
  f("os_notifications", s.os_notifications, InJson::MayOmit);
  f("telemetry_enabled", s.telemetry_enabled, InJson::MayOmit);
  f("backup_enabled", s.backup_enabled, InJson::Required);
  f("backup_max_count", s.backup_max_count, InJson::Required);
  f("backup_include_saves", s.backup_include_saves, InJson::Required);
  f("sync_video", s.sync_video, InJson::Required);
  f("sync_sound", s.sync_sound, InJson::Required);
  f("sync_controls", s.sync_controls, InJson::Required);
  f("sync_chat", s.sync_chat, InJson::Required);
  f("sync_accessibility", s.sync_accessibility, InJson::Required);
  f("sync_language", s.sync_language, InJson::Required);
}

// Text forms of the enumerations, in variant order.
template <class E>
constexpr auto enum_texts() {
  if constexpr (std::is_same_v<E, LaunchBehavior>) {
    return std::array<std::string_view, 3>{"minimize_to_tray", "keep_open", "close"};
  } else if constexpr (std::is_same_v<E, UpdateChannel>) {
    return std::array<std::string_view, 2>{"stable", "beta"};
  } else {
    return std::array<std::string_view, 3>{"app", "ask", "browser"};
  }
}

template <class E>
std::optional<E> enum_from_text(std::string_view text) {
  auto texts = enum_texts<E>();
  auto it = std::find(texts.begin(), texts.end(), text);
  if (it == texts.end()) return std::nullopt;
  return static_cast<E>(it - texts.begin());
}

template <class T>
constexpr bool is_enum_field = std::is_enum_v<T>;

// --- JSON -------------------------------------------------------------------

template <class T>
nlohmann::ordered_json field_json(const T& v) {
  if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  } else if constexpr (std::is_same_v<T, std::vector<VersionJvmRule>>) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& r : v) out.push_back(nlohmann::ordered_json{{"pattern", r.pattern}, {"args", r.args}});
    return out;
  } else if constexpr (std::is_same_v<T, LaunchHooksConfig>) {
    return to_json(v);
  } else if constexpr (is_enum_field<T>) {
    return std::string(to_text(v));
  } else {
    return v;
  }
}

std::string type_error(std::string_view key, std::string_view expected) {
  return fmt::format("invalid type for field `{}`: expected {}", key, expected);
}

template <class T>
std::expected<void, std::string> field_from_json(std::string_view key, const Json& j, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return std::unexpected(type_error(key, "a boolean"));
    out = j.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    bool fits = false;
    if (j.is_number_unsigned()) {
      fits = j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    } else if (j.is_number_integer()) {
      auto v = j.get<std::int64_t>();
      fits = std::is_signed_v<T> && v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
             v <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
    } else {
      return std::unexpected(type_error(key, "an integer"));
    }
    if (!fits)
      return std::unexpected(fmt::format("invalid value for field `{}`: {} is out of range", key, j.dump()));
    out = j.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return std::unexpected(type_error(key, "a string"));
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (j.is_null()) {
      out.reset();
    } else if (j.is_string()) {
      out = j.get<std::string>();
    } else {
      return std::unexpected(type_error(key, "a string or null"));
    }
  } else if constexpr (is_enum_field<T>) {
    if (!j.is_string()) return std::unexpected(type_error(key, "a string"));
    auto v = enum_from_text<T>(j.get<std::string>());
    if (!v)
      return std::unexpected(fmt::format("unknown variant `{}` for field `{}`", j.get<std::string>(), key));
    out = *v;
  } else if constexpr (std::is_same_v<T, std::vector<VersionJvmRule>>) {
    if (!j.is_array()) return std::unexpected(type_error(key, "an array"));
    T rules;
    for (const auto& item : j) {
      if (!item.is_object()) return std::unexpected(type_error(key, "an array of {pattern, args}"));
      VersionJvmRule rule;
      for (auto [name, target] : {std::pair{"pattern", &rule.pattern}, std::pair{"args", &rule.args}}) {
        auto it = item.find(name);
        if (it == item.end()) return std::unexpected(fmt::format("missing field `{}` in `{}`", name, key));
        if (!it->is_string()) return std::unexpected(type_error(fmt::format("{}.{}", key, name), "a string"));
        *target = it->template get<std::string>();
      }
      rules.push_back(std::move(rule));
    }
    out = std::move(rules);
  } else {
    auto hooks = launch_hooks_from_json(j);
    if (!hooks) return std::unexpected(fmt::format("field `{}`: {}", key, hooks.error()));
    out = std::move(*hooks);
  }
  return {};
}

// --- stored texts -------------------------------------------------------------

// The row text of a field; none when the field is stored as no row.
template <class T>
std::optional<std::string> stored_text(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return std::string(v ? "true" : "false");
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(v);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
    return v;
  } else if constexpr (is_enum_field<T>) {
    return std::string(to_text(v));
  } else if constexpr (std::is_same_v<T, std::vector<VersionJvmRule>>) {
    if (v.empty()) return std::nullopt;
    return field_json(v).dump();
  } else {
    if (v.empty()) return std::nullopt;
    return to_json(v).dump();
  }
}

// Applies a stored text to a field that holds its default; a text the field
// can't use leaves the default.
template <class T>
void apply_stored(const std::optional<std::string>& text, T& field) {
  if constexpr (std::is_same_v<T, LaunchHooksConfig>) {
    field = parse_launch_hooks(text);
    return;
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (text) field = *text;
    return;
  } else {
    if (!text) return;
    if constexpr (std::is_same_v<T, bool>) {
      if (*text == "true" || *text == "false") field = *text == "true";
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      if (auto v = parse_i32(*text)) field = *v;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      if (auto v = parse_u64(*text)) field = *v;
    } else if constexpr (std::is_same_v<T, std::string>) {
      field = *text;
    } else if constexpr (is_enum_field<T>) {
      field = enum_from_text<T>(*text).value_or(T{});
    } else {
      auto json = Json::parse(*text, nullptr, false);
      T rules;
      if (!json.is_discarded() && field_from_json("version_java_args", json, rules)) field = std::move(rules);
    }
  }
}

Status validate(const Settings& s) {
  if (auto ok = validate_language_code(s.language); !ok) return ok;
  auto refuse = [](std::string text) -> Status {
    return std::unexpected(LauncherError::invalid_config(std::move(text)));
  };
  if (s.default_memory_min < 128 || s.default_memory_min > 65536) {
    return refuse(fmt::format("default_memory_min must be 128–65536, got {}", s.default_memory_min));
  }
  if (s.default_memory_max < 128 || s.default_memory_max > 65536) {
    return refuse(fmt::format("default_memory_max must be 128–65536, got {}", s.default_memory_max));
  }
  if (s.default_memory_min > s.default_memory_max) {
    return refuse(fmt::format("default_memory_min ({}) must be <= default_memory_max ({})",
                              s.default_memory_min, s.default_memory_max));
  }
  if (s.auth_type != "offline" && s.auth_type != "microsoft" && s.auth_type != "ely_by") {
    return refuse(fmt::format("Invalid auth_type: {}", s.auth_type));
  }
  if (s.download_threads < 1 || s.download_threads > 32) {
    return refuse(fmt::format("download_threads must be 1–32, got {}", s.download_threads));
  }
  if (s.max_concurrent_downloads < 1 || s.max_concurrent_downloads > 64) {
    return refuse(fmt::format("max_concurrent_downloads must be 1–64, got {}", s.max_concurrent_downloads));
  }
  if (s.backup_max_count < 1 || s.backup_max_count > 100) {
    return refuse(fmt::format("backup_max_count must be 1–100, got {}", s.backup_max_count));
  }
  return {};
}

}  // namespace

std::string_view to_text(LaunchBehavior v) {
  return enum_texts<LaunchBehavior>()[static_cast<std::size_t>(v)];
}
std::string_view to_text(UpdateChannel v) { return enum_texts<UpdateChannel>()[static_cast<std::size_t>(v)]; }
std::string_view to_text(LinkOpening v) { return enum_texts<LinkOpening>()[static_cast<std::size_t>(v)]; }

std::string default_interface_language() {
  auto language = platform::user_interface_language();
  return language.empty() || language == "ru" ? "ru" : "en";
}

Settings default_settings() {
  Settings s;
  s.language = default_interface_language();
  s.default_java_args = std::string(kDefaultJavaArgs);
  s.ely_by_server_url = std::string(kDefaultElyByServerUrl);
  return s;
}

nlohmann::ordered_json to_json(const Settings& settings) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for_each_field(settings, [&](const char* key, const auto& field, InJson) { j[key] = field_json(field); });
  return j;
}

std::expected<Settings, std::string> settings_from_json(const Json& value) {
  if (!value.is_object()) return std::unexpected(std::string("invalid type: expected a settings object"));
  Settings s = default_settings();
  std::optional<std::string> failure;
  for_each_field(s, [&](const char* key, auto& field, InJson presence) {
    if (failure) return;
    auto it = value.find(key);
    if (it == value.end()) {
      if (presence == InJson::Required) {
        failure = fmt::format("missing field `{}`", key);
      } else if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::optional<std::string>>) {
        field.reset();
      }
      return;
    }
    if (auto ok = field_from_json(key, *it, field); !ok) failure = ok.error();
  });
  if (failure) return std::unexpected(*failure);
  return s;
}

Result<Settings> load_settings() {
  Settings s = default_settings();
  std::optional<LauncherError> failure;
  for_each_field(s, [&](const char* key, auto& field, InJson) {
    if (failure) return;
    std::string_view name = key;
    if (name == "max_concurrent_downloads") {
      auto value = get_max_concurrent_downloads();
      if (!value) {
        failure = value.error();
      } else {
        s.max_concurrent_downloads = *value;
      }
      return;
    }
    auto text = get_setting(key);
    if (!text) {
      failure = text.error();
      return;
    }
    if (name == "language" && *text && !validate_language_code(**text)) return;
    apply_stored(*text, field);
  });
  if (failure) return std::unexpected(*failure);
  return s;
}

Status save_settings_record(const Settings& settings) {
  if (auto ok = validate(settings); !ok) return ok;
  // (key, text) in write order; no text deletes the row.
  std::vector<std::pair<std::string, std::optional<std::string>>> writes;
  for_each_field(settings, [&](const char* key, const auto& field, InJson) {
    writes.emplace_back(key, stored_text(field));
    if (std::string_view(key) == "max_concurrent_downloads")
      writes.emplace_back("max_concurrent_downloads_applies", "1");
  });
  // The window's launch behaviour is written with the sign-in fields.
  auto behavior =
      std::find_if(writes.begin(), writes.end(), [](const auto& w) { return w.first == "launch_behavior"; });
  auto auth =
      std::find_if(writes.begin(), writes.end(), [](const auto& w) { return w.first == "auth_type"; });
  std::rotate(behavior, behavior + 1, auth + 1);

  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  return db::with_transaction(**conn, [&](db::Connection& c) -> Status {
    for (const auto& [key, text] : writes) {
      Status written;
      if (text) {
        written = set_setting_on(c, key, *text);
      } else if (auto deleted = c.execute("DELETE FROM settings WHERE key = ?1", key); !deleted) {
        written = std::unexpected(std::move(deleted.error()));
      }
      if (!written) return written;
    }
    return {};
  });
}

Result<Settings> reset_settings_to_defaults() {
  auto loaded = load_settings();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  Settings fresh = default_settings();
  fresh.telemetry_enabled = loaded->telemetry_enabled;
  if (auto saved = save_settings_record(fresh); !saved) return std::unexpected(std::move(saved.error()));
  return fresh;
}

}  // namespace corvane::app
