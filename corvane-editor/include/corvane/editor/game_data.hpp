// SPDX-License-Identifier: MIT
// The code editor's game-data cache: the records its searches answer and the
// readers of its `tags`, `items`, `blocks` and `mods` rows. The cache is a
// database of its own (its `mods` table is not the one of launcher.db); the
// readers only rely on the column lists of the searches' statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/db/sqlite.hpp"

namespace corvane::editor {

enum class TagType { Item, Block };
CORVANE_ENUM(TagType, "TagType", "item", "block")

struct MinecraftTag {
  std::string id;
  TagType tag_type = TagType::Item;
  std::vector<std::string> values;
};
CORVANE_RECORD(MinecraftTag, "MinecraftTag", field(&MinecraftTag::id, "id"),
               field(&MinecraftTag::tag_type, "tag_type"), field(&MinecraftTag::values, "values"))

struct MinecraftItem {
  std::string id;
  std::string name;
  std::string mod_id;
  std::vector<std::string> tags;
  std::optional<std::string> texture_path;
  std::uint32_t stack_size = 0;
  std::string rarity;
  std::optional<std::string> description;
};
CORVANE_RECORD(MinecraftItem, "MinecraftItem", field(&MinecraftItem::id, "id"),
               field(&MinecraftItem::name, "name"), field(&MinecraftItem::mod_id, "mod_id"),
               field(&MinecraftItem::tags, "tags"), field(&MinecraftItem::texture_path, "texture_path"),
               field(&MinecraftItem::stack_size, "stack_size"), field(&MinecraftItem::rarity, "rarity"),
               field(&MinecraftItem::description, "description"))

struct MinecraftBlock {
  std::string id;
  std::string name;
  std::string mod_id;
  std::vector<std::string> tags;
  std::optional<std::string> texture_path;
  std::optional<float> hardness;
  std::optional<float> blast_resistance;
  std::optional<bool> requires_tool;
};
CORVANE_RECORD(MinecraftBlock, "MinecraftBlock", field(&MinecraftBlock::id, "id"),
               field(&MinecraftBlock::name, "name"), field(&MinecraftBlock::mod_id, "mod_id"),
               field(&MinecraftBlock::tags, "tags"), field(&MinecraftBlock::texture_path, "texture_path"),
               field(&MinecraftBlock::hardness, "hardness"),
               field(&MinecraftBlock::blast_resistance, "blast_resistance"),
               field(&MinecraftBlock::requires_tool, "requires_tool"))

// The cache keeps no description, authors, home page, licence or icon of a
// mod; the fields are there because the interface shows them when known.
struct MinecraftModInfo {
  std::string mod_id;
  std::string name;
  std::string version;
  std::string loader;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> homepage;
  std::optional<std::string> license;
  std::optional<std::string> icon_path;
  std::uint64_t item_count = 0;
  std::uint64_t block_count = 0;
};
CORVANE_RECORD(MinecraftModInfo, "MinecraftModInfo", field(&MinecraftModInfo::mod_id, "mod_id"),
               field(&MinecraftModInfo::name, "name"), field(&MinecraftModInfo::version, "version"),
               field(&MinecraftModInfo::loader, "loader"),
               field(&MinecraftModInfo::description, "description"),
               field(&MinecraftModInfo::authors, "authors"), field(&MinecraftModInfo::homepage, "homepage"),
               field(&MinecraftModInfo::license, "license"), field(&MinecraftModInfo::icon_path, "icon_path"),
               field(&MinecraftModInfo::item_count, "item_count"),
               field(&MinecraftModInfo::block_count, "block_count"))

// Columns id, tag_type, tag_values (plain, or qualified in the full-text join).
// Only the exact text "block" is a block tag.
base::Result<MinecraftTag> tag_from_row(const db::Row& row);
// Columns id, name, mod_id, tags, texture_path, stack_size, rarity, description.
base::Result<MinecraftItem> item_from_row(const db::Row& row);
// Columns id, name, mod_id, tags, texture_path, hardness, blast_resistance, requires_tool.
base::Result<MinecraftBlock> block_from_row(const db::Row& row);
// Columns mod_id, name, version, loader, item_count, block_count.
base::Result<MinecraftModInfo> game_data_mod_from_row(const db::Row& row);

}  // namespace corvane::editor
