// SPDX-License-Identifier: MIT
// The list of game instances and their life: creating, starting, stopping,
// repairing and deleting, with status and play time followed from the back
// end's events.
import { create } from "zustand";
import type { CreateInstanceRequestInput, Instance, UpdateInstanceRequestInput } from "../../generated/backend";
import { invoke, listen, type EventPayload, type Unlisten } from "../../lib/bridge";
import { formatError } from "../../lib/errors";
import { translateNow } from "../../i18n/language";

// The list holds statuses the record's type does not name: the status events
// also report "crashed" and "restarting".
export type ListedInstance = Omit<Instance, "status"> & { status: string };

// An instance that reaches one of these is no longer in the middle of an operation.
export const finalStatuses = new Set(["running", "stopped", "error", "crashed", "restarting"]);
const busyStatuses = new Set(["running", "starting", "stopping"]);
const playtimeStatuses = new Set(["running", "stopped", "crashed"]);
const SWEEP_MS = 10_000;

interface InstancesState {
  instances: ListedInstance[];
  loading: boolean;
  error: string | null;
  operatingInstances: Set<string>;
  repairing: Map<string, string>;
  load: () => Promise<void>;
  createInstance: (req: CreateInstanceRequestInput) => Promise<Instance | null>;
  startInstance: (id: string) => Promise<void>;
  stopInstance: (id: string) => Promise<void>;
  relaunchInstance: (id: string) => Promise<void>;
  deleteInstance: (id: string) => Promise<void>;
  repairInstance: (id: string) => Promise<void>;
  updateInstance: (id: string, updates: UpdateInstanceRequestInput) => Promise<void>;
  cancelRepair: (id: string) => Promise<void>;
  start: () => void;
  stop: () => void;
}

let unlisteners: Unlisten[] = [];
let sweepTimer: ReturnType<typeof setInterval> | undefined;
// Raised by every play-time refresh and play-time event: an answer that
// comes back under an older count has been overtaken.
const playtimeRefreshes = new Map<string, number>();

const fetchInstance = (id: string) => invoke("get_instance", { id });

