// SPDX-License-Identifier: MIT
import { beforeEach, describe, expect, it, vi } from "vitest";
import { answers, invoke, resetBridge } from "../../test/fakeBridge";

vi.mock("../../lib/bridge", () => import("../../test/fakeBridge"));
const { loaderVersionsKey, useLoaderLists } = await import("./loaderLists");
const { formatError } = await import("../../lib/errors");

const state = () => useLoaderLists.getState();
type State = ReturnType<typeof state>;
const calls = () => invoke.mock.calls.map(([command, args]) => [command, args]);
const offline = { code: "NETWORK", message: "Нет соединения с сервером", recovery_hint: "Проверьте подключение к интернету", details: null };

describe("useLoaderLists", () => {
  beforeEach(() => {
    resetBridge();
    useLoaderLists.setState({ supported: {}, versions: {} });
    answers.set("get_loader_supported_mc_versions", ({ loader }) => (loader === "fabric" ? ["1.21", "1.20.1"] : ["1.20.1"]));
    answers.set("get_loader_versions", ({ minecraftVersion }) => [`0.16.0+${minecraftVersion}`, "0.15.11"]);
  });

  it("asks once per loader and once per loader and game version for the session", async () => {
    await Promise.all([state().loadSupported("fabric"), state().loadSupported("fabric")]);
    await state().loadSupported("fabric");
    await state().loadSupported("forge");
    await state().loadVersions("fabric", "1.20.1");
    await state().loadVersions("fabric", "1.20.1");
    await state().loadVersions("fabric", "1.21");
    await state().loadVersions("quilt", "1.21");
    expect(calls()).toEqual([
      ["get_loader_supported_mc_versions", { loader: "fabric" }],
      ["get_loader_supported_mc_versions", { loader: "forge" }],
      ["get_loader_versions", { minecraftVersion: "1.20.1", loader: "fabric" }],
      ["get_loader_versions", { minecraftVersion: "1.21", loader: "fabric" }],
      ["get_loader_versions", { minecraftVersion: "1.21", loader: "quilt" }],
    ]);
    expect(state().supported.fabric).toEqual({ status: "ready", items: ["1.21", "1.20.1"] });
    expect(state().versions[loaderVersionsKey("fabric", "1.21")]).toEqual({ status: "ready", items: ["0.16.0+1.21", "0.15.11"] });
  });

  it("shows a list as loading until it arrives", async () => {
    let answer: (items: string[]) => void = () => {};
    answers.set("get_loader_versions", () => new Promise((r) => (answer = r)));
    const loading = state().loadVersions("forge", "1.20.1");
    expect(state().versions[loaderVersionsKey("forge", "1.20.1")]).toEqual({ status: "loading" });
    answer(["47.3.0"]);
    await loading;
    expect(state().versions[loaderVersionsKey("forge", "1.20.1")]).toEqual({ status: "ready", items: ["47.3.0"] });
  });

  it.each([
    ["supported game versions", (s: State) => s.loadSupported("neoforge"), (s: State) => s.supported.neoforge],
    ["loader versions", (s: State) => s.loadVersions("neoforge", "1.21"), (s: State) => s.versions[loaderVersionsKey("neoforge", "1.21")]],
  ])("a failed list of %s keeps its error and is asked for again next time", async (_, load, entry) => {
    const ok = { supported: answers.get("get_loader_supported_mc_versions")!, versions: answers.get("get_loader_versions")! };
    const fail = () => {
      throw offline;
    };
    answers.set("get_loader_supported_mc_versions", fail);
    answers.set("get_loader_versions", fail);
    await load(state());
    const failed = entry(state());
    expect(failed?.status).toBe("error");
    expect(failed?.status === "error" && formatError(failed.error)).toBe("Нет соединения с сервером. Проверьте подключение к интернету");

    answers.set("get_loader_supported_mc_versions", ok.supported);
    answers.set("get_loader_versions", ok.versions);
    await load(state());
    expect(entry(state())?.status).toBe("ready");
    expect(invoke).toHaveBeenCalledTimes(2);
  });
});
