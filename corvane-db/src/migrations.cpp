// SPDX-License-Identifier: MIT
#include "corvane/db/migrations.hpp"

#include <fmt/format.h>
#include <locale.h>
#include <wctype.h>

#include <array>
#include <string>

#include "corvane/base/log.hpp"

namespace corvane::db {

namespace log = base::log;

namespace {

constexpr std::string_view kTarget = "corvane_db::migrations";

constexpr std::string_view kCreateRecordTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, description TEXT NOT NULL, "
    "applied_at TEXT NOT NULL DEFAULT (datetime('now')))";

// Letters and digits of any script, or '_': nothing that could end or quote an
// identifier inside the PRAGMA text.
bool valid_table_name(std::string_view name) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::size_t i = 0;
  while (i < name.size()) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      if (!(std::isalnum(c) || c == '_')) return false;
      ++i;
      continue;
    }
    std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > name.size()) return false;
    std::uint32_t cp = c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(name[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (utf8 == static_cast<locale_t>(nullptr) || !iswalnum_l(static_cast<wint_t>(cp), utf8)) return false;
    i += len;
  }
  return true;
}

Status check_table_name(std::string_view table) {
  if (valid_table_name(table)) return {};
  return std::unexpected(LauncherError::database(1, fmt::format("Invalid table name: {}", table)));
}

// Adds a column unless the table has it already.
Status add_column_if_missing(Connection& conn, std::string_view table, std::string_view column,
                             std::string_view statement) {
  auto exists = column_exists(conn, table, column);
  if (!exists) return std::unexpected(std::move(exists.error()));
  if (*exists) return {};
  return conn.execute_batch(statement);
}

struct RepairColumn {
  std::string_view table;
  std::string_view column;
  std::string_view definition;
};

// Columns that older databases may lack even where their recorded version says
// otherwise; each is re-added before the steps run.
constexpr std::array<RepairColumn, 16> kRepairColumns = {{
    {"mod_dependencies", "dependency_name", "TEXT"},
    {"instances", "mods_folder_mtime", "INTEGER"},
    {"instances", "enrichment_hash", "TEXT"},
    {"instances", "verification_hash", "TEXT"},
    {"mods", "mod_id", "TEXT"},
    {"mods", "verified_file_hash", "TEXT"},
    {"mods", "enriched_file_hash", "TEXT"},
    {"mods", "latest_version", "TEXT"},
    {"mods", "latest_version_id", "TEXT"},
    {"mods", "update_available", "INTEGER DEFAULT 0"},
    {"mods", "update_checked_at", "TEXT"},
    {"mods", "latest_changelog", "TEXT"},
    {"instances", "isolated_settings", "INTEGER DEFAULT 0"},
    {"mods", "version_id", "TEXT"},
    {"mod_dependencies", "dependency_source", "TEXT"},
    {"mod_dependencies", "dependency_source_id", "TEXT"},
}};

constexpr std::array<RepairColumn, 6> kPackRepairColumns = {{
    {"", "version_id", "TEXT"},
    {"", "latest_version", "TEXT"},
    {"", "latest_version_id", "TEXT"},
    {"", "update_available", "INTEGER DEFAULT 0"},
    {"", "update_checked_at", "TEXT"},
    {"", "latest_changelog", "TEXT"},
}};

Status repair_column(Connection& conn, std::string_view table, const RepairColumn& entry) {
  auto exists = column_exists(conn, table, entry.column);
  if (!exists) return std::unexpected(std::move(exists.error()));
  if (*exists) return {};
  log::warn(kTarget, "Missing column {}.{} - repairing...", table, entry.column);
  if (auto added = conn.execute_batch(
          fmt::format("ALTER TABLE {} ADD COLUMN {} {}", table, entry.column, entry.definition));
      !added) {
    return added;
  }
  log::info(kTarget, "Repaired: added {}.{}", table, entry.column);
  return {};
}

