// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/cached.hpp"

#include <fmt/format.h>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/catalog/cache/get_or_fetch.hpp"
#include "corvane/catalog/curseforge/addresses.hpp"
#include "corvane/catalog/curseforge/lookups.hpp"
#include "corvane/catalog/curseforge/request.hpp"

namespace corvane::catalog::curseforge {

namespace {

using base::LauncherError;

constexpr bool kLongTtl = true;
constexpr bool kShortTtl = false;

std::string or_any(const std::optional<std::string>& text) { return text ? *text : std::string("any"); }

struct SortOrder {
  std::string_view field;
  std::string_view order;
};

SortOrder sort_order(const std::optional<std::string>& sort) {
  if (sort == "name") return {"4", "asc"};
  if (sort == "newest" || sort == "updated") return {"3", "desc"};
  if (sort == "downloads") return {"6", "desc"};
  return {"2", "desc"};
}

}  // namespace

std::string form_urlencode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' || b == '-' ||
        b == '.' || b == '_') {
      out.push_back(c);
    } else if (b == ' ') {
      out.push_back('+');
    } else {
      out += {'%', kHex[b >> 4], kHex[b & 0xF]};
    }
  }
  return out;
}

base::Result<CurseForgeMod> fetch_mod(std::uint64_t mod_id) {
  return get_or_fetch_rate_limited(curseforge_response_cache(), fmt::format("mod:{}", mod_id),
                                   curseforge_rate_limiter(), kLongTtl, [&]() -> base::Result<CurseForgeMod> {
                                     auto reply = get_json<CurseForgeResponse<CurseForgeMod>>(
                                         fmt::format("{}/mods/{}", api_base(), mod_id));
                                     if (!reply) return std::unexpected(std::move(reply.error()));
                                     return std::move(reply->data);
                                   });
}

base::Result<std::vector<CurseForgeFile>> fetch_mod_files(std::uint64_t mod_id,
                                                          const std::optional<std::string>& game_version,
                                                          const std::optional<std::string>& loader) {
  const std::string key = fmt::format("files:{}:{}:{}", mod_id, or_any(game_version), or_any(loader));
  using Files = std::vector<CurseForgeFile>;
  return get_or_fetch_rate_limited(
      curseforge_response_cache(), key, curseforge_rate_limiter(), kShortTtl, [&]() -> base::Result<Files> {
        // The listing's filters open its query, when it has any.
        std::string filters = version_filters(game_version, loader);
        if (!filters.empty()) filters[0] = '?';
        const std::string url = fmt::format("{}/mods/{}/files{}", api_base(), mod_id, filters);
        auto reply = get_json<CurseForgeResponse<Files>>(url);
        if (!reply) return std::unexpected(std::move(reply.error()));
        return std::move(reply->data);
      });
}

base::Result<CurseForgeFile> fetch_first_file(std::uint64_t mod_id, const std::string& game_version,
                                              const std::string& loader) {
  auto files = fetch_mod_files(mod_id, game_version, loader);
  if (!files) return std::unexpected(std::move(files.error()));
  if (files->empty()) {
    return std::unexpected(
        LauncherError::no_compatible_mod_version(std::to_string(mod_id), game_version, loader));
  }
  return std::move(files->front());
}

base::Result<CurseForgeSearchResult> search_mods(const std::string& query,
                                                 const std::optional<std::string>& game_version,
                                                 const std::optional<std::string>& loader,
                                                 const std::optional<std::string>& sort,
                                                 std::uint32_t page_size, std::uint32_t index) {
  const SortOrder order = sort_order(sort);
  const std::string key = fmt::format("search:{}:{}:{}:{}:{}:{}:{}", query, or_any(game_version),
                                      or_any(loader), page_size, index, order.field, order.order);
  return get_or_fetch_rate_limited(
      curseforge_response_cache(), key, curseforge_rate_limiter(), kShortTtl,
      [&]() -> base::Result<CurseForgeSearchResult> {
        std::string url = fmt::format(
            "{}/mods/"
            "search?gameId=432&classId=6&searchFilter={}&pageSize={}&index={}&sortField={}&sortOrder={}",
            api_base(), form_urlencode(query), page_size, index, order.field, order.order);
        if (game_version) url += "&gameVersion=" + form_urlencode(*game_version);
        if (const auto type = loader ? loader_type(*loader) : std::nullopt) {
          url += fmt::format("&modLoaderType={}", *type);
        }
        if (auto missing = detail::missing_key_error()) return std::unexpected(std::move(*missing));
        auto response = send(get_request(url));
        if (!response) return std::unexpected(LauncherError::http_error(std::move(response.error().error)));
        // A failing status is an error even when its body would read as a page.
        if (!response->is_success()) {
          return std::unexpected(LauncherError::http_error(status_failure(*response, url).error));
        }
        auto text = read_body(*response);
        if (!text) return std::unexpected(LauncherError::http_error(std::move(text.error().error)));
        auto page = decode<CurseForgeSearchResult>(*text);
        if (!page) {
          return std::unexpected(LauncherError::http_error(base::HttpError{
              .message = "error decoding response body: " + page.error(), .status = std::nullopt}));
        }
        return std::move(*page);
      });
}

base::Result<CurseForgeFile> fetch_file(std::uint64_t mod_id, std::uint64_t file_id) {
  return get_or_fetch(curseforge_response_cache(), fmt::format("file:{}:{}", mod_id, file_id), kLongTtl,
                      [&]() -> base::Result<CurseForgeFile> {
                        auto value = fetch_file_uncached(mod_id, file_id);
                        if (!value) return std::unexpected(std::move(value.error()));
                        if (!*value) {
                          return std::unexpected(LauncherError::mod_not_found(
                              fmt::format("CurseForge file {} of mod {}", file_id, mod_id)));
                        }
                        auto file = base::codec::from_value<CurseForgeFile>(**value);
                        if (!file) {
                          return std::unexpected(LauncherError::api_error(
                              fmt::format("Invalid CurseForge file {}: {}", file_id, file.error())));
                        }
                        return std::move(*file);
                      });
}

std::optional<std::string> fetch_changelog(std::uint64_t mod_id, std::uint64_t file_id) {
  using Changelog = std::optional<std::string>;
  auto changelog =
      get_or_fetch_rate_limited(curseforge_response_cache(), fmt::format("changelog:{}:{}", mod_id, file_id),
                                curseforge_rate_limiter(), kLongTtl, [&]() -> base::Result<Changelog> {
                                  // Every failure is an absent changelog, kept like a text so a file
                                  // without one is not asked for again within the hour.
                                  auto reply = get_json<CurseForgeResponse<std::string>>(fmt::format(
                                      "{}/mods/{}/files/{}/changelog", api_base(), mod_id, file_id));
                                  if (!reply) return Changelog();
                                  const std::string_view trimmed = base::trim_unicode(reply->data);
                                  if (trimmed.empty()) return Changelog();
                                  return Changelog(std::string(trimmed));
                                });
  return changelog ? std::move(*changelog) : Changelog();
}

}  // namespace corvane::catalog::curseforge
