// SPDX-License-Identifier: MIT
// The numbered schema steps. A recorded step never runs again, so a step's
// text is frozen once released: a changed need takes a new step.
#include "corvane/db/migrations.hpp"

namespace corvane::db {

namespace {

using enum MigrationKind;

// The update-tracking columns shared by mods, resource packs and shader packs.
#define PACK_TABLE(name, extra)                                                                              \
  "CREATE TABLE " name                                                                                       \
  " (id INTEGER PRIMARY KEY AUTOINCREMENT, instance_id TEXT, is_global INTEGER DEFAULT 0, "                  \
  "slug TEXT NOT NULL, name TEXT NOT NULL, version TEXT NOT NULL, minecraft_version TEXT, source TEXT NOT "  \
  "NULL, "                                                                                                   \
  "source_id TEXT, project_url TEXT, download_url TEXT, file_name TEXT NOT NULL, file_hash TEXT, file_size " \
  "INTEGER, enabled INTEGER DEFAULT 1, auto_update INTEGER DEFAULT 1, description TEXT, author TEXT, "       \
  "icon_url "                                                                                                \
  "TEXT, " extra " TEXT, installed_at TEXT NOT NULL, updated_at TEXT NOT NULL"

#define PACK_UPDATE_COLUMNS                                                                              \
  ", version_id TEXT, latest_version TEXT, latest_version_id TEXT, update_available INTEGER DEFAULT 0, " \
  "update_checked_at TEXT, latest_changelog TEXT"

#define PACK_FK ", FOREIGN KEY(instance_id) REFERENCES instances(id) ON DELETE CASCADE"

#define PACK_ADD_UPDATE_COLUMNS(t)                  \
  "ALTER TABLE " t                                  \
  " ADD COLUMN version_id TEXT;"                    \
  "ALTER TABLE " t                                  \
  " ADD COLUMN latest_version TEXT;"                \
  "ALTER TABLE " t                                  \
  " ADD COLUMN latest_version_id TEXT;"             \
  "ALTER TABLE " t                                  \
  " ADD COLUMN update_available INTEGER DEFAULT 0;" \
  "ALTER TABLE " t                                  \
  " ADD COLUMN update_checked_at TEXT;"             \
  "ALTER TABLE " t                                  \
  " ADD COLUMN latest_changelog TEXT;"              \
  "CREATE INDEX IF NOT EXISTS idx_" t "_update_available ON " t "(instance_id, update_available);"

#define PACK_COPY(t, extra)                                                                                \
  "INSERT INTO " t                                                                                         \
  "_v27 (id, instance_id, is_global, slug, name, version, minecraft_version, source, "                     \
  "source_id, project_url, download_url, file_name, file_hash, file_size, enabled, auto_update, "          \
  "description, "                                                                                          \
  "author, icon_url, " extra                                                                               \
  ", installed_at, updated_at, version_id, latest_version, latest_version_id, "                            \
  "update_available, update_checked_at, latest_changelog) SELECT id, instance_id, is_global, slug, name, " \
  "version, minecraft_version, source, source_id, project_url, download_url, file_name, file_hash, "       \
  "file_size, "                                                                                            \
  "enabled, auto_update, description, author, icon_url, " extra                                            \
  ", installed_at, updated_at, version_id, "                                                               \
  "latest_version, latest_version_id, update_available, update_checked_at, latest_changelog FROM " t ";"

#define PACK_REBUILD(t, extra)                                                  \
  PACK_TABLE(t "_v27", extra)                                                   \
  PACK_UPDATE_COLUMNS PACK_FK ", UNIQUE(instance_id, slug));" PACK_COPY(        \
      t, extra) "DROP TABLE " t                                                 \
                ";"                                                             \
                "ALTER TABLE " t "_v27 RENAME TO " t                            \
                ";"                                                             \
                "CREATE UNIQUE INDEX IF NOT EXISTS idx_" t "_global_slug ON " t \
                "(slug) WHERE is_global = 1;"                                   \
                "CREATE INDEX IF NOT EXISTS idx_" t "_instance ON " t           \
                "(instance_id);"                                                \
                "CREATE INDEX IF NOT EXISTS idx_" t "_global ON " t             \
                "(is_global);"                                                  \
                "CREATE INDEX IF NOT EXISTS idx_" t "_slug ON " t               \
                "(slug);"                                                       \
                "CREATE INDEX IF NOT EXISTS idx_" t "_update_available ON " t   \
                "(instance_id, update_available);"

#define PACK_FIRST_SHAPE(t, extra)                         \
  PACK_TABLE(t, extra)                                     \
  PACK_FK                                                  \
  ", UNIQUE(instance_id, slug), UNIQUE(is_global, slug));" \
  "CREATE INDEX IF NOT EXISTS idx_" t "_instance ON " t    \
  "(instance_id);"                                         \
  "CREATE INDEX IF NOT EXISTS idx_" t "_global ON " t      \
  "(is_global);"                                           \
  "CREATE INDEX IF NOT EXISTS idx_" t "_slug ON " t "(slug);"

#define DISMISSED_TABLE(t, index)                                                                          \
  "CREATE TABLE IF NOT EXISTS " t                                                                          \
  " (id TEXT PRIMARY KEY, instance_id TEXT NOT NULL, signature TEXT NOT NULL, "                            \
  "title TEXT NOT NULL, reason TEXT, created_at TEXT NOT NULL DEFAULT (datetime('now')), "                 \
  "FOREIGN KEY (instance_id) REFERENCES instances(id) ON DELETE CASCADE, UNIQUE(instance_id, signature));" \
  "CREATE INDEX IF NOT EXISTS " index " ON " t "(instance_id);"

#define CONNECT_NOTE_PREFIX "'Auto-created from Corvane Connect sync with peer '"

// The 34 columns of instances as they stood before step 32.
#define INSTANCE_COLUMNS_V31                                                                               \
  "id, name, version, loader, loader_version, instance_type, java_version, java_path, memory_min, "        \
  "memory_max, "                                                                                           \
  "java_args, game_args, dir, port, rcon_enabled, rcon_port, rcon_password, username, status, pid, "       \
  "auto_restart, last_played, total_playtime, notes, created_at, updated_at, installation_step, "          \
  "installation_error, backup_enabled, mods_folder_mtime, enrichment_hash, verification_hash, game_type, " \
  "isolated_settings"

const Migration kMigrations[] = {
    {1, "Add installation persistence columns",
     "ALTER TABLE instances ADD COLUMN installation_step TEXT;"
     "ALTER TABLE instances ADD COLUMN installation_error TEXT;",
     Guarded},
    {2, "Create crash_history table",
     "CREATE TABLE IF NOT EXISTS crash_history (id TEXT PRIMARY KEY, instance_id TEXT NOT NULL, crash_time "
     "TEXT "
     "NOT NULL, log_type TEXT NOT NULL, problems_json TEXT NOT NULL, suspected_mods TEXT, minecraft_version "
     "TEXT, "
     "loader_type TEXT, loader_version TEXT, was_fixed INTEGER DEFAULT 0, fix_method TEXT, notes TEXT, "
     "created_at TEXT NOT NULL DEFAULT (datetime('now')), "
     "FOREIGN KEY (instance_id) REFERENCES instances(id) ON DELETE CASCADE);"
     "CREATE INDEX IF NOT EXISTS idx_crash_history_instance ON crash_history(instance_id);"
     "CREATE INDEX IF NOT EXISTS idx_crash_history_time ON crash_history(crash_time);"},
    {3, "Create solution feedback and ratings tables",
     "CREATE TABLE IF NOT EXISTS solution_feedback (id TEXT PRIMARY KEY, problem_signature TEXT NOT NULL, "
     "solution_id TEXT NOT NULL, helped INTEGER NOT NULL, applied_at TEXT NOT NULL DEFAULT "
     "(datetime('now')), "
     "notes TEXT, instance_id TEXT, UNIQUE(problem_signature, solution_id), "
     "FOREIGN KEY (instance_id) REFERENCES instances(id) ON DELETE CASCADE);"
     "CREATE TABLE IF NOT EXISTS solution_ratings (solution_id TEXT PRIMARY KEY, times_applied INTEGER NOT "
     "NULL "
     "DEFAULT 0, times_helped INTEGER NOT NULL DEFAULT 0, success_rate REAL NOT NULL DEFAULT 0.0, "
     "last_used TEXT NOT NULL DEFAULT (datetime('now')));"
     "CREATE INDEX IF NOT EXISTS idx_solution_feedback_signature ON solution_feedback(problem_signature);"
     "CREATE INDEX IF NOT EXISTS idx_solution_feedback_instance ON solution_feedback(instance_id);"
     "CREATE INDEX IF NOT EXISTS idx_solution_ratings_success ON solution_ratings(success_rate DESC);"},
    {4, "Add backup_enabled column to instances", "ALTER TABLE instances ADD COLUMN backup_enabled INTEGER;"},
    {5, "Create resourcepacks and shaderpacks tables",
     PACK_FIRST_SHAPE("resourcepacks", "resolution") PACK_FIRST_SHAPE("shaderpacks", "features")},
    {6, "Create mod_collections tables",
     "CREATE TABLE IF NOT EXISTS mod_collections (id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT, "
     "color TEXT DEFAULT '#3b82f6', icon TEXT DEFAULT '\U0001F4E6', is_builtin INTEGER DEFAULT 0, "
     "created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT "
     "(datetime('now')));"
     "CREATE TABLE IF NOT EXISTS collection_mods (collection_id TEXT NOT NULL, mod_slug TEXT NOT NULL, "
     "mod_name TEXT NOT NULL, mod_source TEXT NOT NULL DEFAULT 'modrinth', loader_type TEXT, "
     "added_at TEXT NOT NULL DEFAULT (datetime('now')), PRIMARY KEY (collection_id, mod_slug), "
     "FOREIGN KEY (collection_id) REFERENCES mod_collections(id) ON DELETE CASCADE);"
     "CREATE INDEX IF NOT EXISTS idx_collection_mods_collection ON collection_mods(collection_id);"
     "CREATE INDEX IF NOT EXISTS idx_collection_mods_slug ON collection_mods(mod_slug);"
     "CREATE INDEX IF NOT EXISTS idx_mod_collections_builtin ON mod_collections(is_builtin);"
     "INSERT INTO mod_collections (id, name, description, color, icon, is_builtin) VALUES "
     "('optimization', 'Optimization', 'Performance and optimization mods', '#22c55e', 'optimization', 1),"
     "('tech', 'Tech Mods', 'Technology and automation mods', '#f59e0b', 'tech', 1),"
     "('magic', 'Magic Mods', 'Magic and supernatural mods', '#a855f7', 'magic', 1),"
     "('adventure', 'Adventure', 'Exploration and adventure mods', '#ef4444', 'adventure', 1),"
     "('building', 'Building', 'Decoration and building mods', '#06b6d4', 'building', 1),"
     "('qol', 'Quality of Life', 'Convenience and UI improvements', '#84cc16', 'qol', 1);"
     "INSERT INTO collection_mods (collection_id, mod_slug, mod_name, mod_source) VALUES "
     "('optimization', 'sodium', 'Sodium', 'modrinth'),"
     "('optimization', 'lithium', 'Lithium', 'modrinth'),"
     "('optimization', 'phosphor', 'Phosphor', 'modrinth'),"
     "('optimization', 'ferritecore', 'FerriteCore', 'modrinth'),"
     "('optimization', 'starlight', 'Starlight', 'modrinth'),"
     "('optimization', 'entityculling', 'Entity Culling', 'modrinth'),"
     "('optimization', 'modernfix', 'ModernFix', 'modrinth'),"
     "('optimization', 'immediately-fast', 'ImmediatelyFast', 'modrinth'),"
     "('qol', 'jei', 'Just Enough Items', 'modrinth'),"
     "('qol', 'jade', 'Jade', 'modrinth'),"
     "('qol', 'journeymap', 'JourneyMap', 'modrinth'),"
     "('qol', 'appleskin', 'AppleSkin', 'modrinth'),"
     "('qol', 'mouse-tweaks', 'Mouse Tweaks', 'modrinth'),"
     "('qol', 'inventory-profiles-next', 'Inventory Profiles Next', 'modrinth'),"
     "('qol', 'controlling', 'Controlling', 'modrinth');"},
    {7, "Fix collection icons from emoji to filenames",
     "UPDATE mod_collections SET icon = 'optimization' WHERE id = 'optimization' AND icon = '\u26A1';"
     "UPDATE mod_collections SET icon = 'tech' WHERE id = 'tech' AND icon = '\u2699\uFE0F';"
     "UPDATE mod_collections SET icon = 'magic' WHERE id = 'magic' AND icon = '\u2728';"
     "UPDATE mod_collections SET icon = 'adventure' WHERE id = 'adventure' AND icon = '\U0001F5FA\uFE0F';"
     "UPDATE mod_collections SET icon = 'building' WHERE id = 'building' AND icon = '\U0001F3D7\uFE0F';"
     "UPDATE mod_collections SET icon = 'qol' WHERE id = 'qol' AND icon = '\U0001F48E';"
     "UPDATE mod_collections SET icon = 'default' WHERE icon = '\U0001F4E6';"},
    {8, "Add dependency_name to mod_dependencies for proper display",
     "ALTER TABLE mod_dependencies ADD COLUMN dependency_name TEXT;", Guarded},
    {9, "Add mods_folder_mtime for smart sync caching",
     "ALTER TABLE instances ADD COLUMN mods_folder_mtime INTEGER;", Guarded},
    {10, "Add enrichment_hash for persistent dependency caching",
     "ALTER TABLE instances ADD COLUMN enrichment_hash TEXT;", Guarded},
    {11, "Add verification_hash for mod verification caching",
     "ALTER TABLE instances ADD COLUMN verification_hash TEXT;", Guarded},
    {12, "Add mod_id column for dependency matching", "ALTER TABLE mods ADD COLUMN mod_id TEXT;", Guarded},
    {13, "Add verified_file_hash for incremental mod verification",
     "ALTER TABLE mods ADD COLUMN verified_file_hash TEXT;", Guarded},
    {14, "Add enriched_file_hash for incremental dependency enrichment",
     "ALTER TABLE mods ADD COLUMN enriched_file_hash TEXT;", Guarded},
    {15, "Reset mod caches to fix corrupted data from aggressive matching",
     R"sql(UPDATE mods SET verified_file_hash = NULL;
UPDATE mods SET enriched_file_hash = NULL;
UPDATE mods SET name = slug, source = 'local', source_id = NULL, icon_url = NULL
 WHERE name GLOB '[0-9]*' OR name GLOB '\[*' OR name GLOB 'v[0-9]*' OR name GLOB 'forge-*'
    OR name LIKE '%+%' OR (length(name) < 10 AND name GLOB '*[0-9].[0-9]*');
UPDATE mods SET source = 'local', source_id = NULL, icon_url = NULL, verified_file_hash = NULL,
    enriched_file_hash = NULL
 WHERE name LIKE '%:%' AND name NOT LIKE '%Minecraft%';
UPDATE mods SET source = 'local', source_id = NULL
 WHERE source = 'modrinth' AND source_id IS NOT NULL
   AND (source_id LIKE '%-%' OR source_id LIKE '%\_%' ESCAPE '\');
UPDATE instances SET mods_folder_mtime = NULL, enrichment_hash = NULL, verification_hash = NULL;)sql"},
    {16, "Add mod update tracking columns",
     "ALTER TABLE mods ADD COLUMN latest_version TEXT;"
     "ALTER TABLE mods ADD COLUMN latest_version_id TEXT;"
     "ALTER TABLE mods ADD COLUMN update_available INTEGER DEFAULT 0;"
     "ALTER TABLE mods ADD COLUMN update_checked_at TEXT;"
     "CREATE INDEX IF NOT EXISTS idx_mods_update_available ON mods(instance_id, update_available);",
     Guarded},
    {17, "Add performance indexes for mods and dependencies",
     "CREATE INDEX IF NOT EXISTS idx_mods_verified_hash ON mods(verified_file_hash);"
     "CREATE INDEX IF NOT EXISTS idx_mods_enriched_hash ON mods(enriched_file_hash);"
     "CREATE INDEX IF NOT EXISTS idx_mod_deps_slug ON mod_dependencies(dependency_slug);"
     "CREATE INDEX IF NOT EXISTS idx_mod_deps_mod_id ON mod_dependencies(mod_id);"
     "CREATE INDEX IF NOT EXISTS idx_mods_source ON mods(instance_id, source);"
     "CREATE INDEX IF NOT EXISTS idx_mods_file_hash ON mods(file_hash);"},
    {18, "Add latest_changelog column for update changelog aggregation",
     "ALTER TABLE mods ADD COLUMN latest_changelog TEXT;", Guarded},
    {19, "Add game_type column for multi-game support (Minecraft/Hytale)",
     "ALTER TABLE instances ADD COLUMN game_type TEXT NOT NULL DEFAULT 'minecraft';"
     "CREATE INDEX IF NOT EXISTS idx_instances_game_type ON instances(game_type);"},
    {20, "Add client_side and server_side columns to mods table",
     "ALTER TABLE mods ADD COLUMN client_side TEXT DEFAULT 'unknown';"
     "ALTER TABLE mods ADD COLUMN server_side TEXT DEFAULT 'unknown';"},
    {21, "Add isolated_settings column for per-instance game settings isolation",
     "ALTER TABLE instances ADD COLUMN isolated_settings INTEGER DEFAULT 0;", Guarded},
    {22, "Create background_configs table for per-background settings",
     "CREATE TABLE IF NOT EXISTS background_configs (bg_type TEXT PRIMARY KEY, config TEXT NOT NULL DEFAULT "
     "'{}');"},
    {23, "Create wishlist table for saving mods/modpacks/resources",
     "CREATE TABLE IF NOT EXISTS wishlist (id INTEGER PRIMARY KEY AUTOINCREMENT, item_type TEXT NOT NULL, "
     "slug TEXT NOT NULL, name TEXT NOT NULL, source TEXT NOT NULL, source_id TEXT, icon_url TEXT, author "
     "TEXT, "
     "description TEXT, categories TEXT, downloads INTEGER DEFAULT 0, "
     "added_at TEXT NOT NULL DEFAULT (datetime('now')), UNIQUE(item_type, slug, source));"
     "CREATE INDEX IF NOT EXISTS idx_wishlist_type ON wishlist(item_type);"
     "CREATE INDEX IF NOT EXISTS idx_wishlist_added ON wishlist(added_at DESC);"},
    {24, "Add version_id column to mods table (platform-native id of the installed file)",
     "ALTER TABLE mods ADD COLUMN version_id TEXT;", Guarded},
    {25, "Add dependency_source/dependency_source_id columns to mod_dependencies",
     "ALTER TABLE mod_dependencies ADD COLUMN dependency_source TEXT;"
     "ALTER TABLE mod_dependencies ADD COLUMN dependency_source_id TEXT;",
     Guarded},
    {26,
     "Add update-tracking columns to resourcepacks/shaderpacks (backend parity with mods update checking)",
     PACK_ADD_UPDATE_COLUMNS("resourcepacks") PACK_ADD_UPDATE_COLUMNS("shaderpacks"), Guarded},
    {27,
     "Fix UNIQUE(is_global, slug) also enforcing global uniqueness on per-instance resourcepacks/shaderpacks",
     PACK_REBUILD("resourcepacks", "resolution") PACK_REBUILD("shaderpacks", "features")},
    {28, "Add dependency_version_id to mod_dependencies for exact version-pin compatibility checks",
     "ALTER TABLE mod_dependencies ADD COLUMN dependency_version_id TEXT;", Guarded},
    {29, "Create instance_groups and instance_group_members tables",
     "CREATE TABLE IF NOT EXISTS instance_groups (id TEXT PRIMARY KEY, name TEXT NOT NULL, sort_order "
     "INTEGER "
     "NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT (datetime('now')), "
     "updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
     "CREATE TABLE IF NOT EXISTS instance_group_members (group_id TEXT NOT NULL, instance_id TEXT NOT NULL, "
     "added_at TEXT NOT NULL DEFAULT (datetime('now')), PRIMARY KEY (group_id, instance_id), "
     "FOREIGN KEY (group_id) REFERENCES instance_groups(id) ON DELETE CASCADE, "
     "FOREIGN KEY (instance_id) REFERENCES instances(id) ON DELETE CASCADE);"
     "CREATE INDEX IF NOT EXISTS idx_instance_group_members_group ON instance_group_members(group_id);"
     "CREATE INDEX IF NOT EXISTS idx_instance_group_members_instance ON "
     "instance_group_members(instance_id);"},
    {30, "Create log_analyzer_dismissed_problems table for persistent 'not a problem' markings",
     DISMISSED_TABLE("log_analyzer_dismissed_problems", "idx_log_analyzer_dismissed_instance")},
    {31,
     "Create dependency_dismissed_conflicts table for persistent 'not a problem' markings in "
     "DependenciesPanel",
     DISMISSED_TABLE("dependency_dismissed_conflicts", "idx_dependency_dismissed_instance")},
    {32, "Make instances.memory_min/memory_max nullable (drop NOT NULL via table rebuild)",
     "CREATE TABLE instances_v32 (id TEXT PRIMARY KEY, name TEXT NOT NULL, version TEXT NOT NULL, loader "
     "TEXT NOT "
     "NULL, loader_version TEXT, instance_type TEXT NOT NULL, java_version TEXT, java_path TEXT, memory_min "
     "INTEGER, memory_max INTEGER, java_args TEXT, game_args TEXT, dir TEXT NOT NULL UNIQUE, port INTEGER, "
     "rcon_enabled INTEGER DEFAULT 0, rcon_port INTEGER, rcon_password TEXT, username TEXT, status TEXT NOT "
     "NULL "
     "DEFAULT 'stopped', pid INTEGER, auto_restart INTEGER DEFAULT 0, last_played TEXT, total_playtime "
     "INTEGER "
     "DEFAULT 0, notes TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, installation_step TEXT, "
     "installation_error TEXT, backup_enabled INTEGER, mods_folder_mtime INTEGER, enrichment_hash TEXT, "
     "verification_hash TEXT, game_type TEXT NOT NULL DEFAULT 'minecraft', isolated_settings INTEGER DEFAULT "
     "0);"
     "INSERT INTO instances_v32 (" INSTANCE_COLUMNS_V31 ") SELECT " INSTANCE_COLUMNS_V31 " FROM instances;"
     "DROP TABLE instances;"
     "ALTER TABLE instances_v32 RENAME TO instances;"
     "CREATE INDEX IF NOT EXISTS idx_instances_game_type ON instances(game_type);",
     Plain, true},
    {33, "Create user_sync_rules table for persistent named sync rules",
     "CREATE TABLE IF NOT EXISTS user_sync_rules (id TEXT PRIMARY KEY, file_pattern TEXT NOT NULL, "
     "action_json "
     "TEXT NOT NULL, description TEXT, created_at TEXT NOT NULL DEFAULT (datetime('now')));"},
    {34, "Create log_analyzer_disabled_fix_types table for per-type autofix opt-out",
     "CREATE TABLE IF NOT EXISTS log_analyzer_disabled_fix_types (fix_type TEXT PRIMARY KEY, "
     "disabled_at TEXT NOT NULL DEFAULT (datetime('now')));"},
    {35, "Create instance_modpack_provenance \u2014 origin of a modpack-installed instance",
     "CREATE TABLE IF NOT EXISTS instance_modpack_provenance (instance_id TEXT PRIMARY KEY, source TEXT NOT "
     "NULL, "
     "project_id TEXT NOT NULL, version_id TEXT NOT NULL, version_number TEXT, version_name TEXT, "
     "modpack_name "
     "TEXT, installed_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at TEXT NOT NULL DEFAULT "
     "(datetime('now')), FOREIGN KEY (instance_id) REFERENCES instances(id) ON DELETE CASCADE);"
     "CREATE INDEX IF NOT EXISTS idx_modpack_provenance_project ON instance_modpack_provenance(source, "
     "project_id);"},
    {36, "Create datapacks \u2014 третий тип ресурса, привязанный к МИРУ, а не к экземпляру",
     "CREATE TABLE IF NOT EXISTS datapacks (id INTEGER PRIMARY KEY AUTOINCREMENT, instance_id TEXT NOT NULL, "
     "is_global INTEGER NOT NULL DEFAULT 0 CHECK (is_global = 0), world TEXT NOT NULL, slug TEXT NOT NULL, "
     "name TEXT NOT NULL, version TEXT NOT NULL, minecraft_version TEXT, source TEXT NOT NULL, source_id "
     "TEXT, "
     "project_url TEXT, download_url TEXT, file_name TEXT NOT NULL, file_hash TEXT, file_size INTEGER, "
     "enabled "
     "INTEGER DEFAULT 1, auto_update INTEGER DEFAULT 0, description TEXT, author TEXT, icon_url TEXT, "
     "installed_at "
     "TEXT NOT NULL, updated_at TEXT NOT NULL" PACK_UPDATE_COLUMNS PACK_FK
     ", UNIQUE(instance_id, world, slug));"
     "CREATE INDEX IF NOT EXISTS idx_datapacks_scope ON datapacks(instance_id, world);"
     "CREATE INDEX IF NOT EXISTS idx_datapacks_slug ON datapacks(slug);"
     "CREATE INDEX IF NOT EXISTS idx_datapacks_update_available ON datapacks(instance_id, "
     "update_available);"},
    {37, "Create accounts \u2014 реестр игровых аккаунтов вместо одного глобального auth_type",
     "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, account_type TEXT NOT NULL, username TEXT "
     "NOT "
     "NULL, uuid TEXT NOT NULL, is_active INTEGER NOT NULL DEFAULT 0, added_at TEXT NOT NULL DEFAULT "
     "(datetime('now')), last_used_at TEXT, UNIQUE(account_type, uuid));"
     "CREATE UNIQUE INDEX IF NOT EXISTS idx_accounts_single_active ON accounts(is_active) WHERE is_active = "
     "1;"},
    {38, "Add instances.launch_hooks \u2014 pre-launch/wrapper/post-exit/env экземпляра",
     "ALTER TABLE instances ADD COLUMN launch_hooks TEXT;"},
    {39, "Create security_scan_results \u2014 снапшот последней проверки безопасности",
     "CREATE TABLE IF NOT EXISTS security_scan_results (instance_id TEXT NOT NULL, file_name TEXT NOT NULL, "
     "content_blake3 TEXT, provenance TEXT NOT NULL, recorded_source TEXT NOT NULL, source_mismatch INTEGER "
     "NOT "
     "NULL DEFAULT 0, capabilities_json TEXT NOT NULL DEFAULT '[]', urls_json TEXT NOT NULL DEFAULT '[]', "
     "classes_scanned INTEGER NOT NULL DEFAULT 0, classes_failed INTEGER NOT NULL DEFAULT 0, scan_error "
     "TEXT, "
     "attention TEXT NOT NULL DEFAULT 'normal', scanned_at TEXT NOT NULL, PRIMARY KEY (instance_id, "
     "file_name), "
     "FOREIGN KEY (instance_id) REFERENCES instances(id) ON DELETE CASCADE);"
     "CREATE INDEX IF NOT EXISTS idx_security_scan_blake3 ON security_scan_results(content_blake3);"
     "CREATE INDEX IF NOT EXISTS idx_security_scan_attention ON security_scan_results(instance_id, "
     "attention);"},
    {40, "Create log_analysis_cache \u2014 разбор логов не пересчитывается без изменений",
     "CREATE TABLE IF NOT EXISTS log_analysis_cache (instance_id TEXT PRIMARY KEY, fingerprint TEXT NOT "
     "NULL, "
     "analyzer_version INTEGER NOT NULL, result_json TEXT NOT NULL, created_at TEXT NOT NULL, "
     "FOREIGN KEY (instance_id) REFERENCES instances(id) ON DELETE CASCADE);"},
    {41, "mod_dependencies.dependency_version_number \u2014 направленное сравнение pin'а",
     "ALTER TABLE mod_dependencies ADD COLUMN dependency_version_number TEXT;"},
    {42, "instances.share_mode \u2014 сборка существует для сети только если её опубликовали",
     "ALTER TABLE instances ADD COLUMN share_mode TEXT NOT NULL DEFAULT 'none';"},
    {43, "Перечитать зависимости, записанные старым разбором манифеста и по id Modrinth",
     "UPDATE mods SET enriched_file_hash = NULL WHERE source IN ('local', 'modpack') OR id IN (SELECT "
     "DISTINCT "
     "mod_id FROM mod_dependencies WHERE dependency_source IS NULL OR (dependency_source = 'modrinth' AND "
     "dependency_slug = dependency_source_id));"},
    {44, "Перечитать метаданные модов Forge/NeoForge из JAR",
     "UPDATE mods SET enriched_file_hash = NULL WHERE mod_id IS NULL;"},
    {45, "Сборки модов: описание, иконка, цвет, целевая игра, где применялась",
     "CREATE TABLE IF NOT EXISTS mod_sets (id TEXT PRIMARY KEY, name TEXT NOT NULL, items TEXT NOT NULL, "
     "created_at TEXT NOT NULL);"
     "ALTER TABLE mod_sets ADD COLUMN description TEXT;"
     "ALTER TABLE mod_sets ADD COLUMN icon TEXT;"
     "ALTER TABLE mod_sets ADD COLUMN color TEXT;"
     "ALTER TABLE mod_sets ADD COLUMN updated_at TEXT;"
     "ALTER TABLE mod_sets ADD COLUMN target_loader TEXT;"
     "ALTER TABLE mod_sets ADD COLUMN target_mc TEXT;"
     "CREATE TABLE IF NOT EXISTS mod_set_applications (collection_id TEXT NOT NULL, instance_id TEXT NOT "
     "NULL, "
     "applied_at TEXT NOT NULL, mods_count INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (collection_id, "
     "instance_id), "
     "FOREIGN KEY (collection_id) REFERENCES mod_sets(id) ON DELETE CASCADE, "
     "FOREIGN KEY (instance_id) REFERENCES instances(id) ON DELETE CASCADE);",
     Guarded},
    {46, "instances.share_mode = 'default' \u2014 сборка без своей публикации следует общей настройке",
     "UPDATE instances SET share_mode = 'default' WHERE share_mode = 'none';"},
    {47, "inbox_items \u2014 входящие: что ждёт ответа и что случилось, пока человека не было",
     "CREATE TABLE IF NOT EXISTS inbox_items (id TEXT PRIMARY KEY, kind TEXT NOT NULL, item_key TEXT NOT "
     "NULL "
     "UNIQUE, peer_id TEXT, peer_nickname TEXT, subject TEXT, title TEXT, body TEXT, tone TEXT, data TEXT "
     "NOT NULL "
     "DEFAULT '{}', actionable INTEGER NOT NULL DEFAULT 0, read INTEGER NOT NULL DEFAULT 0, resolution TEXT, "
     "created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
     "CREATE INDEX IF NOT EXISTS idx_inbox_items_updated ON inbox_items(updated_at DESC);"},
    {48, "play_sessions \u2014 история игровых сессий клиентских сборок",
     "CREATE TABLE IF NOT EXISTS play_sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, instance_id TEXT NOT "
     "NULL, "
     "instance_name TEXT NOT NULL, started_at TEXT NOT NULL, ended_at TEXT, last_seen_at TEXT NOT NULL, "
     "duration_secs INTEGER NOT NULL DEFAULT 0, source TEXT NOT NULL DEFAULT 'launch', outcome TEXT);"
     "CREATE INDEX IF NOT EXISTS idx_play_sessions_instance ON play_sessions(instance_id);"
     "CREATE INDEX IF NOT EXISTS idx_play_sessions_ended ON play_sessions(ended_at);"},
    {49, "play_sessions.import_key \u2014 одно наигранное из другого лаунчера не считается дважды",
     "ALTER TABLE play_sessions ADD COLUMN import_key TEXT;"
     "CREATE INDEX IF NOT EXISTS idx_play_sessions_import_key ON play_sessions(import_key);",
     Guarded},
    {50, "установка старше 0.0.18: язык как был и не «новая установка» в статистике",
     "INSERT OR IGNORE INTO settings (key, value, updated_at) VALUES ('language', 'ru', datetime('now'));"
     "INSERT OR IGNORE INTO settings (key, value, updated_at) "
     "VALUES ('install_predates_statistics', 'true', datetime('now'));",
     Conditional},
    {51, "instances.connect_origin \u2014 у кого сборка взята через Connect",
     "ALTER TABLE instances ADD COLUMN connect_origin TEXT;"
     "UPDATE instances SET connect_origin = substr(notes, length(" CONNECT_NOTE_PREFIX ") + 1) "
     "WHERE connect_origin IS NULL AND notes LIKE " CONNECT_NOTE_PREFIX " || '%';",
     Guarded},
    {52, "modpack_project_mods: тип содержимого и хеш файла",
     "ALTER TABLE modpack_project_mods ADD COLUMN content_type TEXT NOT NULL DEFAULT 'mod';"
     "ALTER TABLE modpack_project_mods ADD COLUMN file_hash TEXT;",
     Guarded},
    {53, "mods.version_pinned \u2014 закреплённая версия мода",
     "ALTER TABLE mods ADD COLUMN version_pinned INTEGER NOT NULL DEFAULT 0;", Guarded},
    {54, "modpack_project_mods.enabled \u2014 выключенный мод в проекте",
     "ALTER TABLE modpack_project_mods ADD COLUMN enabled INTEGER NOT NULL DEFAULT 1;", Guarded},
    {55, "mods: перепроверить локальные моды после сбоев площадок (B22)",
     "UPDATE mods SET verified_file_hash = NULL WHERE source = 'local';"},
    {56, "java_installations: UNIQUE(path) instead of UNIQUE(version) (B32)",
     "CREATE TABLE java_installations_v56 (id INTEGER PRIMARY KEY AUTOINCREMENT, version TEXT NOT NULL, "
     "path TEXT NOT NULL UNIQUE, vendor TEXT, architecture TEXT, is_auto_installed INTEGER DEFAULT 0, "
     "installed_at TEXT NOT NULL);"
     "INSERT OR IGNORE INTO java_installations_v56 (id, version, path, vendor, architecture, "
     "is_auto_installed, "
     "installed_at) SELECT id, version, path, vendor, architecture, is_auto_installed, installed_at "
     "FROM java_installations;"
     "DROP TABLE java_installations;"
     "ALTER TABLE java_installations_v56 RENAME TO java_installations;"},
};

}  // namespace

std::span<const Migration> migrations() { return kMigrations; }

}  // namespace corvane::db
