// SPDX-License-Identifier: MIT
// The creation form's values and the request they become. Values the user
// did not touch stay out of the request, so the back end's defaults apply.
import type { CreateInstanceRequest } from "../stores/instances";

export const loaders = ["vanilla", "forge", "neoforge", "fabric", "quilt"] as const;
export type Loader = (typeof loaders)[number];

// Loaders whose installers this launcher has; the others show disabled.
export const availableLoaders: ReadonlySet<Loader> = new Set(["vanilla"]);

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
  minTouched: boolean;
  maxTouched: boolean;
}

export const initialForm: CreateForm = {
  name: "",
  version: "",
  loader: "vanilla",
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

export function buildRequest(form: CreateForm, gameType: string): CreateInstanceRequest {
  const server = form.type === "server";
  const optional = (value: string) => (value.trim() === "" ? undefined : value);
  const request: CreateInstanceRequest = {
    name: form.name.trim(),
    game_type: gameType,
    version: form.version,
    loader: form.loader,
    loader_version: optional(form.loaderVersion),
    instance_type: form.type,
    memory_min: server && form.minTouched ? form.memoryMin : undefined,
    memory_max: form.maxTouched ? form.memoryMax : undefined,
    java_args: optional(form.javaArgs),
    game_args: server ? undefined : optional(form.gameArgs),
    username: server ? undefined : optional(form.username),
    notes: optional(form.notes),
    port: server ? form.port : undefined,
  };
  return Object.fromEntries(Object.entries(request).filter(([, v]) => v !== undefined)) as CreateInstanceRequest;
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
