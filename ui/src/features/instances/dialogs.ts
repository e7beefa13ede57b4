// SPDX-License-Identifier: MIT
// The questions asked before an instance is deleted, copied or its install
// cancelled; the card's menu and the details pane open them, the home
// screen shows them.
import { create } from "zustand";

export type InstanceQuestion = "delete" | "duplicate" | "cancelInstall";

interface DialogsState {
  question: { kind: InstanceQuestion; id: string } | null;
  ask: (kind: InstanceQuestion, id: string) => void;
  close: () => void;
}

export const useInstanceDialogs = create<DialogsState>((set) => ({
  question: null,
  ask: (kind, id) => set({ question: { kind, id } }),
  close: () => set({ question: null }),
}));
