// SPDX-License-Identifier: MIT
import { beforeEach, describe, expect, it, vi } from "vitest";
import { answers, invoke, resetBridge } from "../../test/fakeBridge";

vi.mock("../../lib/bridge", () => import("../../test/fakeBridge"));
const { hitProject, useModSearch } = await import("./search");
const { searchRequest } = await import("./filters");

const state = () => useModSearch.getState();
const shared = (slug: string) => ({ slug, title: slug, description: "", categories: [], downloads: 0, follows: 0, icon_url: null, author: "", versions: [], date_created: "", date_modified: "" });
const hit = (slug: string) => ({ ...shared(slug), client_side: "", server_side: "", project_type: "mod", latest_version: null });
const page = (slugs: string[], total: number) => ({ hits: slugs.map(hit), offset: 0, limit: 20, total_hits: total });
const slugs = () => state().results.map((h) => h.slug);

// Answers held back until the test lets them go, in any order.
function heldAnswers() {
  const pending: { args: Record<string, unknown>; resolve: (v: unknown) => void; reject: (e: unknown) => void }[] = [];
  answers.set("search_mods", (args) => new Promise((resolve, reject) => pending.push({ args, resolve, reject })));
  return pending;
}

describe("useModSearch", () => {
  beforeEach(() => {
    resetBridge();
    useModSearch.setState({ results: [], loading: false, error: null, totalHits: 0, request: null });
  });

  it("sends the defaults and leaves an empty category list out", async () => {
    answers.set("search_mods", () => page([], 0));
    await state().search({ query: "sodium", categories: [] });
    expect(invoke.mock.calls[0]).toEqual([
      "search_mods",
      {
        params: {
          query: "sodium",
          minecraftVersion: null,
          loader: null,
          source: "modrinth",
          limit: 20,
          offset: 0,
          searchMode: null,
          index: null,
          categories: null,
        },
      },
    ]);
  });

  it.each([
    ["CurseForge drops the category it does not know", { source: "curseforge" as const, category: "magic" }, { source: "curseforge", categories: null }],
    ["Modrinth sends the category", { source: "modrinth" as const, category: "magic" }, { source: "modrinth", categories: ["magic"] }],
    ["'any' filters are sent as none", { gameVersion: "", loader: "" }, { minecraftVersion: null, loader: null }],
  ])("filters: %s", (_name, change, expected) => {
    const filters = { query: " create ", source: "modrinth" as const, gameVersion: "1.20.1", loader: "fabric", category: "", sort: "downloads" as const };
    expect(searchRequest({ ...filters, ...change })).toMatchObject({ query: "create", index: "downloads", ...expected });
  });

  it("names a hit's project by its own catalogue, whatever the filters show now", () => {
    expect(hitProject(hit("sodium"))).toEqual({ source: "modrinth", key: "sodium" });
    expect(hitProject({ ...shared("jei"), id: 238222, name: "JEI", source: "curseforge", summary: "" })).toEqual({ source: "curseforge", key: "238222" });
  });

  it("applies only the latest search's answer, whatever order the answers come in", async () => {
    const pending = heldAnswers();
    const first = state().search({ query: "a" });
    const second = state().search({ query: "ab" });
    pending[1].resolve(page(["ab-1"], 1));
    await second;
    pending[0].resolve(page(["a-1", "a-2"], 2));
    await first;
    expect(slugs()).toEqual(["ab-1"]);
    expect(state().totalHits).toBe(1);
    // A failure of the outdated search does not wipe the newer results either.
    const third = state().search({ query: "abc" });
    const fourth = state().search({ query: "abcd" });
    pending[3].resolve(page(["abcd-1"], 1));
    pending[2].reject("timeout");
    await Promise.all([third, fourth]);
    expect(slugs()).toEqual(["abcd-1"]);
    expect(state().error).toBeNull();
  });

  it("pages append after the shown ones with the same request, and a new search starts over", async () => {
    const pending = heldAnswers();
    const first = state().search({ query: "x", source: "curseforge", loader: "forge" });
    pending[0].resolve(page(["x-1", "x-2"], 3));
    await first;
    const more = state().loadMore();
    // Scrolling on while the page is on its way asks for nothing more.
    await state().loadMore();
    expect(pending).toHaveLength(2);
    expect(pending[1].args.params).toMatchObject({ query: "x", source: "curseforge", loader: "forge", offset: 2 });
    pending[1].resolve(page(["x-3"], 3));
    await more;
    expect(slugs()).toEqual(["x-1", "x-2", "x-3"]);
    // Everything is shown: no further page is asked for.
    await state().loadMore();
    expect(pending).toHaveLength(2);
    // A next page that is still on its way when the query changes is dropped.
    const next = state().search({ query: "y" });
    pending[2].resolve(page(["y-1", "y-2"], 40));
    await next;
    const late = state().loadMore();
    const fresh = state().search({ query: "z" });
    pending[4].resolve(page(["z-1"], 1));
    await fresh;
    pending[3].resolve(page(["y-3"], 40));
    await late;
    expect(slugs()).toEqual(["z-1"]);
  });

  it("an empty later page ends the list even when the total promised more", async () => {
    answers.set("search_mods", ({ params }) => ((params as { offset: number }).offset === 0 ? page(["a"], 50) : page([], 50)));
    await state().search({ query: "a" });
    await state().loadMore();
    await state().loadMore();
    expect(invoke).toHaveBeenCalledTimes(2);
    expect(state().totalHits).toBe(1);
  });

  it("a failure shows its error with no results and a total of 0, on the first page and on a later one", async () => {
    const failure = { code: "API_ERROR", message: "Modrinth answered 503", recovery_hint: null, details: null };
    let fail = false;
    answers.set("search_mods", () => {
      if (fail) throw failure;
      return page(["a", "b"], 10);
    });
    await state().search({ query: "a" });
    fail = true;
    await state().loadMore();
    expect(state()).toMatchObject({ results: [], totalHits: 0, error: failure, loading: false });
    fail = false;
    await state().search({ query: "a" });
    expect(state()).toMatchObject({ totalHits: 10, error: null });
    fail = true;
    await state().search({ query: "b" });
    expect(state()).toMatchObject({ results: [], totalHits: 0, error: failure, loading: false });
  });
});
