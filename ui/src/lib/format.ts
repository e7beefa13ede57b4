// SPDX-License-Identifier: MIT
// Sizes and durations in the page's texts.
import type { Params } from "../i18n";

type T = (key: string, params?: Params) => string;

const units = ["B", "KB", "MB", "GB"] as const;

export function formatBytes(t: T, bytes: number, locale: string): string {
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  const digits = unit === 0 || value >= 100 ? 0 : 1;
  return `${value.toLocaleString(locale, { maximumFractionDigits: digits })} ${t(`downloads.units.${units[unit]}`)}`;
}

// Play time arrives in seconds; under an hour it reads in minutes.
export function formatPlaytime(t: T, seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return t("instances.playtime.minutes", { count: minutes });
  return t("instances.playtime.hours", { count: Math.floor(minutes / 60) });
}
