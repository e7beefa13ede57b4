// SPDX-License-Identifier: MIT
// The environment of a test run of corvane: its own home and XDG folders, so
// it never touches the user's data and never meets another running copy.
import { join } from "node:path";

export function privateHomeEnv(home, display = "") {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    DISPLAY: display,
    WAYLAND_DISPLAY: "",
  };
}
