// SPDX-License-Identifier: MIT
// The environment of a test run of corvane: its own home and XDG folders, so
// it never touches the user's data and never meets another running copy. Every
// external service address is pointed at a closed port on 127.0.0.1 before the
// start, so a run never reaches out of this machine.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const endpointsHeader = join(here, "../../corvane-base/include/corvane/base/endpoints.hpp");

// The setting keys of every external service, as the program declares them.
function endpointKeys() {
  const text = readFileSync(endpointsHeader, "utf8");
  return [...new Set(text.match(/"endpoint_[a-z0-9_]+"/g).map((k) => k.slice(1, -1)))];
}

function seedLocalEndpoints(dataHome) {
  const folder = join(dataHome, "ru.velmoradev.corvane");
  mkdirSync(folder, { recursive: true });
  const rows = endpointKeys()
    .map((key) => `('${key}', 'http://127.0.0.1:9', '2026-01-01T00:00:00+00:00')`)
    .join(", ");
  execFileSync("sqlite3", [
    join(folder, "launcher.db"),
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL, updated_at TEXT NOT NULL);" +
      `INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES ${rows};`,
  ]);
}

export function privateHomeEnv(home, display = "") {
  const dataHome = join(home, ".local/share");
  seedLocalEndpoints(dataHome);
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    DISPLAY: display,
    WAYLAND_DISPLAY: "",
  };
}
