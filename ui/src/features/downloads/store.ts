// SPDX-License-Identifier: MIT
// Every download and long operation the back end reports, for the downloads
// panel and the cancel buttons of the page.
import { create } from "zustand";
import { invoke, listen, type Unlisten } from "../../lib/bridge";
import { activeRows, endStatuses, guessSource, isFinished, type DownloadProgress } from "./rows";
import { formatError } from "../../lib/errors";
import { translateNow } from "../../i18n/language";
import { toast } from "../toasts/store";

const CANCELLED_MEMORY_MS = 30_000;
const FAILED_VISIBLE_MS = 10_000;
const FINISHED_VISIBLE_MS = 3_000;
const CANCEL_TOAST_MS = 6_000;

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
  start: () => void;
  stop: () => void;
}

// Operation ids cancelled recently, each with the time it was cancelled.
const recentlyCancelled = new Map<string, number>();
const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();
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

export const useDownloads = create<DownloadsState>((set, get) => {
  const publish = (downloads: DownloadProgress[], cancelling = get().cancelling) =>
    set({ downloads, cancelling, activeCount: activeRows(downloads).length });

  const scheduleRemoval = (id: string, delay: number) => {
    clearTimeout(removalTimers.get(id));
    removalTimers.set(
      id,
      setTimeout(() => {
        removalTimers.delete(id);
        const row = get().downloads.find((r) => r.id === id);
        const cancelling = new Set(get().cancelling);
        if (row?.operation_id) cancelling.delete(row.operation_id);
        cancelling.delete(id);
        publish(
          get().downloads.filter((r) => r.id !== id),
          cancelling,
        );
      }, delay),
    );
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

    handleProgress: (incoming) => {
      const rows = get().downloads;
      const index = rows.findIndex((r) => r.id === incoming.id);
      const ended = endStatuses.has(incoming.status);
      if (cancelledRecently(incoming.operation_id) && !ended && index < 0) return;
      const record = { ...incoming };
      if (!record.source) record.source = guessSource(record.name, record.id);
      let next: DownloadProgress[];
      if (index >= 0) {
        next = rows.slice();
        next[index] = { ...record, source: record.source ?? rows[index].source };
      } else if (record.status === "cancelled") {
        return;
      } else {
        next = [...rows, record];
      }
      publish(next);
      if (ended) scheduleRemoval(record.id, record.status === "failed" ? FAILED_VISIBLE_MS : FINISHED_VISIBLE_MS);
    },

    handleCancelled: (id) => {
      recentlyCancelled.set(id, Date.now());
      const next = get().downloads.map((r) => {
        if ((r.operation_id !== id && r.id !== id) || isFinished(r)) return r;
        scheduleRemoval(r.id, FINISHED_VISIBLE_MS);
        return { ...r, status: "cancelled" as const };
      });
      const cancelling = new Set(get().cancelling);
      cancelling.delete(id);
      publish(next, cancelling);
    },

    start: () => {
      if (unlisteners.length > 0) return;
      const { handleProgress, handleCancelled } = get();
      try {
        unlisteners.push(listen("download-progress", handleProgress));
      } catch (e) {
        console.error("[useDownloads] Failed to register download-progress listener:", e);
      }
      try {
        unlisteners.push(listen("operation-cancelled", (p) => handleCancelled(p.id)));
      } catch (e) {
        console.error("[useDownloads] Failed to register operation-cancelled listener:", e);
      }
    },

    stop: () => {
      for (const timer of removalTimers.values()) clearTimeout(timer);
      removalTimers.clear();
      for (const unlisten of unlisteners) unlisten();
      unlisteners = [];
      recentlyCancelled.clear();
    },
  };
});

