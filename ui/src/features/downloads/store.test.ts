// SPDX-License-Identifier: MIT
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answers, fire, invoke, reconnect, resetBridge } from "../../test/fakeBridge";
import { displayName, groupRows, type DownloadProgress } from "./rows";
import { overallProgress } from "./progress";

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

describe("grouping", () => {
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
    // A group that had several files stays a job while its last one runs.
    expect(groupRows(rows.slice(1, 2), (key) => (key === "build:i1" ? 3 : 0))).toEqual([
      { job: { key: "build:i1", kind: "install", instanceId: "i1", rows: rows.slice(1, 2), operations: ["instance-install-i1"] } },
    ]);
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
    useDownloads.setState({ downloads: [], cancelling: new Set(), activeCount: 0, jobs: {} });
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

  const jobs = () => useDownloads.getState().jobs;
  const overall = () => overallProgress(Object.values(jobs()));

  it.each([
    ["nothing", [], 100],
    ["only finished rows", [row({ status: "completed", total: 5 })], 100],
    ["no size known", [row({ total: 0 })], 0],
    [
      "several entries, weighted by their bytes",
      [
        row({ id: "a", operation_id: "instance-install-i1", instance_id: "i1", total: 100, downloaded: 50 }),
        row({ id: "b", operation_id: "instance-install-i1", instance_id: "i1", total: 300, downloaded: 50 }),
        row({ id: "c", operation_id: "java-install-2", instance_id: "i1" }),
        row({ id: "d", operation_id: "instance-repair-i2", instance_id: "i2", total: 10 }),
        row({ id: "e" }),
      ],
      Math.round((100 / 410) * 100),
    ],
  ])("overall progress with %s", (_, records, expected) => {
    frame(...records);
    expect(overall()).toBe(expected);
  });

  it("an operation's figures count every file it announced and only grow, after its finished rows left too", () => {
    const file = (id: string, over: Partial<DownloadProgress>) =>
      row({ id, operation_id: "instance-install-i1", instance_id: "i1", cancellable: true, ...over });
    const figures = () => {
      const { filesDone, filesTotal, bytesDone, bytesTotal, percent } = jobs()["build:i1"];
      return { filesDone, filesTotal, bytesDone, bytesTotal, percent: Math.round(percent) };
    };
    frame(file("a", { status: "pending", total: 100 }), file("b", { status: "pending", total: 200 }), file("c", { status: "pending", total: 300 }));
    expect(figures()).toEqual({ filesDone: 0, filesTotal: 3, bytesDone: 0, bytesTotal: 600, percent: 0 });
    // A job from the start, with no file at work yet.
    expect(groupRows(useDownloads.getState().downloads, (k) => jobs()[k]?.filesTotal ?? 0)).toHaveLength(1);

    frame(file("a", { downloaded: 50, total: 100 }), file("b", { status: "completed", downloaded: 200, total: 200 }));
    expect(figures()).toEqual({ filesDone: 1, filesTotal: 3, bytesDone: 250, bytesTotal: 600, percent: 42 });
    vi.advanceTimersByTime(3_000);
    expect(ids()).toEqual(["a:downloading", "c:pending"]);
    // Gone from the rows, still counted; a file that starts over takes nothing back.
    frame(file("a", { status: "connecting", downloaded: 0, total: 0 }));
    expect(figures()).toEqual({ filesDone: 1, filesTotal: 3, bytesDone: 250, bytesTotal: 600, percent: 42 });

    // More files join later (an install's assets): the totals grow, the share shown does not fall.
    frame(file("d", { status: "pending", total: 400 }), file("e", { status: "pending", total: 400 }));
    expect(figures()).toEqual({ filesDone: 1, filesTotal: 5, bytesDone: 250, bytesTotal: 1400, percent: 42 });
    expect(overall()).toBe(42);
    // A file that failed has nothing more to come.
    frame(file("c", { status: "failed" }));
    expect(figures()).toMatchObject({ filesDone: 2, bytesDone: 550 });

    for (const id of ["a", "d", "e"]) frame(file(id, { status: "completed", downloaded: id === "a" ? 100 : 400, total: id === "a" ? 100 : 400 }));
    expect(jobs()).toEqual({});
    expect(overall()).toBe(100);
    // More work of the entry after it rested: its files still count, and its
    // share starts from what they say.
    frame(file("g", { status: "pending", total: 1000 }));
    expect(figures()).toEqual({ filesDone: 5, filesTotal: 6, bytesDone: 1400, bytesTotal: 2400, percent: 58 });
    // Once its rows are gone, the entry starts counting anew.
    frame(file("g", { status: "completed", downloaded: 1000, total: 1000 }));
    vi.advanceTimersByTime(10_000);
    frame(file("f", { status: "pending", total: 10 }));
    expect(figures()).toEqual({ filesDone: 0, filesTotal: 1, bytesDone: 0, bytesTotal: 10, percent: 0 });
  });

  it("an entry that did all it announced starts its share afresh when more joins while it runs", () => {
    const file = (id: string, over: Partial<DownloadProgress>) => row({ id, operation_id: "instance-install-i1", instance_id: "i1", ...over });
    frame(file("record", { status: "verifying", downloaded: 100, total: 100 }));
    expect(overall()).toBe(100);
    frame(file("record", { status: "completed", downloaded: 100, total: 100 }), file("jar", { status: "pending", total: 300 }));
    expect(overall()).toBe(25);
  });

  it("tells the speed over the last seconds and the time left at it, and that a stalled operation has none", () => {
    const op = (downloaded: number, status: DownloadProgress["status"] = "downloading") =>
      row({ id: "big", operation_id: "mod-install-x", total: 10_000_000, downloaded, status });
    frame(op(0, "pending"));
    for (let second = 1; second <= 4; second++) {
      vi.advanceTimersByTime(1_000);
      frame(op(second * 1_000_000));
    }
    expect(jobs()["op:mod-install-x"].speed).toBeCloseTo(1_000_000, -3);
    expect(jobs()["op:mod-install-x"].secondsLeft).toBeCloseTo(6, 1);
    // No more records: the figures are told anew each second all the same.
    vi.advanceTimersByTime(6_000);
    expect(jobs()["op:mod-install-x"]).toMatchObject({ speed: 0, secondsLeft: null, bytesDone: 4_000_000 });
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
