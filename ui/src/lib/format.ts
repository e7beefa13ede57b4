// SPDX-License-Identifier: MIT
// Sizes and durations in the page's texts.
import type { Params } from "../i18n";

type T = (key: string, params?: Params) => string;

const units = ["B", "KB", "MB", "GB"] as const;

// Number formats by locale and fraction digits: making one costs far more
// than using it, and sizes are drawn on every frame of a download.
const numberFormats = new Map<string, Intl.NumberFormat>();

// `value` with up to `digits` fraction digits, grouped as the locale groups.
export function formatNumber(value: number, locale: string, digits = 0): string {
  const key = `${locale}/${digits}`;
  let format = numberFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, { maximumFractionDigits: digits });
    numberFormats.set(key, format);
  }
  return format.format(value);
}

// The largest unit in which `bytes` is at least 1.
function unitOf(bytes: number): number {
  let unit = 0;
  while (bytes >= 1024 ** (unit + 1) && unit < units.length - 1) unit++;
  return unit;
}

function inUnit(bytes: number, unit: number, locale: string): string {
  const value = bytes / 1024 ** unit;
  return formatNumber(value, locale, unit === 0 || value >= 100 ? 0 : 1);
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
