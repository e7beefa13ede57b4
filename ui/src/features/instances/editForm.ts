// SPDX-License-Identifier: MIT
// The settings tab of an instance: the values it edits, read from the
// instance, and the update_instance request of what the user changed. Text
// fields left empty go back to the global settings (the request clears them).
import type { LaunchHooksConfig, UpdateInstanceRequestInput } from "../../generated/backend";
import type { ListedInstance } from "./store";

export interface EditForm {
  name: string;
  memoryMin: string;
  memoryMax: string;
  javaPath: string;
  javaArgs: string;
  gameArgs: string;
  preLaunch: string;
  wrapper: string;
  postExit: string;
  notes: string;
}

type Hooks = Partial<LaunchHooksConfig>;

// The instance's own hooks; a text that does not read as hooks names none.
export function readHooks(text: string | null): Hooks {
  if (!text) return {};
  try {
    const parsed: unknown = JSON.parse(text);
    return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as Hooks) : {};
  } catch {
    return {};
  }
}

const memoryText = (value: number | null) => (value === null ? "" : String(value));

export function formOf(instance: ListedInstance): EditForm {
  const hooks = readHooks(instance.launch_hooks);
  return {
    name: instance.name,
    memoryMin: memoryText(instance.memory_min),
    memoryMax: memoryText(instance.memory_max),
    javaPath: instance.java_path ?? "",
    javaArgs: instance.java_args ?? "",
    gameArgs: instance.game_args ?? "",
    preLaunch: hooks.pre_launch ?? "",
    wrapper: hooks.wrapper ?? "",
    postExit: hooks.post_exit ?? "",
    notes: instance.notes ?? "",
  };
}

export type EditProblem = "nameEmpty" | "memoryInvalid" | "memoryOrder";

const MIN_MEMORY_MB = 256;

function memoryValue(text: string): number | null | "invalid" {
  if (text.trim() === "") return null;
  const value = Number(text);
  return Number.isInteger(value) && value >= MIN_MEMORY_MB ? value : "invalid";
}

// The request of the changed values, or the first problem that keeps the form from being sent.
export function updatesOf(
  instance: ListedInstance,
  form: EditForm,
): { updates: UpdateInstanceRequestInput } | { problem: EditProblem } {
  const before = formOf(instance);
  const updates: UpdateInstanceRequestInput = {};
  if (form.name.trim() === "") return { problem: "nameEmpty" };
  if (form.name.trim() !== before.name) updates.name = form.name.trim();

  const min = memoryValue(form.memoryMin);
  const max = memoryValue(form.memoryMax);
  if (min === "invalid" || max === "invalid") return { problem: "memoryInvalid" };
  if (min !== null && max !== null && min > max) return { problem: "memoryOrder" };
  // The back end keeps a memory value once set; an emptied field keeps it too.
  if (min !== null && form.memoryMin !== before.memoryMin) updates.memory_min = min;
  if (max !== null && form.memoryMax !== before.memoryMax) updates.memory_max = max;

  const text = (key: "java_path" | "java_args" | "game_args" | "notes", field: keyof EditForm) => {
    if (form[field].trim() === before[field].trim()) return;
    updates[key] = form[field].trim() === "" ? null : form[field].trim();
  };
  text("java_path", "javaPath");
  text("java_args", "javaArgs");
  text("game_args", "gameArgs");
  text("notes", "notes");

  if (form.preLaunch !== before.preLaunch || form.wrapper !== before.wrapper || form.postExit !== before.postExit) {
    const hooks: Hooks = { ...readHooks(instance.launch_hooks) };
    const hook = (key: "pre_launch" | "wrapper" | "post_exit", value: string) => {
      if (value.trim() === "") delete hooks[key];
      else hooks[key] = value.trim();
    };
    hook("pre_launch", form.preLaunch);
    hook("wrapper", form.wrapper);
    hook("post_exit", form.postExit);
    updates.launch_hooks = JSON.stringify(hooks);
  }
  return { updates };
}
