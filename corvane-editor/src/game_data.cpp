// SPDX-License-Identifier: MIT
#include "corvane/editor/game_data.hpp"

#include "corvane/db/rows/json_list.hpp"

namespace corvane::editor {

namespace {

// Columns id, name, mod_id, tags: the head that items and blocks share.
template <class R>
base::Status read_entry_head(const db::Row& row, R& out) {
  if (auto ok = row.read(out.id, out.name, out.mod_id); !ok) return ok;
  auto tags = db::read_json_text_list(row, 3);
  if (!tags) return std::unexpected(std::move(tags.error()));
  out.tags = std::move(*tags);
  return {};
}

}  // namespace

base::Result<MinecraftTag> tag_from_row(const db::Row& row) {
  MinecraftTag out;
  std::string type;
  if (auto ok = row.read(out.id, type); !ok) return std::unexpected(std::move(ok.error()));
  out.tag_type = type == "block" ? TagType::Block : TagType::Item;
  auto values = db::read_json_text_list(row, 2);
  if (!values) return std::unexpected(std::move(values.error()));
  out.values = std::move(*values);
  return out;
}

base::Result<MinecraftItem> item_from_row(const db::Row& row) {
  MinecraftItem out;
  if (auto ok = read_entry_head(row, out); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = row.read_at(4, out.texture_path, out.stack_size, out.rarity, out.description); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return out;
}

base::Result<MinecraftBlock> block_from_row(const db::Row& row) {
  MinecraftBlock out;
  if (auto ok = read_entry_head(row, out); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = row.read_at(4, out.texture_path, out.hardness, out.blast_resistance, out.requires_tool);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return out;
}

base::Result<MinecraftModInfo> game_data_mod_from_row(const db::Row& row) {
  MinecraftModInfo out;
  if (auto ok = row.read(out.mod_id, out.name, out.version, out.loader, out.item_count, out.block_count);
      !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return out;
}

}  // namespace corvane::editor
