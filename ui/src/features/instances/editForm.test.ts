// SPDX-License-Identifier: MIT
import { describe, expect, it } from "vitest";
import { formOf, updatesOf, type EditForm } from "./editForm";
import type { ListedInstance } from "./store";

const instance = {
  id: "a",
  name: "Мир",
  memory_min: null,
  memory_max: 4096,
  java_path: "/usr/lib/jvm/java-17/bin/java",
  java_args: "-XX:+UseG1GC",
  game_args: null,
  launch_hooks: JSON.stringify({ pre_launch: "echo pre", env: { A: "1" } }),
  notes: null,
} as ListedInstance;

const edited = (changes: Partial<EditForm>) => updatesOf(instance, { ...formOf(instance), ...changes });

describe("the settings tab's request", () => {
  it("an untouched form changes nothing", () => {
    expect(edited({})).toEqual({ updates: {} });
  });

  it.each<[string, Partial<EditForm>, object]>([
    ["a new name, trimmed", { name: "  Новый мир " }, { name: "Новый мир" }],
    ["memory", { memoryMin: "1024", memoryMax: "6144" }, { memory_min: 1024, memory_max: 6144 }],
    ["an emptied Java path, which goes back to automatic", { javaPath: "" }, { java_path: null }],
    ["arguments and notes", { gameArgs: "--demo", notes: "с друзьями" }, { game_args: "--demo", notes: "с друзьями" }],
  ])("sends only what changed: %s", (_, changes, updates) => {
    expect(edited(changes)).toEqual({ updates });
  });

  it("launch hooks keep what the form does not show (the environment)", () => {
    const outcome = edited({ preLaunch: "", postExit: "notify-send done" });
    expect("updates" in outcome && JSON.parse(outcome.updates.launch_hooks!)).toEqual({ env: { A: "1" }, post_exit: "notify-send done" });
  });

  it.each<[Partial<EditForm>, string]>([
    [{ name: "  " }, "nameEmpty"],
    [{ memoryMax: "lots" }, "memoryInvalid"],
    [{ memoryMax: "100" }, "memoryInvalid"],
    [{ memoryMin: "8192" }, "memoryOrder"],
  ])("%j is refused as %s", (changes, problem) => {
    expect(edited(changes)).toEqual({ problem });
  });
});
