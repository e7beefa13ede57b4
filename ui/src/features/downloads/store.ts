// SPDX-License-Identifier: MIT
// Every download and long operation the back end reports, for the downloads
// panel and the cancel buttons of the page.
//
// An install of a few thousand files sends hundreds of progress records a
// second. They are gathered and applied once per frame, in one store update,
// and a newer record of a download replaces an older one not drawn yet, so
// the page does as much work per frame however many records arrive.
//
// Each entry of the panel (an operation, or all the installs of one
// instance) has a counter that every record passes through, so its figures
// count the files that already left the panel too.
import { create } from "zustand";
import { invoke, listen, onConnected, type Unlisten } from "../../lib/bridge";
import { activeRows, endStatuses, groupKey, guessSource, isFinished, type DownloadProgress } from "./rows";
import { JobCounter, type JobProgress } from "./progress";
import { formatError } from "../../lib/errors";
import { translateNow } from "../../i18n/language";
import { toast } from "../toasts/store";

const CANCELLED_MEMORY_MS = 30_000;
const FAILED_VISIBLE_MS = 10_000;
const FINISHED_VISIBLE_MS = 3_000;
// A row not heard of again this long after the stream reopened belongs to an
// operation that ended while the page could not hear it.
const UNCONFIRMED_VISIBLE_MS = 5_000;
const CANCEL_TOAST_MS = 6_000;
// A hidden page gets no animation frames; its records are applied this often.
const FLUSH_FALLBACK_MS = 100;
// While something runs its speed is told anew this often, records or not, so
// a download that stopped sending shows it.
const SPEED_REFRESH_MS = 1_000;

interface DownloadsState {
  downloads: DownloadProgress[];
  cancelling: Set<string>;
  showDownloadsPanel: boolean;
  // The number of active rows, for the rest of the page (title bar, close prompt).
  activeCount: number;
  // The figures of each entry with active rows, by its group key.
  jobs: Record<string, JobProgress>;
  setShowDownloadsPanel: (show: boolean) => void;
  cancelDownload: (key: string) => Promise<void>;
  isCancelling: (key: string) => boolean;
  handleProgress: (record: DownloadProgress) => void;
  handleCancelled: (id: string) => void;
  // Applies the records gathered since the last frame at once.
  flush: () => void;
  start: () => void;
  stop: () => void;
}

// Operation ids cancelled recently, each with the time it was cancelled.
const recentlyCancelled = new Map<string, number>();
// The newest record of each download not applied yet.
const pending = new Map<string, DownloadProgress>();
let frame: { request: number | null; timer: ReturnType<typeof setTimeout> } | null = null;
// When each row leaves the panel, and the one timer for the earliest of them.
const expiry = new Map<string, number>();
let expiryTimer: ReturnType<typeof setTimeout> | undefined;
let expiryDue = Infinity;
let unlisteners: Unlisten[] = [];
// The counter of every entry that still has rows.
const counters = new Map<string, JobCounter>();
let speedTimer: ReturnType<typeof setTimeout> | undefined;

function counterOf(row: DownloadProgress): JobCounter {
  const key = groupKey(row);
  let counter = counters.get(key);
  if (!counter) {
    counter = new JobCounter();
    counters.set(key, counter);
  }
  return counter;
}

function cancelledRecently(operationId: string | null): boolean {
  if (!operationId) return false;
  const at = recentlyCancelled.get(operationId);
  if (at === undefined) return false;
  if (Date.now() - at > CANCELLED_MEMORY_MS) {
    recentlyCancelled.delete(operationId);
    return false;
  }
  return true;
}

function cancelFrame() {
  if (!frame) return;
  if (frame.request !== null) cancelAnimationFrame(frame.request);
  clearTimeout(frame.timer);
  frame = null;
}

