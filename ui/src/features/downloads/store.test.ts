// SPDX-License-Identifier: MIT
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answers, fire, invoke, reconnect, resetBridge } from "../../test/fakeBridge";
import { displayName, groupRows, overallProgress, totalSpeed, type DownloadProgress } from "./rows";

vi.mock("../../lib/bridge", () => import("../../test/fakeBridge"));
const { useDownloads } = await import("./store");

function row(over: Partial<DownloadProgress>): DownloadProgress {
  return {
    id: "r",
    name: "file",
    downloaded: 0,
    total: 0,
    speed: 0,
    percentage: 0,
    status: "downloading",
    operation_id: null,
    instance_id: null,
    cancellable: false,
    ...over,
  };
}

describe("grouping and speed", () => {
  it("an install reporting several files shows one job keyed by the instance", () => {
    const rows = [
      row({ id: "a", operation_id: "instance-install-i1", instance_id: "i1", cancellable: true, total: 100, downloaded: 50, speed: 10 }),
      row({ id: "b", operation_id: "instance-install-i1", instance_id: "i1", cancellable: true, total: 300, downloaded: 50, speed: 30 }),
      row({ id: "c", operation_id: "java-install-2", instance_id: "i1", cancellable: true }),
      row({ id: "d", operation_id: "instance-repair-i2", instance_id: "i2", total: 10 }),
      row({ id: "e" }),
    ];
    const entries = groupRows(rows);
    expect(entries).toHaveLength(4);
    expect(entries[0]).toEqual({
      job: { key: "build:i1", kind: "install", instanceId: "i1", rows: rows.slice(0, 2), operations: ["instance-install-i1"] },
    });
    expect(entries.slice(1).map((e) => ("row" in e ? e.row.id : e.job.key))).toEqual(["c", "d", "e"]);
    expect(totalSpeed(rows)).toBe(40);
    expect(overallProgress(rows)).toBe(Math.round((100 / 410) * 100));
  });

  it("a requesting row gives way to the working rows of its operation", () => {
    const rows = [
      row({ id: "req", status: "requesting", operation_id: "mod-install-x" }),
      row({ id: "f1", operation_id: "mod-install-x", cancellable: true }),
    ];
    expect(groupRows(rows)).toEqual([{ row: rows[1] }]);
    expect(groupRows(rows.slice(0, 1))).toEqual([{ row: rows[0] }]);
  });

  it.each([
    [[], 100],
    [[row({ status: "completed", total: 5 })], 100],
    [[row({ total: 0 })], 0],
  ])("overall progress of %j is %d", (rows, expected) => {
    expect(overallProgress(rows)).toBe(expected);
  });

  it.each([
    ["Minecraft 1.20.1 Client", { key: "downloads.names.client", params: { version: "1.20.1" } }],
    ["Minecraft 1.20.1 Manifest", { key: "downloads.names.manifest", params: { version: "1.20.1" } }],
    ["Asset Index 5", { key: "downloads.names.assetIndex", params: { version: "5" } }],
    ["Asset " + "ab".repeat(20), { key: "downloads.names.asset", params: { hash: "abababab" } }],
    ["Fabric Installer", { key: "downloads.names.installer", params: { loader: "Fabric" } }],
    ["Asset 123", { plain: "Asset 123" }],
  ])("display name of %s", (name, expected) => {
    expect(displayName(name)).toEqual(expected);
  });
});

