// SPDX-License-Identifier: MIT
// How a failure reads on the page. The back end sends its command errors as
// {code, message, recovery_hint, details} with Russian texts; a code the page
// knows reads from the dictionaries' "errors.codes" section in the page's own
// language, anything else in the back end's words.
import type { Params } from "../i18n";
import { translateNow } from "../i18n/language";

export interface CommandError {
  code: string;
  message: string;
  recovery_hint: string | null;
  details: string | null;
}

// The codes of the back end's shared error, and the page's own two for a
// bridge that cannot be reached or refuses the page.
export const knownErrorCodes = [
  "DATABASE_ERROR",
  "IO_ERROR",
  "HTTP_ERROR",
  "JSON_ERROR",
  "ARCHIVE_ERROR",
  "ZIP_ERROR",
  "INSTANCE_NOT_FOUND",
  "MOD_NOT_FOUND",
  "MOD_ALREADY_INSTALLED",
  "NO_COMPATIBLE_MOD_VERSION",
  "MOD_DOWNLOAD_FAILED",
  "INSUFFICIENT_DISK_SPACE",
  "JAVA_NOT_FOUND",
  "MC_VERSION_NOT_FOUND",
  "LOADER_NOT_FOUND",
  "INVALID_VERSION",
  "HASH_MISMATCH",
  "DEPENDENCY_CONFLICT",
  "INSTANCE_RUNNING",
  "INSTANCE_NOT_RUNNING",
  "INVALID_CONFIG",
  "DOWNLOAD_FAILED",
  "API_ERROR",
  "TASK_ERROR",
  "CANCELLED",
  "NOT_FOUND",
  "P2P_CONNECTION_ERROR",
  "BRIDGE_UNREACHABLE",
  "BRIDGE_REFUSED",
] as const;
export type KnownErrorCode = (typeof knownErrorCodes)[number];
const known = new Set<string>(knownErrorCodes);

// A failure as the page shows it: a title, what to do about it, and the
// back end's own particulars (a path, a server's answer) when it gave them.
export interface ErrorText {
  code: string | null;
  title: string;
  hint: string | null;
  details: string | null;
}

type Translate = (key: string, params?: Params, fallback?: string) => string;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isCommandError(value: unknown): value is CommandError {
  return isRecord(value) && typeof value.code === "string" && typeof value.message === "string" && "recovery_hint" in value;
}

const nonEmpty = (value: unknown): value is string => typeof value === "string" && value !== "";
const orNull = (value: unknown) => (nonEmpty(value) ? value : null);

function fromDictionary(code: KnownErrorCode, details: string | null, t: Translate): ErrorText {
  return { code, title: t(`errors.codes.${code}.title`), hint: orNull(t(`errors.codes.${code}.hint`, {}, "")), details };
}

export function describeError(error: unknown, t: Translate = translateNow): ErrorText {
  if (isCommandError(error)) {
    if (known.has(error.code)) return fromDictionary(error.code as KnownErrorCode, orNull(error.details), t);
    return { code: error.code, title: error.message, hint: orNull(error.recovery_hint), details: orNull(error.details) };
  }
  const plain = (title: string): ErrorText => ({ code: null, title, hint: null, details: null });
  if (typeof error === "string") return plain(error);
  if (error instanceof Error) return plain(error.message || t("errors.unknown"));
  if (isRecord(error)) {
    for (const key of ["message", "details", "code"]) {
      if (nonEmpty(error[key])) return plain(error[key] as string);
    }
    const text = JSON.stringify(error);
    if (text !== "{}") return plain(text);
  }
  return plain(t("errors.unknown"));
}

// The one-line form: "title. hint".
export function formatError(error: unknown, t: Translate = translateNow): string {
  const { title, hint } = describeError(error, t);
  return hint ? `${title}. ${hint}` : title;
}

// The back end keeps an installation's failure as its error's English display
// text ("Java installation not found for version: …"), not as the error
// object; its fixed opening tells the code, the rest is the particulars.
const displayOpenings: [string, KnownErrorCode][] = [
  ["Database error: ", "DATABASE_ERROR"],
  ["IO error: ", "IO_ERROR"],
  ["HTTP request failed: ", "HTTP_ERROR"],
  ["JSON parsing error: ", "JSON_ERROR"],
  ["Archive extraction error: ", "ARCHIVE_ERROR"],
  ["Zip error: ", "ZIP_ERROR"],
  ["Instance not found: ", "INSTANCE_NOT_FOUND"],
  ["Mod not found: ", "MOD_NOT_FOUND"],
  ["Mod already installed: ", "MOD_ALREADY_INSTALLED"],
  ["No compatible mod version found ", "NO_COMPATIBLE_MOD_VERSION"],
  ["Mod file download failed: ", "MOD_DOWNLOAD_FAILED"],
  ["Insufficient disk space: ", "INSUFFICIENT_DISK_SPACE"],
  ["Java installation not found for version: ", "JAVA_NOT_FOUND"],
  ["Minecraft version not found: ", "MC_VERSION_NOT_FOUND"],
  ["Loader version not found: ", "LOADER_NOT_FOUND"],
  ["Invalid version format: ", "INVALID_VERSION"],
  ["File hash mismatch: ", "HASH_MISMATCH"],
  ["Dependency conflict: ", "DEPENDENCY_CONFLICT"],
  ["Instance is already running", "INSTANCE_RUNNING"],
  ["Instance is not running", "INSTANCE_NOT_RUNNING"],
  ["Invalid configuration: ", "INVALID_CONFIG"],
  ["Download failed: ", "DOWNLOAD_FAILED"],
  ["API error: ", "API_ERROR"],
  ["Join error: ", "TASK_ERROR"],
  ["Operation cancelled", "CANCELLED"],
  ["Not found: ", "NOT_FOUND"],
  ["P2P connection error: ", "P2P_CONNECTION_ERROR"],
];

export function describeDisplayText(text: string, t: Translate = translateNow): ErrorText {
  const match = displayOpenings.find(([opening]) => text.startsWith(opening));
  if (!match) return { code: null, title: text, hint: null, details: null };
  return fromDictionary(match[1], orNull(text.slice(match[0].length).trim()), t);
}

// A user's cancellation ends an operation quietly, without an error toast.
export function isCancelled(error: unknown): boolean {
  return isRecord(error) && error.code === "CANCELLED";
}

export function errorCode(error: unknown): string | null {
  return isRecord(error) && typeof error.code === "string" ? error.code : null;
}
