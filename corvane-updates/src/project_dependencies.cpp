// SPDX-License-Identifier: MIT
#include <algorithm>
#include <utility>

#include "corvane/catalog/curseforge/cached.hpp"
#include "corvane/catalog/curseforge/lookups.hpp"
#include "corvane/catalog/modrinth/client.hpp"
#include "corvane/updates/mod_wiki.hpp"

namespace corvane::updates {
namespace {

namespace cf = catalog::curseforge;

std::string relation_name(std::uint32_t relation_type) {
  switch (relation_type) {
    case 1:
    case 6: return "embedded";
    case 3: return "required";
    case 5: return "incompatible";
    default: return "optional";
  }
}

base::Result<std::vector<ProjectDependency>> modrinth_dependencies(
    const std::string& id_or_slug, const std::optional<std::string>& game_version,
    const std::optional<std::string>& loader, const std::optional<std::string>& version_id) {
  auto versions = catalog::fetch_modrinth_project_versions(id_or_slug, game_version, loader);
  if (!versions) return std::unexpected(std::move(versions.error()));
  if (versions->empty()) return std::vector<ProjectDependency>{};
  auto chosen =
      version_id ? std::ranges::find(*versions, *version_id, &catalog::ModrinthVersion::id) : versions->end();
  if (chosen == versions->end()) chosen = versions->begin();

  std::vector<catalog::ModrinthDependency> references;
  std::ranges::copy_if(chosen->dependencies, std::back_inserter(references),
                       [](const auto& dependency) { return dependency.project_id.has_value(); });
  if (references.empty()) return std::vector<ProjectDependency>{};
  std::vector<std::string> ids;
  for (const auto& reference : references) ids.push_back(*reference.project_id);
  // Without the projects there is nothing to show; that is no failure.
  const auto projects =
      catalog::fetch_modrinth_projects(ids).value_or(std::vector<catalog::ModrinthProject>{});

  std::vector<ProjectDependency> out;
  for (const auto& reference : references) {
    // A dependency may name its project by slug.
    const auto project = std::ranges::find_if(projects, [&](const catalog::ModrinthProject& p) {
      return p.id == *reference.project_id || p.slug == *reference.project_id;
    });
    if (project == projects.end()) continue;
    out.push_back(ProjectDependency{.project_id = project->id,
                                    .slug = project->slug,
                                    .name = project->title,
                                    .icon_url = project->icon_url,
                                    .dependency_type = reference.dependency_type,
                                    .version_id = reference.version_id});
  }
  return out;
}

base::Result<std::vector<ProjectDependency>> curseforge_dependencies(
    const std::string& slug, const std::optional<std::string>& game_version,
    const std::optional<std::string>& loader, const std::optional<std::string>& version_id) {
  const auto mod_id = cf::parse_project_id(slug);
  if (!mod_id) return std::vector<ProjectDependency>{};
  auto files = cf::fetch_mod_files(*mod_id, game_version, loader);
  if (!files) return std::unexpected(std::move(files.error()));
  if (files->empty()) return std::vector<ProjectDependency>{};
  const auto file_id = version_id ? cf::parse_project_id(*version_id) : std::nullopt;
  auto chosen = file_id ? std::ranges::find(*files, *file_id, &cf::CurseForgeFile::id) : files->end();
  if (chosen == files->end()) chosen = files->begin();

  const auto& references = chosen->dependencies;
  if (references.empty()) return std::vector<ProjectDependency>{};
  std::vector<std::uint64_t> ids;
  for (const auto& reference : references) ids.push_back(reference.mod_id);
  const auto mods = cf::fetch_mods_batch(ids).value_or(std::vector<cf::CurseForgeMod>{});

  std::vector<ProjectDependency> out;
  for (const auto& reference : references) {
    const auto mod = std::ranges::find(mods, reference.mod_id, &cf::CurseForgeMod::id);
    if (mod == mods.end()) continue;
    out.push_back(ProjectDependency{.project_id = std::to_string(mod->id),
                                    .slug = mod->slug,
                                    .name = mod->name,
                                    .icon_url = mod->logo ? std::optional(mod->logo->url) : std::nullopt,
                                    .dependency_type = relation_name(reference.relation_type),
                                    .version_id = std::nullopt});
  }
  return out;
}

}  // namespace

base::Result<std::vector<ProjectDependency>> get_project_dependencies(
    std::string slug, std::string source, std::optional<std::string> minecraft_version,
    std::optional<std::string> loader, std::optional<std::string> version_id) {
  if (source == "modrinth") return modrinth_dependencies(slug, minecraft_version, loader, version_id);
  if (source == "curseforge") return curseforge_dependencies(slug, minecraft_version, loader, version_id);
  return std::vector<ProjectDependency>{};
}

}  // namespace corvane::updates
