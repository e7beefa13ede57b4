// SPDX-License-Identifier: MIT
// Instance groups. The back end lets an instance belong to several; the
// page puts it in one group (or none) and takes it out of the others.
import { create } from "zustand";
import type { InstanceGroup } from "../../generated/backend";
import { invoke } from "../../lib/bridge";

interface GroupsState {
  groups: InstanceGroup[];
  load: () => Promise<void>;
  // Moves the instance into the group (an existing id, or a new group's
  // name), or out of every group for null.
  place: (instanceId: string, group: { id: string } | { name: string } | null) => Promise<void>;
}

export const groupOf = (groups: InstanceGroup[], instanceId: string) =>
  groups.find((g) => g.instance_ids.includes(instanceId)) ?? null;

export const useGroups = create<GroupsState>((set, get) => ({
  groups: [],
  load: async () => set({ groups: await invoke("list_instance_groups") }),
  place: async (instanceId, group) => {
    let target: string | null = null;
    if (group && "name" in group) target = (await invoke("create_instance_group", { name: group.name })).id;
    else if (group) target = group.id;
    for (const g of get().groups) {
      if (g.id !== target && g.instance_ids.includes(instanceId)) {
        await invoke("set_instance_group_membership", { groupId: g.id, instanceId, member: false });
      }
    }
    if (target !== null) await invoke("set_instance_group_membership", { groupId: target, instanceId, member: true });
    await get().load();
  },
}));
