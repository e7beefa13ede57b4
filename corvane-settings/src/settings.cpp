// SPDX-License-Identifier: MIT
#include "corvane/settings/settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/platform/system.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::settings {
namespace {

using base::LauncherError;
// Calls f(key, member) for every field of the record, in record order.
template <class S, class F>
void for_each_field(S& s, F&& f) {
  base::codec::detail::for_each_field<Settings>([&](auto index) {
    constexpr auto& field =
        std::get<decltype(index)::value>(base::codec::detail::description<Settings>.fields);
    f(field.key, s.*(field.member));
  });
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
  } else if constexpr (std::is_enum_v<T>) {
    return std::string(base::codec::enum_text(v));
  } else {
    if (v.empty()) return std::nullopt;
    return base::codec::to_json(v);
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
    } else if constexpr (std::is_enum_v<T>) {
      field = base::codec::enum_from_text<T>(*text).value_or(T{});
    } else {
      if (auto rules = base::codec::from_json<T>(*text)) field = std::move(*rules);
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
    return refuse(fmt::format("Invalid auth_type: {}", base::capped_echo(s.auth_type)));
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

Result<Settings> load_settings() {
  Settings s = default_settings();
  std::optional<LauncherError> failure;
  for_each_field(s, [&](std::string_view key, auto& field) {
    if (failure) return;
    if (key == "max_concurrent_downloads") {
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
    if (key == "language" && *text && !validate_language_code(**text)) return;
    apply_stored(*text, field);
  });
  if (failure) return std::unexpected(*failure);
  return s;
}

Status save_settings_record(const Settings& settings) {
  if (auto ok = validate(settings); !ok) return ok;
  // (key, text) in write order; no text deletes the row.
  std::vector<std::pair<std::string, std::optional<std::string>>> writes;
  for_each_field(settings, [&](std::string_view key, const auto& field) {
    writes.emplace_back(key, stored_text(field));
    if (key == "max_concurrent_downloads") writes.emplace_back("max_concurrent_downloads_applies", "1");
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
      } else {
        written = delete_setting_on(c, key);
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

}  // namespace corvane::settings
