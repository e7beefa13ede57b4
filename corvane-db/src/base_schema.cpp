// SPDX-License-Identifier: MIT
#include "base_schema.hpp"

namespace corvane::db {

// The starting shape of every table. Each statement is idempotent, so the
// batch runs on every start; later changes are migration steps, never edits here.
const char* const kBaseSchema = R"sql(
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS instances (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    version TEXT NOT NULL,
    loader TEXT NOT NULL,
    loader_version TEXT,
    instance_type TEXT NOT NULL,
    java_version TEXT,
    java_path TEXT,
    memory_min INTEGER NOT NULL DEFAULT 2048,
    memory_max INTEGER NOT NULL DEFAULT 4096,
    java_args TEXT,
    game_args TEXT,
    dir TEXT NOT NULL UNIQUE,
    port INTEGER,
    rcon_enabled INTEGER DEFAULT 0,
    rcon_port INTEGER,
    rcon_password TEXT,
    username TEXT,
    status TEXT NOT NULL DEFAULT 'stopped',
    pid INTEGER,
    auto_restart INTEGER DEFAULT 0,
    last_played TEXT,
    total_playtime INTEGER DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS mods (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    instance_id TEXT NOT NULL,
    slug TEXT NOT NULL,
    mod_id TEXT,
    name TEXT NOT NULL,
    version TEXT NOT NULL,
    minecraft_version TEXT NOT NULL,
    source TEXT NOT NULL,
    source_id TEXT,
    project_url TEXT,
    download_url TEXT,
    file_name TEXT NOT NULL,
    file_hash TEXT,
    file_size INTEGER,
    enabled INTEGER DEFAULT 1,
    auto_update INTEGER DEFAULT 1,
    description TEXT,
    author TEXT,
    icon_url TEXT,
    categories TEXT,
    installed_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY(instance_id) REFERENCES instances(id) ON DELETE CASCADE,
    UNIQUE(instance_id, slug)
);

CREATE TABLE IF NOT EXISTS mod_dependencies (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    mod_id INTEGER NOT NULL,
    dependency_slug TEXT NOT NULL,
    dependency_type TEXT NOT NULL,
    version_requirement TEXT,
    dependency_name TEXT,
    FOREIGN KEY(mod_id) REFERENCES mods(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS mod_update_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    mod_id INTEGER NOT NULL,
    old_version TEXT NOT NULL,
    new_version TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY(mod_id) REFERENCES mods(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS libraries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    instance_id TEXT NOT NULL,
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    url TEXT,
    sha1 TEXT,
    enabled INTEGER DEFAULT 1,
    FOREIGN KEY(instance_id) REFERENCES instances(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS java_installations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    version TEXT NOT NULL,
    path TEXT NOT NULL UNIQUE,
    vendor TEXT,
    architecture TEXT,
    is_auto_installed INTEGER DEFAULT 0,
    installed_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS minecraft_versions (
    id TEXT PRIMARY KEY,
    type TEXT NOT NULL,
    release_time TEXT NOT NULL,
    url TEXT NOT NULL,
    java_version INTEGER NOT NULL,
    cached_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS loader_versions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    loader TEXT NOT NULL,
    minecraft_version TEXT NOT NULL,
    loader_version TEXT NOT NULL,
    stable INTEGER DEFAULT 1,
    url TEXT,
    cached_at TEXT NOT NULL,
    UNIQUE(loader, minecraft_version, loader_version)
);

CREATE INDEX IF NOT EXISTS idx_mods_instance ON mods(instance_id);
CREATE INDEX IF NOT EXISTS idx_mods_slug ON mods(slug);
CREATE INDEX IF NOT EXISTS idx_mods_source ON mods(source, source_id);
CREATE INDEX IF NOT EXISTS idx_mod_deps_mod ON mod_dependencies(mod_id);
CREATE INDEX IF NOT EXISTS idx_libraries_instance ON libraries(instance_id);
CREATE INDEX IF NOT EXISTS idx_loader_versions ON loader_versions(loader, minecraft_version);
CREATE INDEX IF NOT EXISTS idx_settings_key ON settings(key);

CREATE TABLE IF NOT EXISTS modpack_projects (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    version TEXT DEFAULT '1.0.0',
    minecraft_version TEXT NOT NULL,
    loader TEXT NOT NULL,
    loader_version TEXT,
    author TEXT,
    description TEXT,
    icon_path TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS modpack_project_mods (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id TEXT NOT NULL,
    mod_id TEXT NOT NULL,
    slug TEXT NOT NULL,
    name TEXT NOT NULL,
    version TEXT,
    filename TEXT,
    sha256 TEXT,
    size INTEGER,
    source TEXT NOT NULL,
    source_id TEXT,
    source_version_id TEXT,
    download_url TEXT,
    icon_url TEXT,
    required INTEGER DEFAULT 1,
    side TEXT DEFAULT 'both',
    sort_order INTEGER DEFAULT 0,
    created_at TEXT NOT NULL,
    FOREIGN KEY (project_id) REFERENCES modpack_projects(id) ON DELETE CASCADE,
    UNIQUE(project_id, mod_id)
);

CREATE TABLE IF NOT EXISTS modpack_optional_groups (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL,
    name TEXT NOT NULL,
    description TEXT,
    selection_type TEXT DEFAULT 'multiple',
    sort_order INTEGER DEFAULT 0,
    FOREIGN KEY (project_id) REFERENCES modpack_projects(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS modpack_optional_assignments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    group_id TEXT NOT NULL,
    mod_id TEXT NOT NULL,
    default_enabled INTEGER DEFAULT 0,
    note TEXT,
    conflicts_with TEXT,
    FOREIGN KEY (group_id) REFERENCES modpack_optional_groups(id) ON DELETE CASCADE,
    UNIQUE(group_id, mod_id)
);

CREATE TABLE IF NOT EXISTS modpack_overrides (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    project_id TEXT NOT NULL,
    source_path TEXT NOT NULL,
    dest_path TEXT NOT NULL,
    file_hash TEXT,
    file_size INTEGER,
    FOREIGN KEY (project_id) REFERENCES modpack_projects(id) ON DELETE CASCADE,
    UNIQUE(project_id, dest_path)
);

CREATE INDEX IF NOT EXISTS idx_project_mods_project ON modpack_project_mods(project_id);
CREATE INDEX IF NOT EXISTS idx_project_mods_slug ON modpack_project_mods(slug);
CREATE INDEX IF NOT EXISTS idx_optional_groups_project ON modpack_optional_groups(project_id);
CREATE INDEX IF NOT EXISTS idx_optional_assignments_group ON modpack_optional_assignments(group_id);
CREATE INDEX IF NOT EXISTS idx_overrides_project ON modpack_overrides(project_id);
)sql";

}  // namespace corvane::db
