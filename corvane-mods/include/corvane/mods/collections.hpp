// SPDX-License-Identifier: MIT
// Mod collections (`mod_sets`): one entry of a collection and the reader of
// the collection names.
#pragma once

#include <optional>
#include <string>

#include "corvane/base/codec/codec.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::mods {

// One catalogue mod of a collection. `projectId` is always text, also for
// catalogues whose ids are numbers.
struct CollectionItem {
  std::string source;
  std::string project_id;
  std::string slug;
  std::string name;
  std::optional<std::string> icon_url;
  std::optional<std::string> note;
  bool optional = false;
  std::optional<std::string> added_at;
};
CORVANE_RECORD(CollectionItem, "CollectionItem", field(&CollectionItem::source, "source"),
               field(&CollectionItem::project_id, "projectId"), field(&CollectionItem::slug, "slug"),
               field(&CollectionItem::name, "name"), field(&CollectionItem::icon_url, "iconUrl").defaulted(),
               field(&CollectionItem::note, "note").defaulted(),
               field(&CollectionItem::optional, "optional").defaulted(),
               field(&CollectionItem::added_at, "addedAt").defaulted())

// An entry as the collections add it from a catalogue: no note, not optional,
// no time of adding yet.
CollectionItem new_collection_item(std::string source, std::string project_id, std::string slug,
                                   std::string name, std::optional<std::string> icon_url);

// Column name of `mod_sets`.
base::Result<std::string> collection_name_from_row(const db::Row& row);

}  // namespace corvane::mods
