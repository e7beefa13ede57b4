// SPDX-License-Identifier: MIT
#include "corvane/game/loader_versions.hpp"

#include <fmt/format.h>

#include <span>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/loader_version_texts.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/maven.hpp"
#include "corvane/settings/store.hpp"
#include "loader_cache.hpp"

namespace corvane::game::detail {
template <class T>
inline constexpr bool kLoaderDocument =
    std::is_same_v<T, std::vector<FabricLoaderResponse>> || std::is_same_v<T, NeoForgeApiResponse> ||
    std::is_same_v<T, std::vector<GameVersion>>;
}  // namespace corvane::game::detail

namespace corvane::base::net {
template <class T>
struct JsonBody<T, std::enable_if_t<game::detail::kLoaderDocument<T>>> {
  static std::expected<T, std::string> decode(std::string_view text) {
    return codec::from_json_bytes<T>(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
};
}  // namespace corvane::base::net

namespace corvane::game {

namespace {

namespace log = base::log;
namespace ep = base::endpoints;
using base::LauncherError;
using base::Result;
using detail::LoaderClock;
using detail::TimedCache;
using Texts = std::vector<std::string>;

constexpr std::string_view kForgeMetadataPath = "/net/minecraftforge/forge/maven-metadata.xml";

// The process-wide lists: Fabric and Quilt loader records share one table.
struct LoaderCaches {
  TimedCache<std::vector<FabricLoader>> loader_records;
  TimedCache<Texts> neoforge_versions;
  TimedCache<Texts> forge_versions;
  TimedCache<Texts> game_versions;
};

LoaderCaches& caches() {
  static LoaderCaches tables;
  return tables;
}

// What a loader version lookup logs; the supported-game-version lists log nothing.
struct LookupLog {
  std::string_view loader;  // "Fabric", "Quilt", "NeoForge", "Forge"
  std::string_view game_version;
};

// Serves the key's fresh list, else fetches it under the key's lock (a caller
// that held the lock before may have stored it meanwhile) and stores it. A
// failure stores nothing.
template <class V, class Fetch>
Result<V> cached_fetch(TimedCache<V>& cache, const std::string& key, const LookupLog* logged, Fetch fetch) {
  if (auto hit = cache.fresh(key, LoaderClock::now())) {
    if (logged)
      log::debug(kLoaderLogTarget, "Using cached {} versions for {}", logged->loader, logged->game_version);
    return std::move(*hit);
  }
  const auto key_mutex = loader_key_lock(key);
  std::lock_guard held(*key_mutex);
  if (auto hit = cache.fresh(key, LoaderClock::now())) {
    if (logged) {
      log::debug(kLoaderLogTarget, "Using cached {} versions for {} (after lock)", logged->loader,
                 logged->game_version);
    }
    return std::move(*hit);
  }
  if (logged && logged->loader == "Forge") {
    log::debug(kLoaderLogTarget, "Fetching Forge versions from Maven metadata for {}", logged->game_version);
  } else if (logged) {
    log::debug(kLoaderLogTarget, "Fetching {} versions for {}", logged->loader, logged->game_version);
  }
  Result<V> fetched = fetch();
  if (fetched) cache.store(key, *fetched, LoaderClock::now());
  return fetched;
}

template <class T>
Result<T> get_metadata_json(const std::string& url) {
  return base::net::get_json_with_policy<T>(url, kLoaderMetadataPolicy);
}

// The text of each line of a maven-metadata.xml document that holds exactly
// one <version> element; no XML parsing, as the repositories write one per line.
template <class Each>
void for_each_version_line(std::string_view document, Each each) {
  constexpr std::string_view kOpen = "<version>";
  constexpr std::string_view kClose = "</version>";
  for (;;) {
    const auto newline = document.find('\n');
    const std::string_view line = base::trim_unicode(document.substr(0, newline));
    if (line.size() >= kOpen.size() + kClose.size() && line.starts_with(kOpen) && line.ends_with(kClose)) {
      each(line.substr(kOpen.size(), line.size() - kOpen.size() - kClose.size()));
    }
    if (newline == std::string_view::npos) return;
    document.remove_prefix(newline + 1);
  }
}

// Appends what is not already there, keeping the first occurrence's place.
class UniqueTexts {
 public:
  void add(std::string text) {
    if (seen_.insert(text).second) texts_.push_back(std::move(text));
  }
  Texts take() { return std::move(texts_); }

