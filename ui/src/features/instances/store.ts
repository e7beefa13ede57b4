// SPDX-License-Identifier: MIT
// The list of game instances and their life: creating, starting, stopping,
// repairing, editing and deleting, with status and play time followed from
// the back end's events.
//
// Events and command answers race: an install that fails at once reports its
// failure before create_instance has answered with the record it made, and a
// list read before an event may arrive after it. So each read remembers when
// it was asked, each event when it came, and what came later wins: a read
// asked before the latest event of an instance keeps that event's status.
import { create } from "zustand";
import type { CreateInstanceRequestInput, Instance, UpdateInstanceRequestInput } from "../../generated/backend";
import { invoke, listen, onConnected, type EventPayload, type Unlisten } from "../../lib/bridge";
import { errorCode } from "../../lib/errors";
import { translateNow } from "../../i18n/language";
import { toast } from "../toasts/store";
import { useDownloads } from "../downloads/store";
import { canPlay, shownStatus, type ShownStatus } from "./status";

export type ListedInstance = Omit<Instance, "status"> & { status: ShownStatus };

export const installOperation = (id: string) => `instance-install-${id}`;
const REMOVED_TOAST_MS = 10_000;

interface InstancesState {
  instances: ListedInstance[];
  loading: boolean;
  // The last failed action's error, as the back end sent it.
  error: unknown;
  // Instances with a command of the page under way.
  operatingInstances: Set<string>;
  repairing: Map<string, string>;
  load: () => Promise<void>;
  refresh: (id: string) => Promise<void>;
  createInstance: (req: CreateInstanceRequestInput) => Promise<ListedInstance | null>;
  startInstance: (id: string) => Promise<void>;
  stopInstance: (id: string) => Promise<void>;
  relaunchInstance: (id: string) => Promise<void>;
  deleteInstance: (id: string) => Promise<boolean>;
  duplicateInstance: (id: string, name: string) => Promise<void>;
  repairInstance: (id: string) => Promise<void>;
  updateInstance: (id: string, updates: UpdateInstanceRequestInput) => Promise<boolean>;
  cancelInstall: (id: string) => Promise<void>;
  cancelRepair: (id: string) => Promise<void>;
  clearError: () => void;
  start: () => void;
  stop: () => void;
}

// A step of the page's own clock: every read is asked and every event heard at one.
let clock = 0;
// The latest event about each instance; "removed" once it is gone.
const heard = new Map<string, { at: number; status: ShownStatus | "removed" }>();
// When the data shown for each instance was asked for.
const readAt = new Map<string, number>();
let latestListRead = 0;
// Installs the user cancelled, with what their removal takes away.
const cancelledInstalls = new Map<string, { name: string; dir: string }>();

let unlisteners: Unlisten[] = [];
// Raised by every play-time refresh and play-time event: an answer that
// comes back under an older count has been overtaken.
const playtimeRefreshes = new Map<string, number>();