Status repair_schema(Connection& conn) {
  for (const auto& entry : kRepairColumns) {
    if (auto ok = repair_column(conn, entry.table, entry); !ok) return ok;
  }
  for (std::string_view table : {"resourcepacks", "shaderpacks"}) {
    auto exists = table_exists(conn, table);
    if (!exists) return std::unexpected(std::move(exists.error()));
    if (!*exists) continue;
    for (const auto& entry : kPackRepairColumns) {
      if (auto ok = repair_column(conn, table, entry); !ok) return ok;
    }
  }
  return repair_column(conn, "mod_dependencies", {"mod_dependencies", "dependency_version_id", "TEXT"});
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string_view next_word(std::string_view& s) {
  s = trim(s);
  std::size_t end = 0;
  while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
  auto word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Runs a guarded step's statements one by one, skipping every column addition
// whose column exists already. The step texts are ours and hold no ';' inside
// literals, so splitting on ';' finds the statements.
Status run_guarded(Connection& conn, std::string_view sql) {
  while (!sql.empty()) {
    auto end = sql.find(';');
    auto statement = trim(sql.substr(0, end));
    sql.remove_prefix(end == std::string_view::npos ? sql.size() : end + 1);
    if (statement.empty()) continue;
    std::string_view rest = statement;
    std::string_view w[5];
    for (auto& word : w) word = next_word(rest);
    if (iequals(w[0], "ALTER") && iequals(w[1], "TABLE") && iequals(w[3], "ADD") && iequals(w[4], "COLUMN")) {
      if (auto ok = add_column_if_missing(conn, w[2], next_word(rest), statement); !ok) return ok;
    } else if (auto ok = conn.execute_batch(statement); !ok) {
      return ok;
    }
  }
  return {};
}

Status run_step_statements(Connection& conn, const Migration& step, int current) {
  switch (step.kind) {
    case MigrationKind::Plain: return conn.execute_batch(step.sql);
    case MigrationKind::Guarded: return run_guarded(conn, step.sql);
    case MigrationKind::Conditional:
      if (current >= 1 && current <= 42) return conn.execute_batch(step.sql);
      return {};
  }
  return {};
}

// One step and its record commit together: a step interrupted or failing half
// way leaves nothing behind, so it can run again from its first statement at
// the next start (a half-run table rebuild would otherwise fail at every start
// after it, or lose the table it was copying).
Status apply_step(Connection& conn, const Migration& step, int current) {
  if (step.foreign_keys_off) {
    // Only effective outside a transaction, hence before BEGIN.
    if (auto off = conn.execute_batch("PRAGMA foreign_keys=off"); !off) return off;
  }
  auto applied = [&]() -> Status {
    auto tx = conn.execute_batch("BEGIN IMMEDIATE");
    if (!tx) return tx;
    auto done = run_step_statements(conn, step, current);
    if (done) {
      auto recorded = conn.execute("INSERT INTO schema_migrations (version, description) VALUES (?1, ?2)",
                                   step.version, step.description);
      if (!recorded) done = std::unexpected(std::move(recorded.error()));
    }
    if (done) done = conn.execute_batch("COMMIT");
    if (!done) (void)conn.execute_batch("ROLLBACK");
    return done;
  }();
  if (step.foreign_keys_off) {
    auto on = conn.execute_batch("PRAGMA foreign_keys=on");
    if (applied && !on) return on;
  }
  return applied;
}

}  // namespace

int current_schema_version(Connection& conn) {
  auto v = conn.query_value<std::int32_t>("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  return v && *v ? **v : 0;
}

Result<bool> table_exists(Connection& conn, std::string_view table) {
  if (auto ok = check_table_name(table); !ok) return std::unexpected(std::move(ok.error()));
  auto count = conn.query_value<std::int64_t>(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", table);
  if (!count) return std::unexpected(std::move(count.error()));
  return count->value_or(0) > 0;
}

Result<bool> column_exists(Connection& conn, std::string_view table, std::string_view column) {
  if (auto ok = check_table_name(table); !ok) return std::unexpected(std::move(ok.error()));
  // The name is checked above: only letters, digits and '_' reach the text.
  auto names = conn.query_all(fmt::format("PRAGMA table_info({})", table),
                              [](const Row& row) { return row.get<std::string>(1); });
  if (!names) return std::unexpected(std::move(names.error()));
  for (const auto& name : *names) {
    if (name == column) return true;
  }
  return false;
}

Status run_migrations(Connection& conn, int target_version, DatabaseAge age) {
  if (auto ok = conn.execute_batch(kCreateRecordTable); !ok) return ok;
  int found = current_schema_version(conn);
  if (age == DatabaseAge::New) {
    // Every repaired column is also added by a guarded step below, so a new
    // database would only be told of "missing" columns it never had.
    log::info(kTarget, "New database: creating schema v{}", kLatestSchemaVersion);
  } else if (found < kLatestSchemaVersion) {
    log::info(kTarget, "Checking schema integrity (current v{}, latest v{})...", found, kLatestSchemaVersion);
    if (auto ok = repair_schema(conn); !ok) return ok;
  } else {
    log::info(kTarget, "Schema is up to date (v{}), skipping repair", found);
  }
  int current = current_schema_version(conn);
  log::info(kTarget, "Current schema version: {}", current);
  for (const auto& step : migrations()) {
    if (step.version <= current || step.version > target_version) continue;
    log::info(kTarget, "Running migration v{}: {}", step.version, step.description);
    if (auto ok = apply_step(conn, step, current); !ok) return ok;
    log::info(kTarget, "Migration v{} completed", step.version);
  }
  return {};
}

}  // namespace corvane::db
