// SPDX-License-Identifier: MIT
#include "corvane/catalog/modrinth/client.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/catalog/form_query.hpp"
#include "corvane/catalog/modrinth/query_params.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::catalog::detail {
template <class T>
inline constexpr bool kModrinthReply =
    std::is_same_v<T, ModrinthProject> || std::is_same_v<T, ModrinthVersion> ||
    std::is_same_v<T, ModrinthSearchResult> || std::is_same_v<T, std::vector<ModrinthProject>> ||
    std::is_same_v<T, std::vector<ModrinthVersion>> ||
    std::is_same_v<T, std::map<std::string, ModrinthVersion>>;
}  // namespace corvane::catalog::detail

namespace corvane::base::net {
// Catalogue replies read straight into their records.
template <class T>
struct JsonBody<T, std::enable_if_t<catalog::detail::kModrinthReply<T>>> {
  static std::expected<T, std::string> decode(std::string_view text) { return codec::from_json<T>(text); }
};
}  // namespace corvane::base::net

namespace corvane::catalog {

namespace {

namespace net = base::net;

std::string api_base() { return settings::endpoint_address(base::endpoints::kModrinthApi); }

// A project or a version: cached an hour under "{kind}:{id}", fetched from
// "/{kind}/{id}" with the id as one path segment.
template <class T>
base::Result<T> fetch_single(std::string_view kind, const std::string& id) {
  return modrinth_cached_request(fmt::format("{}:{}", kind, id), true, [&] {
    return net::get_json_with_retry<T>(fmt::format("{}/{}/{}", api_base(), kind, base::percent_encode(id)));
  });
}

std::string search_facet(const std::string& category) {
  if (category.starts_with('!')) return "categories!=" + category.substr(1);
  return "categories:" + category;
}

// A list of texts as the log shows it: ["a", "b"].
std::string quoted_list(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  quoted.reserve(texts.size());
  for (const auto& text : texts) {
    std::string q = "\"";
    for (const char c : text) {
      switch (c) {
        case '"': q += "\\\""; break;
        case '\\': q += "\\\\"; break;
        case '\n': q += "\\n"; break;
        case '\r': q += "\\r"; break;
        case '\t': q += "\\t"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            q += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
          } else {
            q.push_back(c);
          }
      }
    }
    quoted.push_back(q + "\"");
  }
  return fmt::format("[{}]", fmt::join(quoted, ", "));
}

}  // namespace

base::Result<ModrinthProject> fetch_modrinth_project(const std::string& id_or_slug) {
  return fetch_single<ModrinthProject>("project", id_or_slug);
}

base::Result<ModrinthVersion> fetch_modrinth_version(const std::string& id) {
  return fetch_single<ModrinthVersion>("version", id);
}

base::Result<ModrinthSearchResult> search_modrinth_with_options(const std::string& query,
                                                                const ModrinthSearchOptions& options) {
  const std::string index = options.index.value_or("relevance");
  const std::string key =
      fmt::format("search:{}:{}:{}:{}:{}:{}:{}", query, options.game_version.value_or("any"),
                  options.loader.value_or("any"), options.limit, options.offset, index,
                  options.categories.empty() ? "any" : fmt::format("{}", fmt::join(options.categories, ",")));
  return modrinth_cached_request(key, false, [&] {
    // Each group must hold; every group here holds one facet.
    std::vector<std::vector<std::string>> facets = {{"project_type:mod"}};
    if (options.game_version) facets.push_back({"versions:" + *options.game_version});
    if (options.loader) facets.push_back({"categories:" + *options.loader});
    for (const auto& category : options.categories) facets.push_back({search_facet(category)});
    const std::string url = api_base() + "/search?" +
                            form_urlencoded({{"query", query},
                                             {"limit", std::to_string(options.limit)},
                                             {"offset", std::to_string(options.offset)},
                                             {"facets", base::codec::to_json(facets)},
                                             {"index", index}});
    return net::get_json_with_retry<ModrinthSearchResult>(url);
  });
}

