// SPDX-License-Identifier: MIT
import { beforeEach, describe, expect, it, vi } from "vitest";
import { answers, invoke, resetBridge } from "../../test/fakeBridge";

vi.mock("../../lib/bridge", () => import("../../test/fakeBridge"));
const { useModProject } = await import("./project");

const state = () => useModProject.getState();
const settle = () => new Promise((r) => setTimeout(r, 0));
const project = (key: string) => ({ key, source: "curseforge" as const, title: key, iconUrl: null });
const filters = { minecraftVersion: "1.20.1", loader: "forge" };

describe("useModProject", () => {
  beforeEach(() => {
    resetBridge();
    state().close();
  });

  it("asks for the page, the versions and the dependencies of the filters' version", async () => {
    for (const command of ["get_mod_wiki", "get_mod_changelog", "get_project_dependencies"]) answers.set(command, () => []);
    state().open(project("42"), filters);
    await settle();
    expect(invoke.mock.calls).toEqual([
      ["get_mod_wiki", { slug: "42", source: "curseforge" }],
      ["get_mod_changelog", { slug: "42", source: "curseforge" }],
      ["get_project_dependencies", { slug: "42", source: "curseforge", minecraftVersion: "1.20.1", loader: "forge" }],
    ]);
  });

  it("shows each part as it comes; a failed part does not hide the others", async () => {
    const failure = { code: "HTTP_ERROR", message: "503", recovery_hint: null, details: null };
    answers.set("get_mod_wiki", () => ({ mod_name: "A" }));
    answers.set("get_mod_changelog", () => {
      throw failure;
    });
    answers.set("get_project_dependencies", () => new Promise(() => {}));
    state().open(project("1"), filters);
    await settle();
    expect(state().wiki).toEqual({ state: "done", value: { mod_name: "A" } });
    expect(state().versions).toEqual({ state: "failed", error: failure });
    expect(state().dependencies).toEqual({ state: "loading" });
  });

  it("drops what comes for a project opened before the shown one, or after closing", async () => {
    const late: ((v: unknown) => void)[] = [];
    answers.set("get_mod_wiki", ({ slug }) => (slug === "old" ? new Promise((r) => late.push(r)) : { mod_name: "new" }));
    answers.set("get_mod_changelog", ({ slug }) => (slug === "old" ? new Promise((r) => late.push(r)) : []));
    answers.set("get_project_dependencies", () => []);
    state().open(project("old"), filters);
    state().open(project("new"), filters);
    await settle();
    late.forEach((resolve) => resolve({ mod_name: "old" }));
    await settle();
    expect(state().wiki).toEqual({ state: "done", value: { mod_name: "new" } });
    expect(state().versions).toEqual({ state: "done", value: [] });
    expect(state().project?.key).toBe("new");

    state().open(project("old"), filters);
    state().close();
    late.forEach((resolve) => resolve({ mod_name: "old" }));
    await settle();
    expect(state().project).toBeNull();
    expect(state().wiki).toEqual({ state: "loading" });
  });
});
