// SPDX-License-Identifier: MIT
// Sizes and durations in the page's texts.
import type { Params } from "../i18n";

type T = (key: string, params?: Params) => string;

const units = ["B", "KB", "MB", "GB"] as const;

// The largest unit in which `bytes` is at least 1.
function unitOf(bytes: number): number {
  let unit = 0;
  while (bytes >= 1024 ** (unit + 1) && unit < units.length - 1) unit++;
  return unit;
}

function inUnit(bytes: number, unit: number, locale: string): string {
  const value = bytes / 1024 ** unit;
  const digits = unit === 0 || value >= 100 ? 0 : 1;
  return value.toLocaleString(locale, { maximumFractionDigits: digits });
}

export function formatBytes(t: T, bytes: number, locale: string): string {
  const unit = unitOf(bytes);
  return `${inUnit(bytes, unit, locale)} ${t(`downloads.units.${units[unit]}`)}`;
}

// "120 of 432 MB": both in the unit of the total.
export function formatBytesOf(t: T, done: number, total: number, locale: string): string {
  const unit = unitOf(total);
  return t("downloads.bytesOf", {
    done: inUnit(done, unit, locale),
    total: inUnit(total, unit, locale),
    unit: t(`downloads.units.${units[unit]}`),
  });
}

// "0:35", "12:05", "1:02:09".
export function formatDuration(seconds: number): string {
  const whole = Math.ceil(seconds);
  const [h, m, s] = [Math.floor(whole / 3600), Math.floor(whole / 60) % 60, whole % 60];
  const pad = (n: number) => String(n).padStart(2, "0");
  return h > 0 ? `${h}:${pad(m)}:${pad(s)}` : `${m}:${pad(s)}`;
}

// Play time arrives in seconds; under an hour it reads in minutes.
export function formatPlaytime(t: T, seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return t("instances.playtime.minutes", { count: minutes });
  return t("instances.playtime.hours", { count: Math.floor(minutes / 60) });
}
