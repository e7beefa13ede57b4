// SPDX-License-Identifier: MIT
// How a failed command reads on the page: one line.

export interface CommandError {
  code: string;
  message: string;
  recovery_hint: string | null;
  details: string | null;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isCommandError(value: unknown): value is CommandError {
  return isRecord(value) && typeof value.code === "string" && typeof value.message === "string" && "recovery_hint" in value;
}

const nonEmpty = (value: unknown): value is string => typeof value === "string" && value !== "";

export function formatError(error: unknown): string {
  if (isCommandError(error)) {
    return nonEmpty(error.recovery_hint) ? `${error.message}. ${error.recovery_hint}` : error.message;
  }
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message || "Unknown error";
  if (isRecord(error)) {
    for (const key of ["message", "details", "code"]) {
      if (nonEmpty(error[key])) return error[key] as string;
    }
    const text = JSON.stringify(error);
    if (text !== "{}") return text;
  }
  return "Unknown error";
}

// A user's cancellation ends an operation quietly, without an error toast.
export function isCancelled(error: unknown): boolean {
  return isRecord(error) && error.code === "CANCELLED";
}
