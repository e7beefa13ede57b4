// SPDX-License-Identifier: MIT
// Readers of one- and two-column lists.
#include "corvane/mods/collections.hpp"
#include "corvane/mods/mod_updates.hpp"

namespace corvane::mods {

base::Result<std::pair<std::int64_t, std::string>> update_candidate_from_row(const db::Row& row) {
  return row.read_pair<std::int64_t, std::string>();
}

base::Result<std::string> collection_name_from_row(const db::Row& row) { return row.get<std::string>(0); }

CollectionItem new_collection_item(std::string source, std::string project_id, std::string slug,
                                   std::string name, std::optional<std::string> icon_url) {
  return CollectionItem{std::move(source),   std::move(project_id), std::move(slug), std::move(name),
                        std::move(icon_url), std::nullopt,          false,           std::nullopt};
}

}  // namespace corvane::mods
