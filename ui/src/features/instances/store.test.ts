// SPDX-License-Identifier: MIT
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answers, fire, invoke, resetBridge } from "../../test/fakeBridge";
import type { ListedInstance } from "./store";

vi.mock("../../lib/bridge", () => import("../../test/fakeBridge"));
const { useInstances } = await import("./store");

function instance(over: Partial<ListedInstance>): ListedInstance {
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

describe("useInstances", () => {
  let backEnd: ListedInstance[];
  beforeEach(async () => {
    resetBridge();
    backEnd = [instance({})];
    answers.set("list_instances", () => structuredClone(backEnd));
    answers.set("get_instance", ({ id }) => structuredClone(backEnd.find((i) => i.id === id)));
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
    expect(state().instances.map((i) => `${i.id}:${i.status}`)).toEqual(["n:installing", "a:stopped"]);
    fire("instance-created", { id: "n", name: "New" });
    await settle();
    expect(state().instances[0].status).toBe("stopped");

    fire("instance-creation-failed", { id: "a", error: "Нет сети. Проверьте подключение" });
    await settle();
    expect(state().instances[1]).toMatchObject({ status: "error", installation_error: "Нет сети. Проверьте подключение" });
    fire("instance-removed", { id: "n" });
    expect(state().instances.map((i) => i.id)).toEqual(["a"]);
  });

  it("a status event for an unknown instance adds it at the front", async () => {
    backEnd.push(instance({ id: "z" }));
    fire("instance-status-changed", { id: "z", status: "running" });
    await settle();
    expect(state().instances.map((i) => `${i.id}:${i.status}`)).toEqual(["z:running", "a:stopped"]);
  });

  it.each(["running", "starting", "stopping"])("starting an instance that is %s calls no command", async (status) => {
    useInstances.setState({ instances: [instance({ status })] });
    await state().startInstance("a");
    expect(commands()).toEqual([]);
  });

  it("starting an instance with an operation in progress calls no command", async () => {
    useInstances.setState({ operatingInstances: new Set(["a"]) });
    await state().startInstance("a");
    expect(commands()).toEqual([]);
  });

  it("a final status ends the operation mark", async () => {
    answers.set("start_instance", () => {
      backEnd[0].status = "starting";
      return null;
    });
    await state().startInstance("a");
    expect(state().operatingInstances.has("a")).toBe(true);
    fire("instance-status-changed", { id: "a", status: "running" });
    await settle();
    expect(state().operatingInstances.has("a")).toBe(false);
    expect(state().instances[0].status).toBe("running");
  });

  it("a failed start puts the instance back to stopped with the one-line error", async () => {
    answers.set("start_instance", () => {
      throw { code: "JAVA", message: "Java не найдена", recovery_hint: "Установите Java 17", details: null };
    });
    await state().startInstance("a");
    expect(state().error).toBe("Java не найдена. Установите Java 17");
    expect(state().instances[0].status).toBe("stopped");
    expect(state().operatingInstances.size).toBe(0);
  });

  it.each([
    ["INSTANCE_NOT_RUNNING", "stopped", null],
    ["IO", "running", "boom"],
  ])("a stop failing with %s leaves the instance %s", async (code, status, error) => {
    useInstances.setState({ instances: [instance({ status: "running" })] });
    answers.set("stop_instance", () => {
      throw { code, message: "boom", recovery_hint: null, details: null };
    });
    await state().stopInstance("a");
    expect(state().instances[0].status).toBe(status);
    expect(state().error).toBe(error);
  });

  it.each([
    ["answers", () => null, ["graceful_stop_server"]],
    [
      "fails",
      () => {
        throw { code: "IO", message: "no console", recovery_hint: null, details: null };
      },
      ["graceful_stop_server", "stop_instance"],
    ],
  ])("a running server is asked to stop first; the process is stopped only when it %s", async (_, graceful, called) => {
    useInstances.setState({ instances: [instance({ status: "running", instance_type: "server" })] });
    answers.set("graceful_stop_server", graceful);
    answers.set("stop_instance", () => null);
    await state().stopInstance("a");
    expect(commands()).toEqual(called);
    expect(state().instances[0].status).toBe("stopping");
    expect(state().error).toBeNull();
    fire("instance-status-changed", { id: "a", status: "stopped" });
    await settle();
    expect(state().operatingInstances.size).toBe(0);
  });

  it("a client is stopped by its process", async () => {
    useInstances.setState({ instances: [instance({ status: "running" })] });
    answers.set("stop_instance", () => null);
    await state().stopInstance("a");
    expect(commands()).toEqual(["stop_instance"]);
  });

  it("a relaunch shows stopping until the events, and a failure takes the stored status", async () => {
    useInstances.setState({ instances: [instance({ status: "running" })] });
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
      throw { code: "JAVA", message: "Java не найдена", recovery_hint: null, details: null };
    });
    await state().relaunchInstance("a");
    expect(state().error).toBe("Java не найдена");
    expect(state().instances[0].status).toBe("stopped");
    expect(state().operatingInstances.size).toBe(0);
  });

  it("a play-time answer overtaken by a play-time event is ignored", async () => {
    let answer: (fresh: ListedInstance) => void = () => {};
    answers.set("get_instance", () => new Promise((r) => (answer = r)));
    fire("instance-status-changed", { id: "a", status: "stopped" });
    fire("playtime-session", { instance_id: "a", type: "ended", total_playtime: 600 });
    answer(instance({ total_playtime: 60 }));
    await settle();
    expect(state().instances[0].total_playtime).toBe(600);
  });

  it("a creation puts the new instance first; a failure answers nothing", async () => {
    answers.set("create_instance", ({ req }) => instance({ id: "c", name: (req as { name: string }).name }));
    const made = await state().createInstance({ name: "C", game_type: "minecraft", version: "1.20.1", loader: "vanilla", instance_type: "client" });
    expect(made?.id).toBe("c");
    expect(state().instances.map((i) => i.id)).toEqual(["c", "a"]);
    answers.delete("create_instance");
    expect(await state().createInstance({ name: "D", game_type: "minecraft", version: "1", loader: "vanilla", instance_type: "client" })).toBeNull();
    expect(state().error).toBe("Command create_instance not found");
  });
});
