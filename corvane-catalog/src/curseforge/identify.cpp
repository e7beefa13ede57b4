// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/identify.hpp"

#include <mutex>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/catalog/curseforge/addresses.hpp"
#include "corvane/catalog/curseforge/cached.hpp"
#include "corvane/catalog/curseforge/fingerprint.hpp"
#include "corvane/catalog/curseforge/lookups.hpp"
#include "corvane/catalog/curseforge/request.hpp"
#include "corvane/catalog/modrinth/client.hpp"
#include "corvane/catalog/modrinth/query_params.hpp"
#include "corvane/settings/store.hpp"
#include "curseforge/json_members.hpp"

namespace corvane::catalog::curseforge {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxHits = 5;

std::mutex& reader_mutex() {
  static std::mutex mutex;
  return mutex;
}
ModIdReader& mod_id_reader() {
  static ModIdReader reader;
  return reader;
}

// The first elements of the reply's list under `key` (none when it is not a list).
std::vector<json> first_elements(const json& reply, std::string_view key) {
  std::vector<json> out;
  const json* list = array_member(reply, key);
  if (list == nullptr) return out;
  for (const json& element : *list) {
    if (out.size() == kMaxHits) break;
    out.push_back(element);
  }
  return out;
}

// A Modrinth search hit with the project's newest version (for the game
// version when one is given); the version fields stay empty when it cannot
// be fetched.
ModNameSearchHit complete_modrinth_hit(const json& element, const std::optional<std::string>& game_version) {
  ModNameSearchHit hit;
  hit.source = ApiSource::Modrinth;
  if (element.is_object()) {
    hit.project_id = string_member(element, "project_id").value_or("");
    hit.slug = string_member(element, "slug").value_or("");
    hit.name = string_member(element, "title").value_or("");
    hit.icon_url = string_member(element, "icon_url");
  }
  std::string url =
      fmt::format("{}/project/{}/version?limit=1", settings::endpoint_address(base::endpoints::kModrinthApi),
                  base::percent_encode(hit.project_id));
  if (game_version) url += "&game_versions=" + encode_json_string_param(*game_version);
  const auto versions = base::net::get_json_with_retry<json>(url);
  if (!versions || !versions->is_array() || versions->empty() || !versions->front().is_object()) return hit;
  const json& version = versions->front();
  hit.version_id = string_member(version, "id");
  hit.version = string_member(version, "version_number");
  const auto files = version.find("files");
  if (files == version.end() || !files->is_array() || files->empty()) return hit;
  const json* chosen = &files->front();
  for (const json& file : *files) {
    if (file.is_object() && file.value("primary", json()) == json(true)) {
      chosen = &file;
      break;
    }
  }
  if (!chosen->is_object()) return hit;
  hit.download_url = string_member(*chosen, "url");
  hit.file_name = string_member(*chosen, "filename");
  hit.file_size = unsigned_member(*chosen, "size").value_or(0);
  return hit;
}

base::Result<std::vector<ModNameSearchHit>> search_modrinth(const std::string& name,
                                                            const std::optional<std::string>& game_version,
                                                            const std::optional<std::string>& loader) {
  std::vector<std::vector<std::string>> facets = {{"project_type:mod"}};
  if (game_version) facets.push_back({"versions:" + *game_version});
  if (loader) facets.push_back({"categories:" + *loader});
  const std::string url = fmt::format(
      "{}/search?query={}&limit=5&facets={}", settings::endpoint_address(base::endpoints::kModrinthApi),
      base::percent_encode(name), encode_json_facets_param(facets));
  auto reply = base::net::get_json_with_retry<json>(url);
  if (!reply) return std::unexpected(std::move(reply.error()));
  std::vector<ModNameSearchHit> hits;
  for (const json& element : first_elements(*reply, "hits"))
    hits.push_back(complete_modrinth_hit(element, game_version));
  return hits;
}

base::Result<std::vector<ModNameSearchHit>> search_curseforge(const std::string& name,
                                                              const std::optional<std::string>& game_version,
                                                              const std::optional<std::string>& loader) {
  const std::string url =
      fmt::format("{}/mods/search?gameId=432&classId=6&searchFilter={}&pageSize=5{}", api_base(),
                  base::percent_encode(name), version_filters(game_version, loader));
  auto reply = get_json_value_with_retry("search_mods", url);
  if (!reply) return std::unexpected(std::move(reply.error()));
  std::vector<ModNameSearchHit> hits;
  for (const json& element : first_elements(*reply, "data")) {
    if (auto hit = parse_search_hit(element)) hits.push_back(std::move(*hit));
  }
  return hits;
}

ModFileVerification unknown(std::optional<std::string> mod_id) {
  return ModFileVerification{.verified = false,
                             .platform = "unknown",
                             .project_name = std::nullopt,
                             .project_slug = std::nullopt,
                             .version = std::nullopt,
                             .mod_id = std::move(mod_id)};
}

std::optional<std::string> read_mod_id(const std::filesystem::path& path) {
  ModIdReader reader;
  {
    std::lock_guard lock(reader_mutex());
    reader = mod_id_reader();
  }
  return reader ? reader(path) : std::nullopt;
}

}  // namespace

