// SPDX-License-Identifier: MIT
#include "corvane/modpacks/modpack_origin.hpp"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "corvane/base/hash.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::modpacks {

namespace fs = std::filesystem;
using base::Result;

Result<std::optional<ModpackProvenance>> read_modpack_provenance(db::Connection& conn,
                                                                 const std::string& instance_id) {
  return conn.query_optional(
      "SELECT source, project_id, version_id, version_number, version_name, modpack_name "
      "FROM instance_modpack_provenance WHERE instance_id = ?1",
      [](const db::Row& row) -> Result<ModpackProvenance> {
        ModpackProvenance p;
        if (auto ok = row.read(p.source, p.project_id, p.version_id, p.version_number, p.version_name,
                               p.modpack_name);
            !ok) {
          return std::unexpected(std::move(ok.error()));
        }
        return p;
      },
      instance_id);
}

Result<std::optional<ModpackProvenance>> load_modpack_provenance(const std::string& instance_id) {
  return db::run_db([id = instance_id](db::Connection& conn) { return read_modpack_provenance(conn, id); });
}

std::vector<AppliedPatchRecord> load_applied_patches(const fs::path& instance_dir) {
  const fs::path file = instance_dir / ".corvane" / "applied_patches.json";
  std::error_code ec;
  if (!fs::exists(file, ec) || ec) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !base::is_valid_utf8(text)) return {};
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return {};
  std::vector<AppliedPatchRecord> records;
  for (const auto& item : doc) {
    if (!item.is_object()) return {};
    AppliedPatchRecord record;
    for (auto [key, field] :
         {std::pair{"patch_hash", &record.patch_hash}, std::pair{"description", &record.description},
          std::pair{"applied_at", &record.applied_at},
          std::pair{"base_modpack_name", &record.base_modpack_name}}) {
      const auto found = item.find(key);
      if (found == item.end() || !found->is_string()) return {};
      *field = found->get<std::string>();
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::set<std::string> installed_mod_names(const fs::path& instance_dir) {
  std::set<std::string> names;
  for (const auto& [name, digest] : base::hash_dir_files_sha1(instance_dir / "mods")) {
    (void)digest;
    std::string lowered = base::to_lower_unicode(name);
    while (lowered.ends_with(".disabled")) lowered.resize(lowered.size() - 9);
    names.insert(std::move(lowered));
  }
  return names;
}

}  // namespace corvane::modpacks
