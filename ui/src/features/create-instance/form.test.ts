// SPDX-License-Identifier: MIT
import { describe, expect, it } from "vitest";
import {
  buildRequest,
  initialForm,
  keepSupported,
  memoryStep,
  offeredVersions,
  supportedVersions,
  withLoader,
  withMemoryMax,
  withMemoryDefaults,
  withMemoryMin,
  withVersion,
  type GameVersion,
  type Loader,
} from "./form";
import type { ListState } from "./loaderLists";

const form = { ...initialForm, name: "  Мир  ", version: "1.20.1" };

describe("creation request", () => {
  it("a client sends the memory the form shows, moved or not; its minimum is not shown and not sent", () => {
    expect(buildRequest(form, "minecraft")).toEqual({
      name: "Мир",
      game_type: "minecraft",
      version: "1.20.1",
      loader: "neoforge",
      instance_type: "client",
      memory_max: 2048,
    });
    expect(buildRequest(withMemoryMax(form, 6144), "minecraft")).toMatchObject({ memory_max: 6144 });
  });

  it.each([
    ["untouched", initialForm, { memoryMin: 1024, memoryMax: 4096 }],
    ["with the maximum moved", { ...initialForm, memoryMax: 6144, maxTouched: true }, { memoryMin: 1024, memoryMax: 6144 }],
    ["with the minimum moved", { ...initialForm, memoryMin: 512, minTouched: true }, { memoryMin: 512, memoryMax: 4096 }],
  ])("the settings' defaults (1024–4096) fill a form %s", (_, before, after) => {
    expect(withMemoryDefaults(before, 1024, 4096)).toMatchObject(after);
  });

  it("the loader version starts at the newest: no loader_version is sent until one is picked", () => {
    expect(initialForm.loaderVersion).toBe("");
    expect(buildRequest(form, "minecraft")).not.toHaveProperty("loader_version");
    expect(buildRequest({ ...form, loader: "fabric", loaderVersion: "0.15.11" }, "minecraft")).toMatchObject({
      loader: "fabric",
      loader_version: "0.15.11",
    });
  });

  it("a server sends its minimum and maximum as shown, and its port", () => {
    const server = { ...form, type: "server" as const, username: "Steve", gameArgs: "--x" };
    expect(buildRequest(server, "minecraft")).toMatchObject({ port: 25565, memory_min: 512, memory_max: 2048 });
    expect(buildRequest(server, "minecraft")).not.toHaveProperty("username");
    const moved = withMemoryMin({ ...server, memoryMin: 512, memoryMax: 2048 }, 1024);
    expect(buildRequest(moved, "minecraft")).toMatchObject({ memory_min: 1024, memory_max: 2048, port: 25565 });
  });

  it("server sliders push each other", () => {
    const server = { ...form, type: "server" as const, memoryMin: 1024, memoryMax: 2048 };
    expect(withMemoryMin(server, 4096)).toMatchObject({ memoryMin: 4096, memoryMax: 4096, minTouched: true, maxTouched: true });
    expect(withMemoryMax(server, 512)).toMatchObject({ memoryMin: 512, memoryMax: 512, minTouched: true, maxTouched: true });
  });

  it.each([
    [8192, 512],
    [16384, 1024],
  ])("memory step on %d MB is %d", (total, step) => {
    expect(memoryStep(total)).toBe(step);
  });
});

describe("loader choice", () => {
  const version = (id: string, type = "release"): GameVersion => ({ id, type, release_time: "" });
  const all = [version("1.21.4"), version("24w14a", "snapshot"), version("1.20.1"), version("1.7.10"), version("b1.7.3", "old_beta")];
  const ids = (list: GameVersion[]) => list.map((v) => v.id);

  it.each<[Loader, ListState | undefined, string[] | null]>([
    ["vanilla", { status: "ready", items: ["1.20.1"] }, null],
    ["fabric", undefined, null],
    ["fabric", { status: "loading" }, null],
    ["fabric", { status: "error", error: "Нет сети" }, null],
    ["fabric", { status: "ready", items: ["1.21.4", "24w14a"] }, ["1.21.4", "24w14a"]],
  ])("%s with list %j limits the game versions to %j", (loader, list, limit) => {
    expect(supportedVersions(loader, list)).toEqual(limit);
  });

  it.each([
    [null, false, ["1.21.4", "1.20.1", "1.7.10"]],
    [null, true, ["1.21.4", "24w14a", "1.20.1", "1.7.10"]],
    [["1.21.4", "24w14a", "1.20.1"], false, ["1.21.4", "1.20.1"]],
    [["1.21.4", "24w14a", "1.20.1"], true, ["1.21.4", "24w14a", "1.20.1"]],
    [[], true, []],
  ])("a loader supporting %j offers (snapshots %s) %j", (supported, snapshots, offered) => {
    expect(ids(offeredVersions(all, snapshots, supported))).toEqual(offered);
  });

  it("a failed list of supported versions keeps every game version on offer", () => {
    const failed = supportedVersions("forge", { status: "error", error: "Нет сети" });
    expect(ids(offeredVersions(all, false, failed))).toEqual(["1.21.4", "1.20.1", "1.7.10"]);
    const chosen = { ...form, loader: "forge" as const, version: "1.7.10" };
    expect(keepSupported(chosen, failed)).toBe(chosen);
  });

  it("a game version the new loader does not support is dropped with its loader version", () => {
    const chosen = { ...form, loader: "fabric" as const, version: "1.7.10", loaderVersion: "0.15.11" };
    expect(keepSupported(chosen, ["1.21.4", "1.20.1"])).toMatchObject({ version: "", loaderVersion: "" });
    expect(keepSupported({ ...chosen, version: "1.20.1" }, ["1.21.4", "1.20.1"])).toMatchObject({ version: "1.20.1", loaderVersion: "0.15.11" });
  });

  it("changing the loader or the game version goes back to the newest loader version", () => {
    const picked = { ...form, loader: "fabric" as const, loaderVersion: "0.15.11" };
    expect(withLoader(picked, "quilt")).toMatchObject({ loader: "quilt", loaderVersion: "", version: "1.20.1" });
    expect(withVersion(picked, "1.21.4")).toMatchObject({ loader: "fabric", loaderVersion: "", version: "1.21.4" });
  });
});
