// SPDX-License-Identifier: MIT
// The player accounts the game runs as: the list, the active one, offline
// players, and the Microsoft and Ely.by sign-ins. Without an active account
// the game runs as the offline player "Player".
import { create } from "zustand";
import type { Account } from "../../generated/backend";
import { invoke } from "../../lib/bridge";

export type SignIn = "microsoft" | "elyby";

interface AccountsState {
  accounts: Account[];
  loaded: boolean;
  // The last failed list or change, as the back end sent it.
  error: unknown;
  // The sign-in whose command is running: Microsoft's waits for the browser.
  signingIn: SignIn | null;
  signInError: { kind: SignIn; error: unknown } | null;
  // Ely.by asked for the two-factor code of the account being signed in.
  elyNeedsCode: boolean;
  load: () => Promise<void>;
  addOffline: (name: string) => Promise<boolean>;
  activate: (id: string) => Promise<void>;
  remove: (id: string) => Promise<void>;
  signInMicrosoft: () => Promise<boolean>;
  signInElyBy: (username: string, password: string, code: string | null) => Promise<boolean>;
}

export const activeAccount = (accounts: Account[]) => accounts.find((a) => a.is_active) ?? null;

export const useAccounts = create<AccountsState>((set, get) => {
  // A change, then the list read again: the back end decides which is active.
  const change = async (run: () => Promise<unknown>): Promise<boolean> => {
    set({ error: null });
    try {
      await run();
      return true;
    } catch (e) {
      console.error("[accounts] A change failed:", e);
      set({ error: e });
      return false;
    } finally {
      await get().load();
    }
  };

  const signIn = async (kind: SignIn, run: () => Promise<boolean>): Promise<boolean> => {
    if (get().signingIn !== null) return false;
    set({ signingIn: kind, signInError: null });
    try {
      return await run();
    } catch (e) {
      console.error(`[accounts] ${kind} sign-in failed:`, e);
      set({ signInError: { kind, error: e } });
      return false;
    } finally {
      set({ signingIn: null });
      await get().load();
    }
  };

  return {
    accounts: [],
    loaded: false,
    error: null,
    signingIn: null,
    signInError: null,
    elyNeedsCode: false,
    load: async () => {
      try {
        set({ accounts: await invoke("list_accounts"), loaded: true });
      } catch (e) {
        console.error("[accounts] Failed to list accounts:", e);
        set({ error: e, loaded: true });
      }
    },
    addOffline: (name) => change(() => invoke("add_offline_account", { username: name.trim() })),
    activate: async (id) => void (await change(() => invoke("set_active_account", { accountId: id }))),
    remove: async (id) => void (await change(() => invoke("remove_account", { accountId: id }))),
    signInMicrosoft: () =>
      signIn("microsoft", async () => {
        await invoke("microsoft_login_start");
        return true;
      }),
    signInElyBy: (username, password, code) =>
      signIn("elyby", async () => {
        const result = await invoke("elyby_login", { username, password, totpCode: code });
        const needsCode = result.status === "needs_two_factor";
        set({ elyNeedsCode: needsCode });
        return !needsCode;
      }),
  };
});
