// SPDX-License-Identifier: MIT
// The creation form's values and the request they become. The memory the
// form shows is the memory the instance gets: the request carries it whether
// the user moved the slider or left the default from the settings.
import type {
  CachedMinecraftVersion,
  CreateInstanceRequestInput,
  GameTypeInput,
  LoaderType,
} from "../../generated/backend";
import type { ListState } from "./loaderLists";

export const loaders = ["vanilla", "forge", "neoforge", "fabric", "quilt"] as const satisfies readonly LoaderType[];
export type Loader = (typeof loaders)[number];

// What the form reads of a game version.
export type GameVersion = Pick<CachedMinecraftVersion, "id" | "type" | "release_time">;

export interface CreateForm {
  name: string;
  version: string;
  loader: Loader;
  loaderVersion: string;
  type: "client" | "server";
  memoryMin: number;
  memoryMax: number;
  port: number;
  username: string;
  javaArgs: string;
  gameArgs: string;
  notes: string;
  // Moved by the user: the settings' defaults, when they arrive late, leave it.
  minTouched: boolean;
  maxTouched: boolean;
}

// The memory shown until the settings' defaults arrive (and kept when they cannot be read).
export const initialForm: CreateForm = {
  name: "",
  version: "",
  loader: "neoforge",
  loaderVersion: "",
  type: "client",
  memoryMin: 512,
  memoryMax: 2048,
  port: 25565,
  username: "",
  javaArgs: "",
  gameArgs: "",
  notes: "",
  minTouched: false,
  maxTouched: false,
};

export const FALLBACK_TOTAL_MEMORY = 8192;

export const memoryStep = (totalMb: number) => (totalMb <= 8192 ? 512 : 1024);

export function buildRequest(form: CreateForm, gameType: GameTypeInput): CreateInstanceRequestInput {
  const server = form.type === "server";
  const optional = (value: string) => (value.trim() === "" ? undefined : value);
  const request: CreateInstanceRequestInput = {
    name: form.name.trim(),
    game_type: gameType,
    version: form.version,
    loader: form.loader,
    loader_version: optional(form.loaderVersion),
    instance_type: form.type,
    // A client's form shows no minimum: the back end's own applies.
    memory_min: server ? form.memoryMin : undefined,
    memory_max: form.memoryMax,
    java_args: optional(form.javaArgs),
    game_args: server ? undefined : optional(form.gameArgs),
    username: server ? undefined : optional(form.username),
    notes: optional(form.notes),
    port: server ? form.port : undefined,
  };
  return Object.fromEntries(Object.entries(request).filter(([, v]) => v !== undefined)) as CreateInstanceRequestInput;
}

// A server's two sliders keep minimum ≤ maximum by moving the other one along.
export function withMemoryMin(form: CreateForm, value: number): CreateForm {
  if (value <= form.memoryMax) return { ...form, memoryMin: value, minTouched: true };
  return { ...form, memoryMin: value, memoryMax: value, minTouched: true, maxTouched: true };
}

export function withMemoryMax(form: CreateForm, value: number): CreateForm {
  if (form.type === "client" || value >= form.memoryMin) return { ...form, memoryMax: value, maxTouched: true };
  return { ...form, memoryMax: value, memoryMin: value, minTouched: true, maxTouched: true };
}

// A new loader or game version makes the chosen loader version meaningless;
// the picker goes back to the newest one.
export const withLoader = (form: CreateForm, loader: Loader): CreateForm => ({ ...form, loader, loaderVersion: "" });

export const withVersion = (form: CreateForm, version: string): CreateForm => ({ ...form, version, loaderVersion: "" });

// The game versions a loader limits the form to, or null when nothing limits
// it: vanilla runs every version, and a loader whose list is still loading or
// failed to load leaves the full list usable.
export function supportedVersions(loader: Loader, list: ListState | undefined): readonly string[] | null {
  if (loader === "vanilla" || list?.status !== "ready") return null;
  return list.items;
}

// The version picker's entries: releases, snapshots when asked for, and only
// what the loader supports.
export function offeredVersions(all: readonly GameVersion[], snapshots: boolean, supported: readonly string[] | null) {
  const allowed = supported === null ? null : new Set(supported);
  return all.filter(
    (v) => (v.type === "release" || (snapshots && v.type === "snapshot")) && (allowed === null || allowed.has(v.id)),
  );
}

// A game version chosen before the loader's list arrived goes when the loader
// does not support it.
export function keepSupported(form: CreateForm, supported: readonly string[] | null): CreateForm {
  if (supported === null || form.version === "" || supported.includes(form.version)) return form;
  return withVersion(form, "");
}

// The user's default memory from the settings, over the values not moved yet.
export function withMemoryDefaults(form: CreateForm, min: number, max: number): CreateForm {
  return {
    ...form,
    memoryMin: form.minTouched ? form.memoryMin : Math.min(min, form.maxTouched ? form.memoryMax : max),
    memoryMax: form.maxTouched ? form.memoryMax : max,
  };
}