std::optional<ModNameSearchHit> parse_search_hit(const json& element) {
  if (!element.is_object()) return std::nullopt;
  const auto id = unsigned_member(element, "id");
  auto slug = string_member(element, "slug");
  auto name = string_member(element, "name");
  if (!id || !slug || !name) return std::nullopt;
  std::optional<std::string> icon_url;
  if (const auto logo = element.find("logo"); logo != element.end() && logo->is_object()) {
    icon_url = string_member(*logo, "url");
  }
  const auto latest = element.find("latestFiles");
  if (latest == element.end() || !latest->is_array() || latest->empty() || !latest->front().is_object()) {
    return std::nullopt;
  }
  const json& file = latest->front();
  const auto file_id = unsigned_member(file, "id");
  if (!file_id) return std::nullopt;
  return ModNameSearchHit{.project_id = std::to_string(*id),
                          .slug = std::move(*slug),
                          .name = std::move(*name),
                          .version = string_member(file, "displayName"),
                          .version_id = std::to_string(*file_id),
                          .download_url = string_member(file, "downloadUrl"),
                          .file_name = string_member(file, "fileName"),
                          .file_size = unsigned_member(file, "fileLength").value_or(0),
                          .source = ApiSource::Curseforge,
                          .icon_url = std::move(icon_url)};
}

base::Result<std::vector<ModNameSearchHit>> search_mod_by_name(std::string name, ApiSource source,
                                                               std::optional<std::string> minecraft_version,
                                                               std::optional<std::string> loader) {
  if (source == ApiSource::Modrinth) return search_modrinth(name, minecraft_version, loader);
  return search_curseforge(name, minecraft_version, loader);
}

void set_mod_id_reader(ModIdReader reader) {
  std::lock_guard lock(reader_mutex());
  mod_id_reader() = std::move(reader);
}

base::Result<ModFileVerification> verify_mod_file(std::string file_path) {
  const std::filesystem::path path(file_path);
  std::optional<std::string> mod_id = read_mod_id(path);
  auto sha1 = base::sha1_file_hex(path);
  if (!sha1) {
    return std::unexpected(base::LauncherError::invalid_config(
        fmt::format("Hash calculation failed: {}", sha1.error().display())));
  }
  if (auto versions = fetch_modrinth_versions_by_hashes({*sha1}, "sha1")) {
    if (const auto found = versions->find(*sha1); found != versions->end()) {
      const ModrinthVersion& version = found->second;
      return ModFileVerification{.verified = true,
                                 .platform = "modrinth",
                                 .project_name = version.name,
                                 .project_slug = version.project_id,
                                 .version = version.version_number,
                                 .mod_id = std::move(mod_id)};
    }
  }
  const auto fingerprint = compute_curseforge_fingerprint(path);
  if (!fingerprint) return unknown(std::move(mod_id));
  const std::uint32_t wanted[] = {*fingerprint};
  auto matches = fetch_fingerprint_matches(wanted);
  if (!matches || matches->empty()) return unknown(std::move(mod_id));
  const FingerprintMatch& match = matches->front();
  auto mod = fetch_mod(match.id);
  if (!mod) return unknown(std::move(mod_id));
  return ModFileVerification{.verified = true,
                             .platform = "curseforge",
                             .project_name = mod->name,
                             .project_slug = mod->slug,
                             .version = match.file.display_name,
                             .mod_id = std::move(mod_id)};
}

}  // namespace corvane::catalog::curseforge
