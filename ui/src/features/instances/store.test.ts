// SPDX-License-Identifier: MIT
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answers, fire, invoke, reconnect, resetBridge } from "../../test/fakeBridge";
import type { Instance } from "../../generated/backend";

vi.mock("../../lib/bridge", () => import("../../test/fakeBridge"));
const { useToasts } = await import("../toasts/store");
const { useInstances } = await import("./store");

// A record as the back end answers it; its status may be any stored text.
type Stored = Omit<Instance, "status"> & { status: string };
function instance(over: Partial<Stored>): Stored {
  return {
    id: "a",
    name: "A",
    game_type: "minecraft",
    version: "1.20.1",
    loader: "vanilla",
    loader_version: null,
    instance_type: "client",
    java_version: null,
    java_path: null,
    memory_min: null,
    memory_max: null,
    java_args: null,
    game_args: null,
    launch_hooks: null,
    dir: "/x",
    port: null,
    rcon_enabled: false,
    rcon_port: null,
    rcon_password: null,
    username: null,
    status: "stopped",
    auto_restart: false,
    last_played: null,
    total_playtime: 0,
    notes: null,
    installation_step: null,
    installation_error: null,
    backup_enabled: null,
    isolated_settings: false,
    share_mode: "none",
    created_at: "2024-01-01T00:00:00Z",
    updated_at: "2024-01-01T00:00:00Z",
    ...over,
  };
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const state = () => useInstances.getState();
const commands = () => invoke.mock.calls.map(([c]) => c);
const shown = () => state().instances.map((i) => `${i.id}:${i.status}`);
const failure = (code: string, message = "boom") => ({ code, message, recovery_hint: null, details: null });

describe("useInstances", () => {
  let backEnd: Stored[];
  beforeEach(async () => {
    resetBridge();
    backEnd = [instance({})];
    answers.set("list_instances", () => structuredClone(backEnd));
    answers.set("get_instance", ({ id }) => {
      const found = backEnd.find((i) => i.id === id);
      if (!found) throw failure("INSTANCE_NOT_FOUND");
      return structuredClone(found);
    });
    useInstances.setState({ instances: [], error: null, operatingInstances: new Set(), repairing: new Map() });
    state().start();
    await settle();
    invoke.mockClear();
  });
  afterEach(() => state().stop());

  it("follows an installation through its events", async () => {
    backEnd.unshift(instance({ id: "n", name: "New", status: "installing" }));
    fire("instance-creating", { id: "n", name: "New", status: "creating" });
    await settle();
    expect(shown()).toEqual(["n:installing", "a:ready"]);
    backEnd[0].status = "stopped";
    fire("instance-created", { id: "n", name: "New" });
    await settle();
    expect(state().instances[0].status).toBe("ready");

    fire("instance-creation-failed", { id: "a", error: "Download failed: no network" });
    await settle();
    expect(state().instances[1]).toMatchObject({ status: "error", installation_error: "Download failed: no network" });
    fire("instance-removed", { id: "n" });
    expect(state().instances.map((i) => i.id)).toEqual(["a"]);
  });

  it("an install that fails before create_instance answers ends in its error, not installing", async () => {
    let answer: () => void = () => {};
    answers.set("create_instance", () => new Promise((r) => (answer = () => r(instance({ id: "f", status: "installing" })))));
    const creating = state().createInstance({ name: "F", game_type: "minecraft", version: "1.20.1", loader: "vanilla", instance_type: "server" });
    // The back end wrote its failure before it answered.
    backEnd.unshift(instance({ id: "f", status: "error", installation_error: "Download failed: no server jar" }));
    fire("instance-creating", { id: "f", name: "F", status: "creating" });
    fire("instance-creation-failed", { id: "f", error: "Download failed: no server jar" });
    await settle();
    answer();
    await creating;
    await settle();
    expect(state().instances.find((i) => i.id === "f")).toMatchObject({ status: "error", installation_error: "Download failed: no server jar" });
  });

  it("a list asked for before an event and answered after it keeps the event's status", async () => {
    let answer: () => void = () => {};
    answers.set("list_instances", () => new Promise((r) => (answer = () => r([instance({ status: "stopped" })]))));
    const loading = state().load();
    fire("instance-status-changed", { id: "a", status: "running" });
    answer();
    await loading;
    expect(shown()).toEqual(["a:running"]);
  });

  it.each([
    ["crashed", "error"],
    ["error", "error"],
    ["stopped", "ready"],
    ["restarting", "restarting"],
    ["creating", "installing"],
    ["something new", "error"],
  ])("an event's %s shows as %s, as the stored status after a reload does", async (status, expected) => {
    fire("instance-status-changed", { id: "a", status });
    expect(state().instances[0].status).toBe(expected);
    // The record reader reads a stored "crashed" back as "error".
    backEnd[0].status = status === "crashed" ? "error" : status;
    await state().load();
    expect(state().instances[0].status).toBe(expected);
  });

  it.each(["running", "starting", "stopping"])("starting an instance that is %s calls no command", async (status) => {
    backEnd[0].status = status;
    await state().load();
    invoke.mockClear();
    await state().startInstance("a");
    expect(commands()).toEqual([]);
  });

  it("starting an instance with an operation in progress calls no command", async () => {
    useInstances.setState({ operatingInstances: new Set(["a"]) });
    await state().startInstance("a");
    expect(commands()).toEqual([]);
  });

  it("a failed start of an instance in error shows the error the back end still keeps", async () => {
    backEnd[0].status = "error";
    await state().load();
    answers.set("start_instance", () => {
      throw { code: "INVALID_CONFIG", message: "Некорректная конфигурация", recovery_hint: null, details: "нет server.jar" };
    });
    const starting = state().startInstance("a");
    expect(state().instances[0].status).toBe("starting");
    await starting;
    await settle();
    expect(state().error).toMatchObject({ code: "INVALID_CONFIG" });
    expect(state().instances[0].status).toBe("error");
    expect(state().operatingInstances.size).toBe(0);
  });

  it("a start shows the running game", async () => {
    answers.set("start_instance", () => {
      backEnd[0].status = "running";
      return null;
    });
    await state().startInstance("a");
    await settle();
    expect(state().instances[0].status).toBe("running");
    expect(state().operatingInstances.size).toBe(0);
  });

  it.each([
    ["INSTANCE_NOT_RUNNING", "stopped", null],
    ["IO_ERROR", "running", "IO_ERROR"],
  ])("a stop failing with %s shows the stored %s", async (code, stored, error) => {
    backEnd[0].status = "running";
    await state().load();
    answers.set("stop_instance", () => {
      backEnd[0].status = stored;
      throw failure(code);
    });
    await state().stopInstance("a");
    await settle();
    expect(state().instances[0].status).toBe(stored === "stopped" ? "ready" : "running");
    expect((state().error as { code?: string } | null)?.code ?? null).toBe(error);
  });

  it.each([
    ["answers", () => null, ["graceful_stop_server"]],
    [
      "fails",
      () => {
        throw failure("IO_ERROR", "no console");
      },
      ["graceful_stop_server", "stop_instance"],
    ],
  ])("a running server is asked to stop first; the process is stopped only when it %s", async (_, graceful, called) => {
    backEnd[0] = instance({ status: "running", instance_type: "server" });
    await state().load();
    invoke.mockClear();
    answers.set("graceful_stop_server", graceful);
    answers.set("stop_instance", () => null);
    await state().stopInstance("a");
    expect(commands().filter((c) => c !== "get_instance")).toEqual(called);
    expect(state().error).toBeNull();
    fire("instance-status-changed", { id: "a", status: "stopped" });
    expect(state().instances[0].status).toBe("ready");
  });

  it("a relaunch shows stopping until the events, and a failure takes the stored status", async () => {
    backEnd[0].status = "running";
    await state().load();
    let done: () => void = () => {};
    answers.set("relaunch_instance", () => new Promise<void>((r) => (done = r)));
    const relaunch = state().relaunchInstance("a");
    expect(state().instances[0].status).toBe("stopping");
    fire("instance-status-changed", { id: "a", status: "stopped" });
    fire("instance-status-changed", { id: "a", status: "running" });
    done();
    await relaunch;
    await settle();
    expect(state().instances[0].status).toBe("running");

    answers.set("relaunch_instance", () => {
      backEnd[0].status = "stopped";
      throw failure("JAVA_NOT_FOUND", "Java не найдена");
    });
    await state().relaunchInstance("a");
    await settle();
    expect(state().error).toMatchObject({ code: "JAVA_NOT_FOUND" });
    expect(state().instances[0].status).toBe("ready");
    expect(state().operatingInstances.size).toBe(0);
  });

  it("a play-time answer overtaken by a play-time event is ignored", async () => {
    let answer: (fresh: Stored) => void = () => {};
    answers.set("get_instance", () => new Promise((r) => (answer = r)));
    fire("instance-status-changed", { id: "a", status: "stopped" });
    fire("playtime-session", { instance_id: "a", type: "ended", total_playtime: 600 });
    answer(instance({ total_playtime: 60 }));
    await settle();
    expect(state().instances[0].total_playtime).toBe(600);
  });

  it("a creation puts the new instance first; a failure answers nothing and keeps the error", async () => {
    answers.set("create_instance", ({ req }) => instance({ id: "c", name: (req as { name: string }).name, status: "installing" }));
    const made = await state().createInstance({ name: "C", game_type: "minecraft", version: "1.20.1", loader: "vanilla", instance_type: "client" });
    expect(made?.id).toBe("c");
    expect(shown()).toEqual(["c:installing", "a:ready"]);
    answers.delete("create_instance");
    expect(await state().createInstance({ name: "D", game_type: "minecraft", version: "1", loader: "vanilla", instance_type: "client" })).toBeNull();
    expect(state().error).toMatchObject({ message: "Command create_instance not found" });
  });

  it("after the stream reopens the list is read again: what changed meanwhile shows", async () => {
    backEnd = [instance({ id: "b", status: "running" })];
    reconnect();
    await settle();
    expect(shown()).toEqual(["b:running"]);
  });

  it("a cancelled install says what its removal took away", async () => {
    backEnd[0] = instance({ status: "installing", name: "Мир", dir: "/data/instances/a" });
    await state().load();
    answers.set("cancel_operation", () => null);
    useToasts.setState({ toasts: [] });
    await state().cancelInstall("a");
    expect(invoke.mock.calls).toContainEqual(["cancel_operation", { operationId: "instance-install-a" }]);
    fire("instance-removed", { id: "a" });
    expect(state().instances).toEqual([]);
    expect(useToasts.getState().toasts).toMatchObject([
      { kind: "info", title: "Установка «Мир» отменена", text: "Сборка удалена вместе с папкой /data/instances/a." },
    ]);
  });

  it("a copy and an update show the back end's answers", async () => {
    answers.set("duplicate_instance", ({ newName }) => instance({ id: "copy", name: newName as string }));
    await state().duplicateInstance("a", "A (копия)");
    expect(state().instances.map((i) => i.name)).toEqual(["A (копия)", "A"]);
    answers.set("update_instance", ({ updates }) => {
      backEnd[0] = instance({ ...(updates as object), updated_at: "2024-02-01T00:00:00Z" });
      return structuredClone(backEnd[0]);
    });
    expect(await state().updateInstance("a", { name: "Новое", memory_max: 3072 })).toBe(true);
    expect(state().instances.find((i) => i.id === "a")).toMatchObject({ name: "Новое", memory_max: 3072, status: "ready" });
  });
});
