// SPDX-License-Identifier: MIT
#include "corvane/db/rows/game_data.hpp"

#include "corvane/db/rows/json_list.hpp"

namespace corvane::db {

namespace {

// Columns id, name, mod_id, tags: the head that items and blocks share.
template <class R>
Status read_entry_head(const Row& row, R& out) {
  if (auto ok = row.read(out.id, out.name, out.mod_id); !ok) return ok;
  auto tags = read_json_text_list(row, 3);
  if (!tags) return std::unexpected(std::move(tags.error()));
  out.tags = std::move(*tags);
  return {};
}

}  // namespace

Result<MinecraftTag> tag_from_row(const Row& row) {
  MinecraftTag out;
  std::string type;
  if (auto ok = row.read(out.id, type); !ok) return std::unexpected(std::move(ok.error()));
  out.tag_type = type == "block" ? TagType::Block : TagType::Item;
  auto values = read_json_text_list(row, 2);
  if (!values) return std::unexpected(std::move(values.error()));
  out.values = std::move(*values);
  return out;
}

Result<MinecraftItem> item_from_row(const Row& row) {
  MinecraftItem out;
  if (auto ok = read_entry_head(row, out); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = row.read_at(4, out.texture_path, out.stack_size, out.rarity, out.description); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return out;
}

Result<MinecraftBlock> block_from_row(const Row& row) {
  MinecraftBlock out;
  if (auto ok = read_entry_head(row, out); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = row.read_at(4, out.texture_path, out.hardness, out.blast_resistance, out.requires_tool);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return out;
}

Result<MinecraftModInfo> game_data_mod_from_row(const Row& row) {
  MinecraftModInfo out;
  if (auto ok = row.read(out.mod_id, out.name, out.version, out.loader, out.item_count, out.block_count);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return out;
}

}  // namespace corvane::db