export const useInstances = create<InstancesState>((set, get) => {
  const patch = (id: string, changes: Partial<ListedInstance>) =>
    set({ instances: get().instances.map((i) => (i.id === id ? { ...i, ...changes } : i)) });

  const mark = (id: string) => set({ operatingInstances: new Set(get().operatingInstances).add(id) });
  const unmark = (id: string) => {
    const operatingInstances = new Set(get().operatingInstances);
    const repairing = new Map(get().repairing);
    operatingInstances.delete(id);
    repairing.delete(id);
    set({ operatingInstances, repairing });
  };
  const setRepairText = (id: string, text: string) => set({ repairing: new Map(get().repairing).set(id, text) });

  // Shows an instance with a status, fetching it first when the list lacks it.
  const showWithStatus = async (id: string, status: string) => {
    if (get().instances.some((i) => i.id === id)) {
      patch(id, { status });
      return;
    }
    try {
      const instance = await fetchInstance(id);
      set({ instances: [{ ...instance, status }, ...get().instances.filter((i) => i.id !== id)] });
    } catch (e) {
      console.error("Failed to fetch instance:", e);
      await get().load();
    }
  };

  const refreshPlaytime = async (id: string) => {
    const instance = get().instances.find((i) => i.id === id);
    if (!instance || instance.instance_type !== "client") return;
    const count = (playtimeRefreshes.get(id) ?? 0) + 1;
    playtimeRefreshes.set(id, count);
    try {
      const fresh = await fetchInstance(id);
      if (playtimeRefreshes.get(id) !== count) return;
      patch(id, { total_playtime: fresh.total_playtime, last_played: fresh.last_played });
    } catch (e) {
      console.error("[useInstances] Failed to refresh playtime:", e);
    }
  };

  const onStatus = ({ id, status }: EventPayload<"instance-status-changed">) => {
    void showWithStatus(id, status);
    if (finalStatuses.has(status)) unmark(id);
    if (playtimeStatuses.has(status)) void refreshPlaytime(id);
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

  const sweep = () => {
    const { operatingInstances, repairing, instances } = get();
    if (operatingInstances.size === 0 && repairing.size === 0) return;
    for (const instance of instances) {
      if (finalStatuses.has(instance.status)) unmark(instance.id);
    }
  };

  const fail = (log: string, e: unknown) => {
    console.error(log, e);
    set({ error: formatError(e) });
  };

  return {
    instances: [],
    loading: false,
    error: null,
    operatingInstances: new Set(),
    repairing: new Map(),

    load: async () => {
      set({ loading: true, error: null });
      try {
        set({ instances: await invoke("list_instances") });
      } catch (e) {
        fail("Failed to load instances:", e);
      } finally {
        set({ loading: false });
      }
    },

    createInstance: async (req) => {
      set({ loading: true, error: null });
      try {
        const created = await invoke("create_instance", { req });
        set({ instances: [created, ...get().instances.filter((i) => i.id !== created.id)] });
        return created;
      } catch (e) {
        fail("Failed to create instance:", e);
        return null;
      } finally {
        set({ loading: false });
      }
    },

    startInstance: async (id) => {
      const instance = get().instances.find((i) => i.id === id);
      if (get().operatingInstances.has(id) || (instance && busyStatuses.has(instance.status))) return;
      set({ error: null });
      mark(id);
      patch(id, { status: "starting" });
      try {
        await invoke("start_instance", { id });
      } catch (e) {
        fail("Failed to start instance:", e);
        patch(id, { status: "stopped" });
        unmark(id);
        return;
      }
      try {
        const fresh = await fetchInstance(id);
        patch(id, { status: fresh.status, total_playtime: fresh.total_playtime, last_played: fresh.last_played });
        if (["running", "stopped", "error"].includes(fresh.status)) unmark(id);
      } catch {
        // The status events bring the state anyway.
      }
    },

    stopInstance: async (id) => {
      if (get().operatingInstances.has(id)) return;
      const instance = get().instances.find((i) => i.id === id);
      set({ error: null });
      mark(id);
      patch(id, { status: "stopping" });
      try {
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
        await invoke("stop_instance", { id });
      } catch (e) {
        console.error("Failed to stop instance:", e);
        if (typeof e === "object" && e !== null && (e as { code?: unknown }).code === "INSTANCE_NOT_RUNNING") {
          patch(id, { status: "stopped" });
        } else {
          set({ error: formatError(e) });
          patch(id, { status: "running" });
        }
        unmark(id);
      }
    },

    relaunchInstance: async (id) => {
      if (get().operatingInstances.has(id)) return;
      set({ error: null });
      mark(id);
      // The back end answers only once the new game is up, and its status
      // events arrive meanwhile; "stopping" is shown until the first of them.
      patch(id, { status: "stopping" });
      try {
        await invoke("relaunch_instance", { id });
      } catch (e) {
        fail("Failed to relaunch instance:", e);
        unmark(id);
        // Either half may have failed; the stored status tells which.
        try {
          patch(id, { status: (await fetchInstance(id)).status });
        } catch {
          // The next status event corrects it.
        }
      }
    },

    deleteInstance: async (id) => {
      if (get().operatingInstances.has(id)) return;
      set({ error: null });
      mark(id);
      try {
        await invoke("delete_instance", { id });
        set({ instances: get().instances.filter((i) => i.id !== id) });
      } catch (e) {
        fail("Failed to delete instance:", e);
      } finally {
        unmark(id);
      }
    },

    repairInstance: async (id) => {
      if (get().operatingInstances.has(id) || get().repairing.has(id)) return;
      set({ error: null });
      mark(id);
      try {
        await invoke("repair_instance", { id });
        patch(id, { status: "installing" });
      } catch (e) {
        fail("Failed to repair instance:", e);
      } finally {
        const operatingInstances = new Set(get().operatingInstances);
        operatingInstances.delete(id);
        set({ operatingInstances });
      }
    },

    updateInstance: async (id, updates) => {
      set({ error: null });
      try {
        const updated = await invoke("update_instance", { id, updates });
        set({ instances: get().instances.map((i) => (i.id === id ? updated : i)) });
      } catch (e) {
        fail("Failed to update instance:", e);
      }
    },

    cancelRepair: async (id) => {
      try {
        await invoke("cancel_operation", { operationId: `instance-repair-${id}` });
      } catch (e) {
        console.error("[useInstances] Failed to cancel repair:", e);
      }
    },

    start: () => {
      if (unlisteners.length > 0) return;
      void get().load();
      const installing = ({ id }: { id: string }) => void showWithStatus(id, "installing");
      // The failure's text, when the event carries one, is kept for the details pane.
      const failed = async ({ id, status, error }: { id: string; status?: string; error?: string }) => {
        unmark(id);
        await showWithStatus(id, status || "error");
        if (error) patch(id, { installation_error: error });
      };
      unlisteners = [
        listen("instance-status-changed", onStatus),
        listen("playtime-session", onPlaytime),
        listen("instance-creating", installing),
        listen("instance-installing", installing),
        listen("instance-install-progress", (p) => {
          if (get().repairing.has(p.id)) setRepairText(p.id, p.message || p.step);
        }),
        listen("instance-created", ({ id }) => {
          void showWithStatus(id, "stopped");
          unmark(id);
        }),
        listen("instance-repairing", ({ id }) => {
          patch(id, { status: "installing" });
          setRepairText(id, translateNow("instances.checkingFiles"));
        }),
        listen("instance-repaired", ({ id }) => {
          patch(id, { status: "stopped" });
          unmark(id);
        }),
        listen("instance-creation-failed", (p) => void failed(p)),
        listen("instance-repair-failed", (p) => void failed(p)),
        listen("instance-removed", ({ id }) => {
          set({ instances: get().instances.filter((i) => i.id !== id) });
          unmark(id);
        }),
      ];
      sweepTimer = setInterval(sweep, SWEEP_MS);
    },

    stop: () => {
      for (const unlisten of unlisteners) unlisten();
      unlisteners = [];
      clearInterval(sweepTimer);
      playtimeRefreshes.clear();
    },
  };
});