base::Result<ModrinthSearchResult> search_modrinth(const std::string& query,
                                                   const std::optional<std::string>& game_version,
                                                   const std::optional<std::string>& loader,
                                                   std::uint32_t limit, std::uint32_t offset) {
  ModrinthSearchOptions options;
  options.game_version = game_version;
  options.loader = loader;
  options.limit = limit;
  options.offset = offset;
  return search_modrinth_with_options(query, options);
}

base::Result<std::vector<ModrinthVersion>> fetch_modrinth_versions_by_ids(
    const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<ModrinthVersion>{};
  return net::get_json_with_retry<std::vector<ModrinthVersion>>(
      api_base() + "/versions?ids=" + encode_json_string_list_param(ids));
}

base::Result<std::vector<ModrinthProject>> fetch_modrinth_projects(const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<ModrinthProject>{};
  return net::get_json_with_retry<std::vector<ModrinthProject>>(
      api_base() + "/projects?ids=" + encode_json_string_list_param(ids));
}

base::Result<std::map<std::string, ModrinthVersion>> fetch_modrinth_versions_by_hashes(
    const std::vector<std::string>& hashes, const std::string& algorithm) {
  const nlohmann::json body = {{"hashes", hashes}, {"algorithm", algorithm}};
  return net::post_json_with_retry<std::map<std::string, ModrinthVersion>>(api_base() + "/version_files",
                                                                           body);
}

base::Result<std::vector<ModrinthVersion>> fetch_modrinth_project_versions(
    const std::string& id_or_slug, const std::optional<std::string>& game_version,
    const std::optional<std::string>& loader) {
  const std::string key =
      fmt::format("versions:{}:{}:{}", id_or_slug, game_version.value_or("any"), loader.value_or("any"));
  return modrinth_cached_request(key, false, [&] {
    std::vector<std::string> params;
    if (game_version) params.push_back("game_versions=" + encode_json_string_param(*game_version));
    if (loader) params.push_back("loaders=" + encode_json_string_param(*loader));
    std::string url = fmt::format("{}/project/{}/version", api_base(), base::percent_encode(id_or_slug));
    if (!params.empty()) url += fmt::format("?{}", fmt::join(params, "&"));
    return net::get_json_with_retry<std::vector<ModrinthVersion>>(url);
  });
}

base::Result<ModrinthVersion> fetch_preferred_modrinth_version(const std::string& id_or_slug,
                                                               const std::string& game_version,
                                                               const std::string& loader) {
  auto versions = fetch_modrinth_project_versions(id_or_slug, game_version, loader);
  if (!versions) return std::unexpected(std::move(versions.error()));
  if (versions->empty()) {
    return std::unexpected(base::LauncherError::no_compatible_mod_version(id_or_slug, game_version, loader));
  }
  const auto release = std::ranges::find(*versions, "release", &ModrinthVersion::version_type);
  return release != versions->end() ? *release : versions->front();
}

base::Result<std::map<std::string, ModrinthVersion>> fetch_modrinth_latest_versions_by_hashes(
    const std::vector<std::string>& hashes, const std::string& algorithm,
    const std::vector<std::string>& loaders, const std::vector<std::string>& game_versions) {
  if (hashes.empty()) return std::map<std::string, ModrinthVersion>{};
  if (base::log::enabled(base::log::Level::Info, kModrinthLogTarget)) {
    base::log::info(kModrinthLogTarget, "Modrinth batch update check: {} hashes, loaders={}, versions={}",
                    hashes.size(), quoted_list(loaders), quoted_list(game_versions));
  }
  const nlohmann::json body = {
      {"algorithm", algorithm}, {"game_versions", game_versions}, {"hashes", hashes}, {"loaders", loaders}};
  return net::post_json_with_retry<std::map<std::string, ModrinthVersion>>(
      api_base() + "/version_files/update", body);
}

}  // namespace corvane::catalog
