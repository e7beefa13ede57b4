// SPDX-License-Identifier: MIT
// Java runtimes: those found on this machine, those the user registered,
// those Corvane downloaded, and which one is active for each Java version.
// The install and the launch of a game take the active runtime of the Java
// version the game needs, else any registered one of that version.
import { create } from "zustand";
import type { DetectedJava, JavaCompatibility, JavaInstallation } from "../../generated/backend";
import { invoke } from "../../lib/bridge";

// The outcome of a test: the runtime's own version, and how it fits a game version.
export type JavaTest =
  | { state: "testing" }
  | { state: "done"; java: DetectedJava; fit: { version: string; result: JavaCompatibility } | null }
  | { state: "failed"; error: unknown };

interface JavaState {
  installations: JavaInstallation[];
  // The active runtime's path by Java major version.
  active: Record<string, string>;
  detected: DetectedJava[] | null;
  scanning: boolean;
  loaded: boolean;
  // Paths (or "download:<major>") with a command under way.
  busy: Set<string>;
  tests: Record<string, JavaTest>;
  error: unknown;
  load: () => Promise<void>;
  scan: () => Promise<void>;
  register: (path: string) => Promise<void>;
  makeActive: (major: string, path: string) => Promise<void>;
  remove: (version: string) => Promise<void>;
  download: (major: number) => Promise<void>;
  test: (path: string, gameVersion: string | null) => Promise<void>;
}

export const downloadKey = (major: number) => `download:${major}`;

export const useJava = create<JavaState>((set, get) => {
  const withBusy = async (key: string, run: () => Promise<unknown>) => {
    if (get().busy.has(key)) return;
    set({ busy: new Set(get().busy).add(key), error: null });
    try {
      await run();
    } catch (e) {
      console.error(`[java] ${key} failed:`, e);
      set({ error: e });
    } finally {
      const busy = new Set(get().busy);
      busy.delete(key);
      set({ busy });
    }
  };

  return {
    installations: [],
    active: {},
    detected: null,
    scanning: false,
    loaded: false,
    busy: new Set(),
    tests: {},
    error: null,
    load: async () => {
      try {
        const installations = await invoke("list_java_installations");
        const majors = [...new Set(installations.map((i) => i.version))];
        const active: Record<string, string> = {};
        for (const major of majors) {
          const entries = await invoke("get_java_for_version", { majorVersion: Number(major) });
          const chosen = entries.find((e) => e.is_active);
          if (chosen) active[major] = chosen.path;
        }
        set({ installations, active, loaded: true });
      } catch (e) {
        console.error("[java] Failed to list runtimes:", e);
        set({ error: e, loaded: true });
      }
    },
    scan: async () => {
      set({ scanning: true, error: null });
      try {
        set({ detected: await invoke("scan_system_java") });
      } catch (e) {
        set({ error: e });
      } finally {
        set({ scanning: false });
      }
    },
    register: (path) =>
      withBusy(path, async () => {
        await invoke("add_custom_java", { path });
        await get().load();
        if (get().detected !== null) await get().scan();
      }),
    makeActive: (major, path) =>
      withBusy(path, async () => {
        await invoke("set_active_java", { majorVersion: Number(major), javaPath: path });
        await get().load();
      }),
    remove: (version) =>
      withBusy(`remove:${version}`, async () => {
        await invoke("cleanup_java_version", { version });
        await get().load();
      }),
    download: (major) =>
      withBusy(downloadKey(major), async () => {
        await invoke("install_java", { version: major });
        await get().load();
      }),
    test: async (path, gameVersion) => {
      set({ tests: { ...get().tests, [path]: { state: "testing" } } });
      let outcome: JavaTest;
      try {
        const java = await invoke("validate_java_path", { path });
        const fit =
          gameVersion === null
            ? null
            : {
                version: gameVersion,
                result: await invoke("check_java_compatibility_for_path", { javaPath: path, minecraftVersion: gameVersion }),
              };
        outcome = { state: "done", java, fit };
      } catch (e) {
        outcome = { state: "failed", error: e };
      }
      set({ tests: { ...get().tests, [path]: outcome } });
    },
  };
});
