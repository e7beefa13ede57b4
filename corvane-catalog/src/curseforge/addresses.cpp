// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/addresses.hpp"

#include <fmt/format.h>

#include <array>

#include "corvane/base/utils.hpp"
#include "corvane/catalog/curseforge/request.hpp"

namespace corvane::catalog::curseforge {

namespace {

constexpr std::array<std::string_view, 4> kLoaderWords = {"forge", "fabric", "neoforge", "quilt"};

struct CategoryName {
  std::uint32_t id;
  std::string_view name;
};
constexpr std::array kCategories = {
    CategoryName{406, "Adventure"},  CategoryName{407, "Utility"},   CategoryName{409, "World Gen"},
    CategoryName{412, "Technology"}, CategoryName{414, "Food"},      CategoryName{415, "Mobs"},
    CategoryName{416, "Cosmetic"},   CategoryName{417, "Storage"},   CategoryName{419, "Magic"},
    CategoryName{423, "Library"},    CategoryName{435, "Equipment"}, CategoryName{436, "Optimization"},
};

}  // namespace

std::optional<std::int32_t> loader_type(std::string_view loader) {
  const std::string lower = base::to_lower_unicode(loader);
  if (lower == "forge") return 1;
  if (lower == "fabric") return 4;
  if (lower == "quilt") return 5;
  if (lower == "neoforge") return 6;
  return std::nullopt;
}

std::string version_filters(const std::optional<std::string>& game_version,
                            const std::optional<std::string>& loader) {
  std::string query;
  if (game_version) query += "&gameVersion=" + base::percent_encode(*game_version);
  if (const auto type = loader ? loader_type(*loader) : std::nullopt)
    query += fmt::format("&modLoaderType={}", *type);
  return query;
}

std::string cdn_url(std::uint64_t file_id, std::string_view file_name) {
  return fmt::format("{}files/{}/{}/{}", cdn_base(), file_id / 1000, file_id % 1000, file_name);
}

std::string file_download_url(const CurseForgeBatchFile& file) {
  if (file.download_url) return *file.download_url;
  return cdn_url(file.id, file.file_name);
}

std::optional<std::pair<std::string, std::string>> parse_loader_id(std::string_view loader_id) {
  const std::string lower = base::to_lower_unicode(loader_id);
  for (std::string_view word : kLoaderWords) {
    const std::string prefix = std::string(word) + "-";
    if (!lower.starts_with(prefix)) continue;
    // Lower-casing keeps the prefix's ASCII bytes in place, so its length
    // also ends the prefix in the id as written.
    return std::pair{std::string(word), std::string(loader_id.substr(prefix.size()))};
  }
  return std::nullopt;
}

std::pair<std::vector<std::string>, std::vector<std::string>> split_loaders_and_versions(
    const std::vector<std::string>& game_versions) {
  std::pair<std::vector<std::string>, std::vector<std::string>> out;
  for (const std::string& entry : game_versions) {
    const std::string lower = base::to_lower_unicode(entry);
    bool is_loader = false;
    bool names_loader = false;
    for (std::string_view word : kLoaderWords) {
      is_loader = is_loader || lower == word;
      names_loader = names_loader || lower.find(word) != std::string::npos;
    }
    if (is_loader) out.first.push_back(entry);
    if (!names_loader) out.second.push_back(entry);
  }
  return out;
}

std::vector<std::string> category_names(const CurseForgeMod& mod) {
  std::vector<std::string> names;
  for (const CurseForgeCategory& category : mod.categories) {
    for (const CategoryName& row : kCategories) {
      if (row.id == category.id) names.emplace_back(row.name);
    }
  }
  return names;
}

}  // namespace corvane::catalog::curseforge
