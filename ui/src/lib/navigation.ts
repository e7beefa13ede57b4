// SPDX-License-Identifier: MIT
// Screens have no addresses: each has an open flag, and opening one closes the others.
import { create } from "zustand";
import { readSettingsTab, storageKeys } from "./storage";

export const screens = ["home", "browse", "builder", "collections", "connect", "docs", "settings", "crash", "detail"] as const;
export type Screen = (typeof screens)[number];

// The sidebar highlights the first open screen in this order.
const highlightOrder: Screen[] = ["settings", "connect", "builder", "crash", "browse", "collections", "docs", "detail", "home"];

type OpenFlags = Record<Screen, boolean>;

const only = (screen: Screen): OpenFlags =>
  Object.fromEntries(screens.map((s) => [s, s === screen])) as OpenFlags;

export type InstanceTab = "overview" | "mods" | "settings";

interface NavigationState {
  open: OpenFlags;
  show: (screen: Screen) => void;
  // The instance creation form is an overlay above whatever screen is open.
  creating: boolean;
  setCreating: (creating: boolean) => void;
  selectedInstance: string | null;
  instanceTab: InstanceTab;
  selectInstance: (id: string | null) => void;
  // Shows an instance's details pane on one of its tabs.
  openInstance: (id: string, tab: InstanceTab) => void;
  setInstanceTab: (tab: InstanceTab) => void;
  settingsTab: string;
  setSettingsTab: (tab: string) => void;
  // The settings screen on one of its tabs, from anywhere on the page.
  openSettings: (tab: string) => void;
}

const keepSettingsTab = (tab: string) => {
  try {
    sessionStorage.setItem(storageKeys.settingsTab, tab);
  } catch {
    // A page without session storage (unit tests) only forgets it sooner.
  }
};

export const useNavigation = create<NavigationState>((set) => ({
  open: only("home"),
  show: (screen) => set({ open: only(screen) }),
  creating: false,
  setCreating: (creating) => set({ creating }),
  selectedInstance: null,
  instanceTab: "overview",
  selectInstance: (id) => set({ selectedInstance: id }),
  openInstance: (id, tab) => set({ open: only("home"), selectedInstance: id, instanceTab: tab }),
  setInstanceTab: (tab) => set({ instanceTab: tab }),
  settingsTab: typeof sessionStorage === "undefined" ? "general" : readSettingsTab(sessionStorage),
  setSettingsTab: (tab) => {
    keepSettingsTab(tab);
    set({ settingsTab: tab });
  },
  openSettings: (tab) => {
    keepSettingsTab(tab);
    set({ open: only("settings"), settingsTab: tab });
  },
}));

export function highlighted(open: OpenFlags): Screen {
  return highlightOrder.find((s) => open[s]) ?? "home";
}
