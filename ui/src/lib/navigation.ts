// SPDX-License-Identifier: MIT
// Screens have no addresses: each has an open flag, and opening one closes the others.
import { create } from "zustand";

export const screens = ["home", "browse", "builder", "collections", "connect", "docs", "settings", "crash", "detail"] as const;
export type Screen = (typeof screens)[number];

// The sidebar highlights the first open screen in this order.
const highlightOrder: Screen[] = ["settings", "connect", "builder", "crash", "browse", "collections", "docs", "detail", "home"];

type OpenFlags = Record<Screen, boolean>;

const only = (screen: Screen): OpenFlags =>
  Object.fromEntries(screens.map((s) => [s, s === screen])) as OpenFlags;

interface NavigationState {
  open: OpenFlags;
  show: (screen: Screen) => void;
  // The instance creation form is an overlay above whatever screen is open.
  creating: boolean;
  setCreating: (creating: boolean) => void;
  selectedInstance: string | null;
  selectInstance: (id: string | null) => void;
}

export const useNavigation = create<NavigationState>((set) => ({
  open: only("home"),
  show: (screen) => set({ open: only(screen) }),
  creating: false,
  setCreating: (creating) => set({ creating }),
  selectedInstance: null,
  selectInstance: (id) => set({ selectedInstance: id }),
}));

export function highlighted(open: OpenFlags): Screen {
  return highlightOrder.find((s) => open[s]) ?? "home";
}
