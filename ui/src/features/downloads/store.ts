// SPDX-License-Identifier: MIT
// Every download and long operation the back end reports, for the downloads
// panel and the cancel buttons of the page.
//
// An install of a few thousand files sends hundreds of progress records a
// second. They are gathered and applied once per frame, in one store update,
// and a newer record of a download replaces an older one not drawn yet, so
// the page does as much work per frame however many records arrive.
import { create } from "zustand";
import { invoke, listen, onConnected, type Unlisten } from "../../lib/bridge";
import { activeRows, endStatuses, guessSource, isFinished, type DownloadProgress } from "./rows";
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

interface DownloadsState {
  downloads: DownloadProgress[];
  cancelling: Set<string>;
  showDownloadsPanel: boolean;
  // The number of active rows, for the rest of the page (title bar, close prompt).
  activeCount: number;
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
  const publish = (downloads: DownloadProgress[], cancelling = get().cancelling) =>
    set({ downloads, cancelling, activeCount: activeRows(downloads).length });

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
      publish(
        get().downloads.filter((r) => !gone.has(r.id)),
        cancelling,
      );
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
        return { ...r, status: "cancelled" as const };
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
