// SPDX-License-Identifier: MIT
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answers, fire, invoke, resetBridge } from "../../test/fakeBridge";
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

  it("replaces rows by id, guesses the source and counts active rows", () => {
    fire("download-progress", row({ id: "m", name: "cdn.modrinth.com/x.jar" }));
    fire("download-progress", row({ id: "m", name: "cdn.modrinth.com/x.jar", downloaded: 5 }));
    expect(useDownloads.getState().downloads).toEqual([
      row({ id: "m", name: "cdn.modrinth.com/x.jar", downloaded: 5, source: "modrinth" }),
    ]);
    expect(useDownloads.getState().activeCount).toBe(1);
    fire("download-progress", row({ id: "new", status: "cancelled" }));
    expect(ids()).toEqual(["m:downloading"]);
  });

  it("keeps a failed row 10 seconds and a completed one 3 seconds", () => {
    fire("download-progress", row({ id: "ok", status: "completed" }));
    fire("download-progress", row({ id: "bad", status: "failed" }));
    vi.advanceTimersByTime(3_000);
    expect(ids()).toEqual(["bad:failed"]);
    vi.advanceTimersByTime(7_000);
    expect(ids()).toEqual([]);
  });

  it("a late record of a cancelled operation does not come back; its final record still updates", () => {
    fire("download-progress", row({ id: "a", operation_id: "op" }));
    fire("operation-cancelled", { id: "op" });
    expect(ids()).toEqual(["a:cancelled"]);
    vi.advanceTimersByTime(3_000);
    fire("download-progress", row({ id: "b", operation_id: "op" }));
    expect(ids()).toEqual([]);

    fire("download-progress", row({ id: "c", operation_id: "op2" }));
    vi.advanceTimersByTime(1_000);
    fire("operation-cancelled", { id: "op2" });
    fire("download-progress", row({ id: "c", operation_id: "op2", status: "failed" }));
    expect(ids()).toEqual(["c:failed"]);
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
