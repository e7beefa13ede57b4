// SPDX-License-Identifier: MIT
#include "corvane/game/java_rows.hpp"

#include <cstdint>

#include "version_io.hpp"

namespace corvane::game {

namespace {

using db::ColumnType;

// Steps through the rows, handing each to `read`, until the rows end or a step fails.
template <class F>
void each_row(db::Statement& rows, F&& read) {
  for (;;) {
    auto has_row = rows.step();
    if (!has_row || !*has_row) return;
    read(rows.row());
  }
}

}  // namespace

std::vector<JavaInstallationEntry> read_java_installation_rows(
    db::Statement& rows, const std::optional<std::string>& active_path) {
  std::vector<JavaInstallationEntry> out;
  each_row(rows, [&](const db::Row& row) {
    if (row.column_type(0) != ColumnType::Text) return;
    const ColumnType vendor_type = row.column_type(1);
    if (vendor_type != ColumnType::Null && vendor_type != ColumnType::Text) return;
    if (row.column_type(2) != ColumnType::Integer) return;
    auto path = row.get<std::string>(0);
    auto vendor = row.get<std::optional<std::string>>(1);
    auto flag = row.get<bool>(2);
    if (!path || !vendor || !flag) return;
    const bool active = active_path && *active_path == *path;
    out.push_back({.path = std::move(*path),
                   .vendor = std::move(*vendor),
                   .is_auto_installed = *flag,
                   .is_active = active});
  });
  return out;
}

std::vector<std::uint32_t> read_java_major_rows(db::Statement& rows) {
  std::vector<std::uint32_t> out;
  each_row(rows, [&](const db::Row& row) {
    if (row.column_type(0) != ColumnType::Text) return;
    auto text = row.get<std::string>(0);
    if (!text) return;
    if (auto value = detail::parse_unsigned<std::uint32_t>(*text)) out.push_back(*value);
  });
  return out;
}

}  // namespace corvane::game
