// SPDX-License-Identifier: MIT
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const fetch = vi.fn();

// The page's stream: the module opens one on the first listen and a new one
// each time it reconnects.
class FakeEventSource {
  static all: FakeEventSource[] = [];
  static get last() {
    return FakeEventSource.all[FakeEventSource.all.length - 1];
  }
  listeners = new Map<string, Set<(message: { data: string }) => void>>();
  closed = false;
  constructor(readonly url: string) {
    FakeEventSource.all.push(this);
  }
  addEventListener(name: string, handler: (message: { data: string }) => void) {
    if (!this.listeners.has(name)) this.listeners.set(name, new Set());
    this.listeners.get(name)!.add(handler);
  }
  removeEventListener(name: string, handler: (message: { data: string }) => void) {
    this.listeners.get(name)?.delete(handler);
  }
  close() {
    this.closed = true;
  }
  send(name: string, data = "") {
    for (const handler of this.listeners.get(name) ?? []) handler({ data });
  }
}

// A fresh module per test: the stream and its listeners are the module's own.
const load = () => import("./bridge");

beforeEach(() => {
  vi.resetModules();
  fetch.mockReset();
  FakeEventSource.all = [];
  vi.stubGlobal("fetch", fetch);
  vi.stubGlobal("EventSource", FakeEventSource);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const answer = (status: number, body: string) => fetch.mockResolvedValueOnce(new Response(body, { status }));

describe("commands", () => {
  it("posts the arguments to the command's path, and an empty object when there are none", async () => {
    const { invoke, windowAction } = await load();
    answer(200, '{"id":"a"}');
    await invoke("get_instance", { id: "a" });
    answer(200, "[]");
    await invoke("list_instances");
    answer(200, "null");
    await windowAction("toggle_maximize");
    expect(fetch.mock.calls.map(([path, init]) => [path, init.method, init.body])).toEqual([
      ["/ipc/get_instance", "POST", '{"id":"a"}'],
      ["/ipc/list_instances", "POST", "{}"],
      ["/ipc/plugin%3Awindow%7Ctoggle_maximize", "POST", "{}"],
    ]);
  });

  it.each([
    [200, '{"id":"a"}', { id: "a" }],
    [200, "", null],
  ])("an answer %d %j resolves to %j", async (status, body, value) => {
    const { invoke } = await load();
    answer(status, body);
    await expect(invoke("get_instance", { id: "a" })).resolves.toEqual(value);
  });

  it.each([
    [400, '{"code":"NOT_FOUND","message":"Нет сборки"}', { code: "NOT_FOUND", message: "Нет сборки" }],
    [400, '"Command x not found"', "Command x not found"],
    [403, "Forbidden", { code: "BRIDGE_REFUSED", message: "Forbidden", recovery_hint: null, details: null }],
  ])("a failure %d %j rejects with %j", async (status, body, value) => {
    const { invoke } = await load();
    answer(status, body);
    await expect(invoke("get_instance", { id: "a" })).rejects.toEqual(value);
  });

  it("a request that never reached the back end rejects as unreachable and marks the link lost", async () => {
    const { invoke, useLink } = await load();
    fetch.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await expect(invoke("list_instances")).rejects.toEqual({
      code: "BRIDGE_UNREACHABLE",
      message: "TypeError: Failed to fetch",
      recovery_hint: null,
      details: null,
    });
    expect(useLink.getState().state).toBe("lost");
  });

  it.each([
    [200, '["main"]', true],
    [200, "[]", false],
    [400, '"window not found"', false],
  ])("a window answer %d %s means a program window: %s", async (status, body, expected) => {
    const { hasProgramWindow } = await load();
    answer(status, body);
    await expect(hasProgramWindow()).resolves.toBe(expected);
  });
});

describe("events", () => {
  it("hands each payload to its listeners until they leave, and skips a payload that is not JSON", async () => {
    const { listen } = await load();
    const seen: unknown[] = [];
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const unlisten = listen("instance-removed", (p) => seen.push(p));
    const stream = FakeEventSource.last;
    expect(stream.url).toBe("/events");
    stream.send("instance-removed", '{"id":"a"}');
    stream.send("instance-removed", "{broken");
    unlisten();
    stream.send("instance-removed", '{"id":"b"}');
    expect(seen).toEqual([{ id: "a" }]);
    expect(error).toHaveBeenCalledOnce();
    error.mockRestore();
  });

  it("listens to a keyed event under its prefix followed by the id", async () => {
    const { listen } = await load();
    // No keyed event is declared yet, so the typed overload has no name to take.
    const listenKeyed = listen as unknown as (prefix: string, id: string, cb: (p: unknown) => void) => () => void;
    const seen: unknown[] = [];
    listenKeyed("server-log:", "i1", (p) => seen.push(p));
    const stream = FakeEventSource.last;
    stream.send("server-log:i2", '"other"');
    stream.send("server-log:i1", '"line"');
    expect(seen).toEqual(["line"]);
  });

  it("a stream that ends is opened again with its listeners, and every open has the page read its state anew", async () => {
    vi.useFakeTimers();
    const { listen, onConnected, useLink } = await load();
    const seen: unknown[] = [];
    const reads: string[] = [];
    listen("instance-removed", (p) => seen.push(p));
    onConnected(() => reads.push(useLink.getState().state));
    const first = FakeEventSource.last;
    first.send("open");
    expect(reads).toEqual(["open"]);

    // The bridge drops the stream; the first try finds the program gone.
    first.send("error");
    expect(first.closed).toBe(true);
    expect(useLink.getState().state).toBe("lost");
    fetch.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await vi.advanceTimersByTimeAsync(250);
    expect(FakeEventSource.all).toHaveLength(1);
    // Back, but no longer knowing this page.
    answer(403, "Forbidden");
    await vi.advanceTimersByTimeAsync(500);
    expect(useLink.getState().state).toBe("refused");
    // Back and taking the page again.
    answer(200, "");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(FakeEventSource.all).toHaveLength(2);
    const second = FakeEventSource.last;
    second.send("open");
    expect(useLink.getState().state).toBe("open");
    expect(reads).toEqual(["open", "open"]);
    second.send("instance-removed", '{"id":"b"}');
    expect(seen).toEqual([{ id: "b" }]);
  });
});
