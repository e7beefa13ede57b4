// SPDX-License-Identifier: MIT
// The mod loaders' lists for the creation form: which game versions each
// loader supports, and the loader's versions for one game version. A list
// that arrived is kept for the rest of the session; a failed one is asked
// for again the next time the form needs it.
import { create } from "zustand";
import { invoke } from "../../lib/bridge";

export type ListState =
  | { status: "loading" }
  | { status: "ready"; items: string[] }
  | { status: "error"; error: unknown };

type Table = "supported" | "versions";

interface LoaderListsState {
  // By loader.
  supported: Record<string, ListState>;
  // By loaderVersionsKey(loader, game version).
  versions: Record<string, ListState>;
  loadSupported: (loader: string) => Promise<void>;
  loadVersions: (loader: string, gameVersion: string) => Promise<void>;
}

// Loader names hold no ":", so the key is unambiguous.
export const loaderVersionsKey = (loader: string, gameVersion: string) => `${loader}:${gameVersion}`;

export const useLoaderLists = create<LoaderListsState>((set, get) => {
  const put = (table: Table, key: string, state: ListState) => set({ [table]: { ...get()[table], [key]: state } });

  const fetchList = async (table: Table, key: string, load: () => Promise<string[]>) => {
    const current = get()[table][key];
    if (current !== undefined && current.status !== "error") return;
    put(table, key, { status: "loading" });
    try {
      put(table, key, { status: "ready", items: await load() });
    } catch (e) {
      console.error(`Failed to load the ${table} list of ${key}:`, e);
      put(table, key, { status: "error", error: e });
    }
  };

  return {
    supported: {},
    versions: {},
    loadSupported: (loader) =>
      fetchList("supported", loader, () => invoke("get_loader_supported_mc_versions", { loader })),
    loadVersions: (loader, gameVersion) =>
      fetchList("versions", loaderVersionsKey(loader, gameVersion), () =>
        invoke("get_loader_versions", { minecraftVersion: gameVersion, loader }),
      ),
  };
});
