// SPDX-License-Identifier: MIT
#include "corvane/settings/mirrors.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/time.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::settings {

namespace endpoints = base::endpoints;
using download::DisabledMirror;
using download::ResourceType;

namespace {

constexpr std::string_view kDisabledMirrorsKey = "disabled_download_mirrors";

std::string host_of(std::string_view key) { return download::host_of_url(endpoint_address(key)); }

std::optional<std::vector<DisabledMirror>> parse_disabled_mirrors(std::string_view text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_array()) return std::nullopt;
  std::vector<DisabledMirror> pairs;
  for (const auto& pair : json) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return std::nullopt;
    auto type = download::resource_type_from_name(pair[0].get<std::string>());
    if (!type) return std::nullopt;
    pairs.emplace_back(*type, pair[1].get<std::string>());
  }
  return pairs;
}

}  // namespace

download::MirrorHosts mirror_hosts() {
  return download::MirrorHosts{
      host_of(endpoints::kGameData),          host_of(endpoints::kGameMeta),
      host_of(endpoints::kGameLauncherFiles), host_of(endpoints::kGameLibraries),
      host_of(endpoints::kGameResources),     host_of(endpoints::kMirrorBmclapi),
      host_of(endpoints::kForgeMaven),        host_of(endpoints::kForgeFiles),
      host_of(endpoints::kAdoptiumApi),       host_of(endpoints::kMirrorTuna),
      host_of(endpoints::kNeoForgeMaven),     host_of(endpoints::kMirrorCreeperhost)};
}

std::vector<DisabledMirror> load_disabled_mirrors() {
  auto stored = get_setting(kDisabledMirrorsKey);
  if (!stored || !*stored) return {};
  auto pairs = parse_disabled_mirrors(**stored);
  return pairs ? download::migrate_disabled_mirrors(*pairs) : std::vector<DisabledMirror>{};
}

std::vector<download::MirrorGroup> get_mirror_settings() {
  const download::MirrorTable table = download::default_mirror_table(mirror_hosts());
  const auto disabled = load_disabled_mirrors();
  std::vector<download::MirrorGroup> groups;
  for (ResourceType type :
       {ResourceType::Mojang, ResourceType::Forge, ResourceType::Java, ResourceType::NeoForge}) {
    download::MirrorGroup group{type, table.mirrors_of(type)};
    for (auto& mirror : group.mirrors) {
      if (std::find(disabled.begin(), disabled.end(), DisabledMirror{type, mirror.name}) != disabled.end()) {
        mirror.enabled = false;
      }
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

std::expected<void, std::string> set_mirror_enabled_setting(ResourceType resource_type,
                                                            std::string mirror_name, bool enabled) {
  // Two toggles at once would each rewrite the list they read, and the later
  // write would drop the earlier change.
  static std::mutex rewrite;
  std::lock_guard lock(rewrite);
  auto pairs = load_disabled_mirrors();
  const DisabledMirror pair{resource_type, std::move(mirror_name)};
  std::erase(pairs, pair);
  if (!enabled) pairs.push_back(pair);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [type, name] : pairs) list.push_back({download::resource_type_name(type), name});
  std::string text;
  try {
    text = list.dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (auto written = set_setting("disabled_download_mirrors", text); !written)
    return std::unexpected(written.error().display());
  return {};
}

base::Result<std::string> get_background_config(std::string bg_type) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  auto config =
      (*conn)->query_value<std::string>("SELECT config FROM background_configs WHERE bg_type = ?1", bg_type);
  return config && *config ? std::move(**config) : std::string("{}");
}

base::Status set_background_config(std::string bg_type, std::string config) {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  auto written = (*conn)->execute(
      "INSERT OR REPLACE INTO background_configs (bg_type, config) VALUES (?1, ?2)", bg_type, config);
  if (!written) return std::unexpected(std::move(written.error()));
  return {};
}

}  // namespace corvane::settings