export const useInstances = create<InstancesState>((set, get) => {
  const patch = (id: string, changes: Partial<ListedInstance>) =>
    set({ instances: get().instances.map((i) => (i.id === id ? { ...i, ...changes } : i)) });

  const remove = (id: string) => set({ instances: get().instances.filter((i) => i.id !== id) });

  // The record as read at `askedAt`, with the status of a later event kept;
  // null when the instance was removed after the read was asked.
  const fromRead = (record: Instance, askedAt: number): ListedInstance | null => {
    const event = heard.get(record.id);
    if (event && event.at > askedAt) {
      if (event.status === "removed") return null;
      return { ...record, status: event.status };
    }
    return { ...record, status: shownStatus(record.status) };
  };

  // Puts a read record in the list unless newer data about it is shown.
  const put = (record: Instance, askedAt: number) => {
    if ((readAt.get(record.id) ?? 0) > askedAt) return;
    const listed = fromRead(record, askedAt);
    if (!listed) return;
    readAt.set(record.id, askedAt);
    const present = get().instances.some((i) => i.id === record.id);
    if (present) set({ instances: get().instances.map((i) => (i.id === record.id ? listed : i)) });
    else set({ instances: [listed, ...get().instances] });
  };

  const hear = (id: string, status: ShownStatus | "removed") => {
    heard.set(id, { at: ++clock, status });
    if (status === "removed") {
      remove(id);
      unmarkRepair(id);
    } else if (get().instances.some((i) => i.id === id)) {
      patch(id, { status });
    } else {
      void get().refresh(id);
    }
  };

  const mark = (id: string) => set({ operatingInstances: new Set(get().operatingInstances).add(id) });
  const unmark = (id: string) => {
    const operatingInstances = new Set(get().operatingInstances);
    operatingInstances.delete(id);
    set({ operatingInstances });
  };
  const unmarkRepair = (id: string) => {
    if (!get().repairing.has(id)) return;
    const repairing = new Map(get().repairing);
    repairing.delete(id);
    set({ repairing });
  };
  const setRepairText = (id: string, text: string) => set({ repairing: new Map(get().repairing).set(id, text) });

  // Runs a command about one instance, marked as busy meanwhile; a failure is
  // kept for the page and the instance read again, since the back end's
  // state is the truth whatever the page assumed while it waited.
  const operate = async (id: string, log: string, run: () => Promise<unknown>): Promise<boolean> => {
    if (get().operatingInstances.has(id)) return false;
    set({ error: null });
    mark(id);
    try {
      await run();
      return true;
    } catch (e) {
      console.error(log, e);
      set({ error: e });
      return false;
    } finally {
      unmark(id);
      void get().refresh(id);
    }
  };

  const refreshPlaytime = async (id: string) => {
    const instance = get().instances.find((i) => i.id === id);
    if (!instance || instance.instance_type !== "client") return;
    const count = (playtimeRefreshes.get(id) ?? 0) + 1;
    playtimeRefreshes.set(id, count);
    try {
      const fresh = await invoke("get_instance", { id });
      if (playtimeRefreshes.get(id) !== count) return;
      patch(id, { total_playtime: fresh.total_playtime, last_played: fresh.last_played });
    } catch (e) {
      console.error("[useInstances] Failed to refresh playtime:", e);
    }
  };

  const onStatus = ({ id, status }: EventPayload<"instance-status-changed">) => {
    hear(id, shownStatus(status));
    if (status !== "starting" && status !== "running") unmarkRepair(id);
    if (status === "running" || status === "stopped" || status === "crashed") void refreshPlaytime(id);
  };

  const onPlaytime = (p: EventPayload<"playtime-session">) => {
    if (!get().instances.some((i) => i.id === p.instance_id)) return;
    if (p.type === "started") {
      patch(p.instance_id, { last_played: p.started_at });
    } else if (typeof p.total_playtime === "number") {
      playtimeRefreshes.set(p.instance_id, (playtimeRefreshes.get(p.instance_id) ?? 0) + 1);
      patch(p.instance_id, { total_playtime: p.total_playtime });
    }
  };

  // The failure's text, when the event carries one, is kept for the details pane.
  const onFailed = ({ id, status, error }: { id: string; status?: string; error?: string }) => {
    unmarkRepair(id);
    cancelledInstalls.delete(id);
    hear(id, shownStatus(status || "error"));
    if (error) patch(id, { installation_error: error });
  };

  const onRemoved = ({ id }: { id: string }) => {
    hear(id, "removed");
    const cancelled = cancelledInstalls.get(id);
    if (!cancelled) return;
    cancelledInstalls.delete(id);
    toast(
      "info",
      translateNow("instances.cancelInstall.removedTitle", { name: cancelled.name }),
      translateNow("instances.cancelInstall.removedText", { folder: cancelled.dir }),
      REMOVED_TOAST_MS,
    );
  };

  return {
    instances: [],
    loading: false,
    error: null,
    operatingInstances: new Set(),
    repairing: new Map(),

    load: async () => {
      const askedAt = ++clock;
      latestListRead = askedAt;
      set({ loading: true });
      try {
        const list = await invoke("list_instances");
        if (latestListRead !== askedAt) return;
        const listedIds = new Set(list.map((i) => i.id));
        // Gone from the back end, unless the page learned of it after this read was asked.
        for (const instance of get().instances) {
          if (!listedIds.has(instance.id) && (readAt.get(instance.id) ?? 0) < askedAt) {
            const event = heard.get(instance.id);
            if (!event || event.at < askedAt) remove(instance.id);
          }
        }
        for (const record of list) put(record, askedAt);
        // The list's own order, newer instances after anything it lacks.
        const order = new Map(list.map((i, index) => [i.id, index]));
        set({
          instances: [...get().instances].sort((a, b) => (order.get(a.id) ?? -1) - (order.get(b.id) ?? -1)),
        });
      } catch (e) {
        console.error("Failed to load instances:", e);
        set({ error: e });
      } finally {
        if (latestListRead === askedAt) set({ loading: false });
      }
    },

    refresh: async (id) => {
      const askedAt = ++clock;
      try {
        put(await invoke("get_instance", { id }), askedAt);
      } catch (e) {
        if (errorCode(e) !== "INSTANCE_NOT_FOUND") {
          console.error("Failed to read instance:", e);
          return;
        }
        if ((readAt.get(id) ?? 0) > askedAt) return;
        const event = heard.get(id);
        if (!event || event.at < askedAt) remove(id);
      }
    },

    createInstance: async (req) => {
      set({ error: null });
      const askedAt = ++clock;
      try {
        const created = await invoke("create_instance", { req });
        put(created, askedAt);
        return get().instances.find((i) => i.id === created.id) ?? null;
      } catch (e) {
        console.error("Failed to create instance:", e);
        set({ error: e });
        return null;
      }
    },

    startInstance: async (id) => {
      const instance = get().instances.find((i) => i.id === id);
      if (get().operatingInstances.has(id) || (instance && !canPlay(instance.status))) return;
      hear(id, "starting");
      await operate(id, "Failed to start instance:", () => invoke("start_instance", { id }));
    },

    stopInstance: async (id) => {
      const instance = get().instances.find((i) => i.id === id);
      if (get().operatingInstances.has(id)) return;
      hear(id, "stopping");
      await operate(id, "Failed to stop instance:", async () => {
        // A server is asked to save its world and leave first; the kill is
        // only for a server that does not answer.
        if (instance?.instance_type === "server" && instance.status === "running") {
          try {
            await invoke("graceful_stop_server", { id });
            return;
          } catch (e) {
            console.warn("[useInstances] graceful_stop_server failed, stopping the process:", e);
          }
        }
        try {
          await invoke("stop_instance", { id });
        } catch (e) {
          // Already down: nothing to report, the read after it shows the state.
          if (errorCode(e) !== "INSTANCE_NOT_RUNNING") throw e;
        }
      });
    },

    relaunchInstance: async (id) => {
      if (get().operatingInstances.has(id)) return;
      // The back end answers only once the new game is up, and its status
      // events arrive meanwhile; "stopping" is shown until the first of them.
      hear(id, "stopping");
      await operate(id, "Failed to relaunch instance:", () => invoke("relaunch_instance", { id }));
    },

    deleteInstance: async (id) => {
      const done = await operate(id, "Failed to delete instance:", () => invoke("delete_instance", { id }));
      if (done) hear(id, "removed");
      return done;
    },

    duplicateInstance: async (id, name) => {
      await operate(id, "Failed to duplicate instance:", async () => {
        const askedAt = ++clock;
        put(await invoke("duplicate_instance", { instanceId: id, newName: name }), askedAt);
      });
    },

    repairInstance: async (id) => {
      if (get().repairing.has(id)) return;
      await operate(id, "Failed to repair instance:", () => invoke("repair_instance", { id }));
    },

    updateInstance: async (id, updates) =>
      operate(id, "Failed to update instance:", async () => {
        const askedAt = ++clock;
        put(await invoke("update_instance", { id, updates }), askedAt);
      }),

    cancelInstall: async (id) => {
      const instance = get().instances.find((i) => i.id === id);
      if (instance) cancelledInstalls.set(id, { name: instance.name, dir: instance.dir });
      await useDownloads.getState().cancelDownload(installOperation(id));
      // The install may have ended first; then nothing is removed and the read shows why.
      void get().refresh(id);
    },

    cancelRepair: async (id) => {
      try {
        await invoke("cancel_operation", { operationId: `instance-repair-${id}` });
      } catch (e) {
        console.error("[useInstances] Failed to cancel repair:", e);
      }
    },

    clearError: () => set({ error: null }),

    start: () => {
      if (unlisteners.length > 0) return;
      const installing = ({ id }: { id: string }) => hear(id, "installing");
      unlisteners = [
        listen("instance-status-changed", onStatus),
        listen("playtime-session", onPlaytime),
        listen("instance-creating", installing),
        listen("instance-installing", installing),
        listen("instance-install-progress", (p) => {
          if (get().repairing.has(p.id)) setRepairText(p.id, p.message || p.step);
        }),
        listen("instance-created", ({ id }) => {
          cancelledInstalls.delete(id);
          hear(id, "ready");
          // The install may have filled in fields (the loader's version).
          void get().refresh(id);
        }),
        listen("instance-repairing", ({ id }) => {
          hear(id, "installing");
          setRepairText(id, translateNow("instances.checkingFiles"));
        }),
        listen("instance-repaired", ({ id }) => {
          unmarkRepair(id);
          hear(id, "ready");
        }),
        listen("instance-creation-failed", onFailed),
        listen("instance-repair-failed", onFailed),
        listen("instance-removed", onRemoved),
        // Whatever happened while no events could arrive is read anew.
        onConnected(() => void get().load()),
      ];
      void get().load();
    },

    stop: () => {
      for (const unlisten of unlisteners) unlisten();
      unlisteners = [];
      playtimeRefreshes.clear();
      heard.clear();
      readAt.clear();
      cancelledInstalls.clear();
    },
  };
});
