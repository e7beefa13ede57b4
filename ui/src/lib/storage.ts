// SPDX-License-Identifier: MIT
// Presentation preferences kept in the web view's storage. The back end never
// reads them; a stored value outside its set reads as the default.

export const storageKeys = {
  uiPrefs: "corvane_ui_prefs",
  currentGame: "corvane_current_game",
  sidebarMode: "corvane_sidebar_mode",
  sidebarCollapsedOld: "corvane_sidebar_collapsed",
  consoleState: "corvane-console-state",
  quickplayId: "corvane_quickplay_id",
  qpSnapshots: "corvane_qp_snapshots",
  qpBeta: "corvane_qp_beta",
  qpAlpha: "corvane_qp_alpha",
  newsHidden: "corvane_news_hidden",
  newsSeenVersion: "corvane-news-seen-version",
  lastViewedChangelogVersion: "corvane_last_viewed_changelog_version",
  tourPrefix: "corvane-tour-",
  connectOnboarding: "corvane_connect_onboarding",
  friendLooks: "corvane_friend_looks",
  coopSeen: "corvane_coop_seen",
  coopAutosync: "corvane_coop_autosync",
  coopQuietPolls: "corvane_coop_quiet_polls",
  instanceGroupCollapsed: "corvane_instance_group_collapsed",
  colorFormat: "corvane_color_format",
  cursorEffect: "cursorEffect",
  backgroundType: "backgroundType",
  backgroundImageFit: "backgroundImageFit",
  backgroundImageBlur: "backgroundImageBlur",
  backgroundDimming: "backgroundDimming",
  modpackExportPrefix: "modpack-export-",
  settingsTab: "corvane_settings_tab", // session
  bgCache: "corvane_bg_cache", // session
} as const;

type Store = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export type Game = "minecraft" | "hytale";
export function readCurrentGame(store: Store): Game {
  return store.getItem(storageKeys.currentGame) === "hytale" ? "hytale" : "minecraft";
}

export type SidebarMode = "hover" | "pinned";
export function readSidebarMode(store: Store): SidebarMode {
  const value = store.getItem(storageKeys.sidebarMode);
  if (value === "hover" || value === "pinned") return value;
  store.removeItem(storageKeys.sidebarCollapsedOld);
  return "hover";
}

export interface ConsoleState {
  position: "right" | "bottom";
  size: number;
}
export function readConsoleState(store: Store): ConsoleState {
  const fallback: ConsoleState = { position: "right", size: 400 };
  try {
    const parsed = JSON.parse(store.getItem(storageKeys.consoleState) ?? "null") as Partial<ConsoleState> | null;
    if (!parsed || typeof parsed !== "object") return fallback;
    const position = parsed.position === "bottom" ? "bottom" : "right";
    const size = typeof parsed.size === "number" && Number.isFinite(parsed.size) ? parsed.size : fallback.size;
    return { position, size: Math.min(900, Math.max(200, size)) };
  } catch {
    return fallback;
  }
}

export function readSettingsTab(session: Store): string {
  return session.getItem(storageKeys.settingsTab) || "general";
}

// A tour is done at the version stored after "done:"; a bare "done" is version 1.
export function tourCompletedVersion(store: Store, tourId: string): number {
  const value = store.getItem(storageKeys.tourPrefix + tourId);
  if (value === "done") return 1;
  if (value?.startsWith("done:")) {
    const version = Number(value.slice(5));
    return Number.isInteger(version) && version > 0 ? version : 0;
  }
  return 0;
}

export function markTourDone(store: Store, tourId: string, version: number): void {
  store.setItem(storageKeys.tourPrefix + tourId, `done:${version}`);
}

export type Accent = "default" | "midnight" | "ocean" | "forest" | "crimson" | "amber" | "rose" | "sky" | "custom";
const accents: readonly Accent[] = ["default", "midnight", "ocean", "forest", "crimson", "amber", "rose", "sky", "custom"];

export interface UiPrefs {
  _version: 2;
  viewModes: Record<string, string>;
  visibility: Record<string, boolean>;
  layout: { contentMaxWidth: number };
  activeTheme: "dark" | "light";
  activeAccent: Accent;
  activeShape: string;
  customThemes: unknown[];
  customAccents: unknown[];
  sectionOrder: string[];
  activeProfile: string | null;
  profiles: unknown[];
}

export const defaultUiPrefs: UiPrefs = {
  _version: 2,
  viewModes: {},
  visibility: {},
  layout: { contentMaxWidth: 1600 },
  activeTheme: "dark",
  activeAccent: "default",
  activeShape: "default",
  customThemes: [],
  customAccents: [],
  sectionOrder: [],
  activeProfile: null,
  profiles: [],
};

// Records before version 2 kept the light/dark choice in colorMode and the
// accent in activeTheme.
export function readUiPrefs(store: Store): UiPrefs {
  let raw: Record<string, unknown>;
  try {
    const parsed = JSON.parse(store.getItem(storageKeys.uiPrefs) ?? "null");
    if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return structuredClone(defaultUiPrefs);
    raw = parsed as Record<string, unknown>;
  } catch {
    return structuredClone(defaultUiPrefs);
  }
  if (typeof raw._version !== "number" || raw._version < 2) {
    const { colorMode, activeTheme, ...rest } = raw;
    raw = { ...rest, activeTheme: colorMode, activeAccent: activeTheme };
  }
  const prefs: UiPrefs = { ...structuredClone(defaultUiPrefs), ...(raw as Partial<UiPrefs>), _version: 2 };
  if (prefs.activeTheme !== "dark" && prefs.activeTheme !== "light") prefs.activeTheme = "dark";
  if (!accents.includes(prefs.activeAccent)) prefs.activeAccent = "default";
  return prefs;
}
