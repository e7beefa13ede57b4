// SPDX-License-Identifier: MIT
import { describe, expect, it } from "vitest";
import { readConsoleState, readCurrentGame, readSidebarMode, readUiPrefs, storageKeys, tourCompletedVersion } from "./storage";

function memory(values: Record<string, string> = {}) {
  const map = new Map(Object.entries(values));
  return {
    map,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
  };
}

describe("stored values outside their sets read as defaults", () => {
  it("current game", () => {
    expect(readCurrentGame(memory({ [storageKeys.currentGame]: "hytale" }))).toBe("hytale");
    expect(readCurrentGame(memory({ [storageKeys.currentGame]: "terraria" }))).toBe("minecraft");
  });

  it("sidebar mode drops the old key when invalid", () => {
    const store = memory({ [storageKeys.sidebarMode]: "floating", [storageKeys.sidebarCollapsedOld]: "true" });
    expect(readSidebarMode(store)).toBe("hover");
    expect(store.map.has(storageKeys.sidebarCollapsedOld)).toBe(false);
    expect(readSidebarMode(memory({ [storageKeys.sidebarMode]: "pinned" }))).toBe("pinned");
  });

  it.each([
    ['{"position":"bottom","size":1000}', { position: "bottom", size: 900 }],
    ['{"position":"left","size":100}', { position: "right", size: 200 }],
    ["not json", { position: "right", size: 400 }],
    [null, { position: "right", size: 400 }],
  ])("console state %s", (stored, expected) => {
    const store = memory(stored === null ? {} : { [storageKeys.consoleState]: stored });
    expect(readConsoleState(store)).toEqual(expected);
  });

  it.each([
    ["done", 1],
    ["done:4", 4],
    ["done:x", 0],
    [null, 0],
  ])("tour key %s", (stored, expected) => {
    const store = memory(stored === null ? {} : { "corvane-tour-welcome": stored });
    expect(tourCompletedVersion(store, "welcome")).toBe(expected);
  });
});

describe("ui preferences", () => {
  it("migrates a record below version 2", () => {
    const store = memory({ [storageKeys.uiPrefs]: JSON.stringify({ colorMode: "light", activeTheme: "ocean" }) });
    const prefs = readUiPrefs(store);
    expect(prefs.activeTheme).toBe("light");
    expect(prefs.activeAccent).toBe("ocean");
    expect(prefs._version).toBe(2);
    expect(prefs.layout.contentMaxWidth).toBe(1600);
  });

  it("keeps a version 2 record and repairs unknown values", () => {
    const store = memory({ [storageKeys.uiPrefs]: JSON.stringify({ _version: 2, activeTheme: "sepia", activeAccent: "rose" }) });
    const prefs = readUiPrefs(store);
    expect(prefs.activeTheme).toBe("dark");
    expect(prefs.activeAccent).toBe("rose");
  });
});