export const useDownloads = create<DownloadsState>((set, get) => {
  const publish = (downloads: DownloadProgress[], cancelling = get().cancelling) => {
    const active = activeRows(downloads);
    const now = Date.now();
    const jobs: Record<string, JobProgress> = {};
    for (const row of active) {
      const key = groupKey(row);
      jobs[key] ??= counterOf(row).progress(now);
    }
    for (const [key, counter] of counters) if (!jobs[key]) counter.idle();
    set({ downloads, cancelling, activeCount: active.length, jobs });
    if (speedTimer === undefined && active.length > 0) {
      speedTimer = setTimeout(() => {
        speedTimer = undefined;
        publish(get().downloads);
      }, SPEED_REFRESH_MS);
    }
  };

  const sweep = () => {
    expiryTimer = undefined;
    expiryDue = Infinity;
    const now = Date.now();
    const gone = new Set([...expiry].filter(([, at]) => at <= now).map(([id]) => id));
    for (const id of gone) expiry.delete(id);
    if (gone.size > 0) {
      const cancelling = new Set(get().cancelling);
      for (const row of get().downloads) {
        if (!gone.has(row.id)) continue;
        if (row.operation_id) cancelling.delete(row.operation_id);
        cancelling.delete(row.id);
      }
      const left = get().downloads.filter((r) => !gone.has(r.id));
      // Rows leave only here: an entry with none left is over.
      const present = new Set(left.map(groupKey));
      for (const key of counters.keys()) if (!present.has(key)) counters.delete(key);
      publish(left, cancelling);
    }
    scheduleSweep();
  };

  const scheduleSweep = () => {
    if (expiry.size === 0) return;
    const due = Math.min(...expiry.values());
    if (due >= expiryDue) return;
    clearTimeout(expiryTimer);
    expiryDue = due;
    expiryTimer = setTimeout(sweep, Math.max(0, due - Date.now()));
  };

  const expire = (id: string, delay: number) => expiry.set(id, Date.now() + delay);

  const scheduleFlush = () => {
    if (frame) return;
    const run = () => {
      cancelFrame();
      get().flush();
    };
    frame = {
      request: typeof requestAnimationFrame === "function" ? requestAnimationFrame(run) : null,
      timer: setTimeout(run, FLUSH_FALLBACK_MS),
    };
  };

  return {
    downloads: [],
    cancelling: new Set(),
    showDownloadsPanel: false,
    activeCount: 0,
    jobs: {},
    setShowDownloadsPanel: (show) => set({ showDownloadsPanel: show }),
    isCancelling: (key) => get().cancelling.has(key),

    cancelDownload: async (key) => {
      if (!key || get().cancelling.has(key)) return;
      set({ cancelling: new Set(get().cancelling).add(key) });
      try {
        await invoke("cancel_operation", { operationId: key });
      } catch (e) {
        console.error("Failed to cancel operation:", e);
        toast("error", translateNow("downloads.cancelFailed"), formatError(e), CANCEL_TOAST_MS);
      } finally {
        const cancelling = new Set(get().cancelling);
        cancelling.delete(key);
        set({ cancelling });
      }
    },

    handleProgress: (record) => {
      pending.set(record.id, record);
      scheduleFlush();
    },

    flush: () => {
      cancelFrame();
      if (pending.size === 0) return;
      const rows = get().downloads.slice();
      const index = new Map(rows.map((r, i) => [r.id, i]));
      let changed = false;
      for (const incoming of pending.values()) {
        const at = index.get(incoming.id);
        const ended = endStatuses.has(incoming.status);
        if (at === undefined && (incoming.status === "cancelled" || (!ended && cancelledRecently(incoming.operation_id)))) {
          continue;
        }
        const record = { ...incoming, source: incoming.source ?? guessSource(incoming.name, incoming.id) };
        counterOf(record).add(record);
        if (at === undefined) {
          index.set(record.id, rows.length);
          rows.push(record);
        } else {
          rows[at] = { ...record, source: record.source ?? rows[at].source };
        }
        changed = true;
        if (ended) expire(record.id, record.status === "failed" ? FAILED_VISIBLE_MS : FINISHED_VISIBLE_MS);
        else expiry.delete(record.id);
      }
      pending.clear();
      if (changed) publish(rows);
      scheduleSweep();
    },

    handleCancelled: (id) => {
      // Records that came before the cancellation go first.
      get().flush();
      recentlyCancelled.set(id, Date.now());
      const next = get().downloads.map((r) => {
        if ((r.operation_id !== id && r.id !== id) || isFinished(r)) return r;
        expire(r.id, FINISHED_VISIBLE_MS);
        const cancelled = { ...r, status: "cancelled" as const };
        counterOf(cancelled).add(cancelled);
        return cancelled;
      });
      const cancelling = new Set(get().cancelling);
      cancelling.delete(id);
      publish(next, cancelling);
      scheduleSweep();
    },

    start: () => {
      if (unlisteners.length > 0) return;
      const { handleProgress, handleCancelled } = get();
      unlisteners = [
        listen("download-progress", handleProgress),
        listen("operation-cancelled", (p) => handleCancelled(p.id)),
        // The back end has no list of its running operations: a row that is
        // not heard of again soon ended while the stream was down.
        onConnected(() => {
          for (const row of get().downloads) {
            if (!isFinished(row) && !expiry.has(row.id)) expire(row.id, UNCONFIRMED_VISIBLE_MS);
          }
          scheduleSweep();
        }),
      ];
    },

    stop: () => {
      cancelFrame();
      pending.clear();
      clearTimeout(speedTimer);
      speedTimer = undefined;
      counters.clear();
      clearTimeout(expiryTimer);
      expiryTimer = undefined;
      expiryDue = Infinity;
      expiry.clear();
      for (const unlisten of unlisteners) unlisten();
      unlisteners = [];
      recentlyCancelled.clear();
    },
  };
});