describe("useDownloads", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetBridge();
    useDownloads.setState({ downloads: [], cancelling: new Set(), activeCount: 0 });
    useDownloads.getState().start();
  });
  afterEach(() => {
    useDownloads.getState().stop();
    vi.useRealTimers();
  });
  const ids = () => useDownloads.getState().downloads.map((r) => `${r.id}:${r.status}`);
  // The records of one frame, then the frame.
  const frame = (...records: DownloadProgress[]) => {
    for (const record of records) fire("download-progress", record);
    useDownloads.getState().flush();
  };

  it("replaces rows by id, guesses the source and counts active rows", () => {
    frame(row({ id: "m", name: "cdn.modrinth.com/x.jar" }));
    frame(row({ id: "m", name: "cdn.modrinth.com/x.jar", downloaded: 5 }));
    expect(useDownloads.getState().downloads).toEqual([
      row({ id: "m", name: "cdn.modrinth.com/x.jar", downloaded: 5, source: "modrinth" }),
    ]);
    expect(useDownloads.getState().activeCount).toBe(1);
    frame(row({ id: "new", status: "cancelled" }));
    expect(ids()).toEqual(["m:downloading"]);
  });

  it("applies a burst of records in one store update, the newest record of each download winning", () => {
    const updates = vi.fn();
    const unsubscribe = useDownloads.subscribe(updates);
    for (let i = 0; i < 3_000; i++) {
      fire("download-progress", row({ id: `f${i % 1_000}`, downloaded: i, total: 3_000 }));
    }
    expect(updates).not.toHaveBeenCalled();
    // Without animation frames (a hidden page) the fallback timer applies them.
    vi.advanceTimersByTime(100);
    expect(updates).toHaveBeenCalledOnce();
    const rows = useDownloads.getState().downloads;
    expect(rows).toHaveLength(1_000);
    expect(rows[0].downloaded).toBe(2_000);
    expect(rows[999].downloaded).toBe(2_999);
    unsubscribe();
  });

  it("keeps a failed row 10 seconds and a completed one 3 seconds, removing rows of one moment together", () => {
    frame(row({ id: "ok", status: "completed" }), row({ id: "ok2", status: "completed" }), row({ id: "bad", status: "failed" }));
    const updates = vi.fn();
    const unsubscribe = useDownloads.subscribe(updates);
    vi.advanceTimersByTime(3_000);
    expect(ids()).toEqual(["bad:failed"]);
    expect(updates).toHaveBeenCalledOnce();
    vi.advanceTimersByTime(7_000);
    expect(ids()).toEqual([]);
    unsubscribe();
  });

  it("a late record of a cancelled operation does not come back; its final record still updates", () => {
    frame(row({ id: "a", operation_id: "op" }));
    fire("operation-cancelled", { id: "op" });
    expect(ids()).toEqual(["a:cancelled"]);
    vi.advanceTimersByTime(3_000);
    frame(row({ id: "b", operation_id: "op" }));
    expect(ids()).toEqual([]);

    frame(row({ id: "c", operation_id: "op2" }));
    vi.advanceTimersByTime(1_000);
    fire("operation-cancelled", { id: "op2" });
    frame(row({ id: "c", operation_id: "op2", status: "failed" }));
    expect(ids()).toEqual(["c:failed"]);
  });

  it("records not drawn yet when their operation is cancelled are applied first", () => {
    fire("download-progress", row({ id: "a", operation_id: "op" }));
    fire("operation-cancelled", { id: "op" });
    expect(ids()).toEqual(["a:cancelled"]);
  });

  it("after the stream reopens, a row not heard of again leaves; one that is heard of stays", () => {
    frame(row({ id: "gone" }), row({ id: "alive" }));
    reconnect();
    vi.advanceTimersByTime(4_000);
    frame(row({ id: "alive", downloaded: 1 }));
    vi.advanceTimersByTime(2_000);
    expect(ids()).toEqual(["alive:downloading"]);
  });

  it("pressing cancel twice quickly sends one cancel_operation", async () => {
    let finish: () => void = () => {};
    answers.set("cancel_operation", () => new Promise<void>((r) => (finish = r)));
    const first = useDownloads.getState().cancelDownload("op");
    const second = useDownloads.getState().cancelDownload("op");
    expect(useDownloads.getState().isCancelling("op")).toBe(true);
    finish();
    await Promise.all([first, second]);
    expect(invoke.mock.calls.filter(([c]) => c === "cancel_operation")).toEqual([["cancel_operation", { operationId: "op" }]]);
    expect(useDownloads.getState().isCancelling("op")).toBe(false);
  });
});
