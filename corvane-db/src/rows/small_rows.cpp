// SPDX-License-Identifier: MIT
// Readers of one- and two-column lists.
#include "corvane/db/rows/collections.hpp"
#include "corvane/db/rows/inbox.hpp"
#include "corvane/db/rows/mod_updates.hpp"

namespace corvane::db {

Result<std::pair<std::int64_t, std::string>> update_candidate_from_row(const Row& row) {
  return row.read_pair<std::int64_t, std::string>();
}

Result<std::string> inbox_id_from_row(const Row& row) { return row.get<std::string>(0); }

Result<std::string> collection_name_from_row(const Row& row) { return row.get<std::string>(0); }

CollectionItem new_collection_item(std::string source, std::string project_id, std::string slug,
                                   std::string name, std::optional<std::string> icon_url) {
  return CollectionItem{std::move(source),   std::move(project_id), std::move(slug), std::move(name),
                        std::move(icon_url), std::nullopt,          false,           std::nullopt};
}

}  // namespace corvane::db