 private:
  std::unordered_set<std::string> seen_;
  Texts texts_;
};

Result<std::vector<FabricLoader>> fetch_loader_entries(std::string_view meta_key,
                                                       std::string_view game_version) {
  const std::string url =
      fmt::format("{}/versions/loader/{}", settings::endpoint_address(meta_key), game_version);
  auto answer = get_metadata_json<std::vector<FabricLoaderResponse>>(url);
  if (!answer) return std::unexpected(std::move(answer.error()));
  std::vector<FabricLoader> entries;
  entries.reserve(answer->size());
  for (FabricLoaderResponse& element : *answer) entries.push_back(std::move(element.loader));
  return entries;
}

Result<std::string> latest_entry(Result<std::vector<FabricLoader>> entries, std::string_view loader,
                                 std::string_view game_version) {
  if (!entries) return std::unexpected(std::move(entries.error()));
  for (const FabricLoader& entry : *entries) {
    if (entry.stable) return entry.version;
  }
  if (entries->empty()) {
    return std::unexpected(
        LauncherError::loader_version_not_found(std::string(loader), std::string(game_version)));
  }
  return entries->front().version;
}

Result<std::string> first_version(Result<Texts> versions, std::string_view loader,
                                  std::string_view game_version) {
  if (!versions) return std::unexpected(std::move(versions.error()));
  if (versions->empty()) {
    return std::unexpected(
        LauncherError::loader_version_not_found(std::string(loader), std::string(game_version)));
  }
  return versions->front();
}

Texts version_texts(std::vector<FabricLoader> entries) {
  Texts texts;
  for (FabricLoader& entry : entries) texts.push_back(std::move(entry.version));
  return texts;
}

Result<Texts> fetch_stable_game_versions(std::string_view meta_key, const std::string& cache_key) {
  return cached_fetch(caches().game_versions, cache_key, nullptr, [&]() -> Result<Texts> {
    auto answer =
        get_metadata_json<std::vector<GameVersion>>(settings::endpoint_address(meta_key) + "/versions/game");
    if (!answer) return std::unexpected(std::move(answer.error()));
    Texts stable;
    for (GameVersion& entry : *answer) {
      if (entry.stable) stable.push_back(std::move(entry.version));
    }
    return stable;
  });
}

Result<db::LoaderType> parse_loader_argument(const std::string& loader) {
  auto parsed = db::parse_loader_type(loader);
  if (!parsed)
    return std::unexpected(
        LauncherError::invalid_config(fmt::format("Invalid loader: {}", base::capped_echo(loader))));
  return *parsed;
}

}  // namespace

std::shared_ptr<std::mutex> loader_key_lock(std::string_view key) {
  static std::mutex table_mutex;
  static std::unordered_map<std::string, std::shared_ptr<std::mutex>> table;
  std::lock_guard lock(table_mutex);
  // Keys are game versions: the table stays small by dropping the locks no
  // caller holds a reference to once it has grown.
  if (table.size() >= 64)
    std::erase_if(table, [](const auto& entry) { return entry.second.use_count() == 1; });
  auto& slot = table[std::string(key)];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

Result<std::vector<FabricLoader>> fetch_fabric_loader_versions(std::string_view game_version) {
  const LookupLog logged{"Fabric", game_version};
  return cached_fetch(caches().loader_records, fmt::format("fabric:{}", game_version), &logged,
                      [&]() -> Result<std::vector<FabricLoader>> {
                        auto entries = fetch_loader_entries(ep::kFabricMeta, game_version);
                        if (entries) sort_fabric_entries(*entries);
                        return entries;
                      });
}

Result<std::vector<FabricLoader>> fetch_quilt_loader_versions(std::string_view game_version) {
  const LookupLog logged{"Quilt", game_version};
  return cached_fetch(caches().loader_records, fmt::format("quilt:{}", game_version), &logged,
                      [&]() -> Result<std::vector<FabricLoader>> {
                        auto entries = fetch_loader_entries(ep::kQuiltMeta, game_version);
                        if (!entries) return entries;
                        return sort_quilt_entries(std::move(*entries));
                      });
}

Result<Texts> fetch_neoforge_versions(std::string_view game_version) {
  const LookupLog logged{"NeoForge", game_version};
  return cached_fetch(
      caches().neoforge_versions, fmt::format("neoforge:{}", game_version), &logged, [&]() -> Result<Texts> {
        const std::string url =
            settings::endpoint_address(ep::kNeoForgeMaven) + std::string(kNeoForgeReleasesPath);
        auto all = get_metadata_json<NeoForgeApiResponse>(url);
        if (!all) return std::unexpected(std::move(all.error()));
        const std::string prefix = neoforge_prefix_or_version(game_version);
        Texts kept = filter_neoforge_versions(std::move(all->versions), prefix);
        if (kept.empty()) {
          log::warn(kLoaderLogTarget,
                    "No NeoForge versions found with prefix '{}' for MC {}, trying filtered API...", prefix,
                    game_version);
          auto filtered = get_metadata_json<NeoForgeApiResponse>(
              fmt::format("{}?filter={}&limit=100", url, base::percent_encode(prefix)));
          if (filtered) {
            kept = filter_neoforge_versions(std::move(filtered->versions), prefix);
            log::info(kLoaderLogTarget, "Filtered API returned {} compatible NeoForge versions for MC {}",
                      kept.size(), game_version);
          } else {
            log::warn(kLoaderLogTarget, "Filtered NeoForge API failed: {}", filtered.error().display());
          }
        }
        sort_loader_version_texts(kept);
        return kept;
      });
}

Result<Texts> fetch_forge_versions(std::string_view game_version) {
  const LookupLog logged{"Forge", game_version};
  return cached_fetch(caches().forge_versions, fmt::format("forge:{}", game_version), &logged,
                      [&]() -> Result<Texts> {
                        auto document = base::net::get_response_with_retry(
                            settings::endpoint_address(ep::kForgeMaven) + std::string(kForgeMetadataPath),
                            kLoaderMetadataPolicy);
                        if (!document) return std::unexpected(std::move(document.error()));
                        const std::string prefix = fmt::format("{}-", game_version);
                        Texts versions;
                        for_each_version_line(*document, [&](std::string_view version) {
                          // "1.20.1-" alone names no Forge version.
                          if (version.starts_with(prefix) && version.size() > prefix.size()) {
                            versions.emplace_back(version.substr(prefix.size()));
                          }
                        });
                        sort_loader_version_texts(versions);
                        return versions;
                      });
}

Result<std::string> latest_fabric_version(std::string_view game_version) {
  return latest_entry(fetch_fabric_loader_versions(game_version), "fabric", game_version);
}

Result<std::string> latest_quilt_version(std::string_view game_version) {
  return latest_entry(fetch_quilt_loader_versions(game_version), "quilt", game_version);
}

Result<std::string> latest_neoforge_version(std::string_view game_version) {
  return first_version(fetch_neoforge_versions(game_version), "neoforge", game_version);
}

Result<std::string> latest_forge_version(std::string_view game_version) {
  return first_version(fetch_forge_versions(game_version), "forge", game_version);
}

Result<std::string> latest_loader_version(std::string_view game_version, db::LoaderType loader) {
  switch (loader) {
    case db::LoaderType::Vanilla: return std::string("vanilla");
    case db::LoaderType::Fabric: return latest_fabric_version(game_version);
    case db::LoaderType::Quilt: return latest_quilt_version(game_version);
    case db::LoaderType::NeoForge: return latest_neoforge_version(game_version);
    case db::LoaderType::Forge: return latest_forge_version(game_version);
  }
  return std::unexpected(
      LauncherError::loader_version_not_found(std::string(db::to_string(loader)), std::string(game_version)));
}

Result<Texts> fetch_fabric_game_versions() {
  return fetch_stable_game_versions(ep::kFabricMeta, "fabric_game");
}

Result<Texts> fetch_quilt_game_versions() { return fetch_stable_game_versions(ep::kQuiltMeta, "quilt_game"); }

Result<Texts> fetch_neoforge_game_versions() {
  return cached_fetch(caches().game_versions, "neoforge_game", nullptr, []() -> Result<Texts> {
    auto all = get_metadata_json<NeoForgeApiResponse>(settings::endpoint_address(ep::kNeoForgeMaven) +
                                                      std::string(kNeoForgeReleasesPath));
    if (!all) return std::unexpected(std::move(all.error()));
    UniqueTexts games;
    for (const std::string& version : all->versions) {
      if (auto game = game_version_from_neoforge(version)) games.add(std::move(*game));
    }
    Texts sorted = games.take();
    sort_game_versions_desc(sorted);
    return sorted;
  });
}

Result<Texts> fetch_forge_game_versions() {
  return cached_fetch(caches().game_versions, "forge_game", nullptr, []() -> Result<Texts> {
    auto document = base::net::get_response_with_retry(
        settings::endpoint_address(ep::kForgeMaven) + std::string(kForgeMetadataPath), kLoaderMetadataPolicy);
    if (!document) return std::unexpected(std::move(document.error()));
    UniqueTexts games;
    for_each_version_line(*document, [&](std::string_view version) {
      games.add(std::string(version.substr(0, version.find('-'))));
    });
    Texts sorted = games.take();
    sort_game_versions_desc(sorted);
    return sorted;
  });
}

Result<Texts> get_loader_supported_mc_versions(const std::string& loader) {
  auto parsed = parse_loader_argument(loader);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  switch (*parsed) {
    case db::LoaderType::Vanilla: return Texts{};
    case db::LoaderType::Fabric: return fetch_fabric_game_versions();
    case db::LoaderType::Quilt: return fetch_quilt_game_versions();
    case db::LoaderType::NeoForge: return fetch_neoforge_game_versions();
    case db::LoaderType::Forge: return fetch_forge_game_versions();
  }
  return Texts{};
}

Result<Texts> get_loader_versions(const std::string& minecraft_version, const std::string& loader) {
  auto parsed = parse_loader_argument(loader);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  switch (*parsed) {
    case db::LoaderType::Vanilla: return Texts{"vanilla"};
    case db::LoaderType::Forge: return fetch_forge_versions(minecraft_version);
    case db::LoaderType::NeoForge: return fetch_neoforge_versions(minecraft_version);
    case db::LoaderType::Fabric: {
      auto entries = fetch_fabric_loader_versions(minecraft_version);
      if (!entries) return std::unexpected(std::move(entries.error()));
      return version_texts(std::move(*entries));
    }
    case db::LoaderType::Quilt: {
      auto entries = fetch_quilt_loader_versions(minecraft_version);
      if (!entries) return std::unexpected(std::move(entries.error()));
      return version_texts(std::move(*entries));
    }
  }
  return Texts{"vanilla"};
}

}  // namespace corvane::game
