// SPDX-License-Identifier: MIT
import { Download, X } from "lucide-react";
import type { ReactNode } from "react";
import {
  activeRows,
  canCancel,
  cancelKey,
  displayName,
  groupRows,
  overallProgress,
  totalSpeed,
  type DownloadProgress,
  type Job,
} from "./rows";
import { formatBytes } from "../../lib/format";
import { useLocale, useT } from "../../i18n/language";
import { useDownloads } from "./store";
import { useInstances } from "../instances/store";

function Bar({ percent, label }: { percent: number; label: string }) {
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      className="h-1.5 overflow-hidden rounded bg-white/10"
    >
      <div className="h-full bg-emerald-500 transition-[width]" style={{ width: `${percent}%` }} />
    </div>
  );
}

const percentOf = (rows: DownloadProgress[]) => {
  const total = rows.reduce((s, r) => s + r.total, 0);
  return total === 0 ? 0 : Math.round((rows.reduce((s, r) => s + r.downloaded, 0) / total) * 100);
};

function useFormat() {
  const t = useT();
  const locale = useLocale();
  return {
    t,
    bytes: (n: number) => formatBytes(t, n, locale),
    speed: (n: number) => t("downloads.speed", { value: formatBytes(t, n, locale) }),
  };
}

function rowName(t: ReturnType<typeof useT>, row: DownloadProgress) {
  const name = displayName(row.name);
  return "plain" in name ? name.plain : t(name.key, name.params);
}

function CancelButton({ keys, label }: { keys: string[]; label: string }) {
  const t = useT();
  const cancelDownload = useDownloads((s) => s.cancelDownload);
  const cancelling = useDownloads((s) => s.cancelling);
  if (keys.length === 0) return null;
  const busy = keys.every((k) => cancelling.has(k));
  return (
    <button
      className="rounded border border-white/15 px-2 py-0.5 text-xs hover:bg-red-700/60 disabled:opacity-50"
      disabled={busy}
      aria-label={`${t("downloads.cancel")}: ${label}`}
      onClick={() => keys.forEach((k) => void cancelDownload(k))}
    >
      {busy ? t("downloads.cancelling") : t("downloads.cancel")}
    </button>
  );
}

// One entry of the panel: a title with its cancel button, a bar and a summary line.
function EntryCard(props: {
  testId: string;
  title: string;
  cancelKeys: string[];
  percent: number;
  summary: string;
  speed: number;
  children?: ReactNode;
}) {
  const { speed } = useFormat();
  return (
    <li className="space-y-1 rounded bg-white/5 p-3" data-testid={props.testId}>
      <div className="flex items-center justify-between gap-2">
        <span className="truncate text-sm" title={props.title}>
          {props.title}
        </span>
        <CancelButton keys={props.cancelKeys} label={props.title} />
      </div>
      <Bar percent={props.percent} label={props.title} />
      <p className="flex justify-between text-xs text-white/60">
        <span>{props.summary}</span>
        {props.speed > 0 && <span>{speed(props.speed)}</span>}
      </p>
      {props.children}
    </li>
  );
}

function RowEntry({ row }: { row: DownloadProgress }) {
  const { t, bytes } = useFormat();
  const status = t(`downloads.status.${row.status}`, {}, row.status);
  return (
    <EntryCard
      testId="download-row"
      title={rowName(t, row)}
      cancelKeys={canCancel(row) ? [cancelKey(row)] : []}
      percent={row.total > 0 ? percentOf([row]) : Math.round(row.percentage)}
      summary={row.total > 0 ? `${status} · ${bytes(row.downloaded)} / ${bytes(row.total)}` : status}
      speed={row.speed}
    />
  );
}

function JobEntry({ job }: { job: Job }) {
  const { t, bytes } = useFormat();
  const instance = useInstances((s) => s.instances.find((i) => i.id === job.instanceId));
  const title = `${t(`downloads.kinds.${job.kind}`)}${instance ? `: ${instance.name}` : ""}`;
  const downloaded = job.rows.reduce((s, r) => s + r.downloaded, 0);
  const total = job.rows.reduce((s, r) => s + r.total, 0);
  const files = t("downloads.files", { count: job.rows.length });
  return (
    <EntryCard
      testId="download-job"
      title={title}
      cancelKeys={job.operations}
      percent={percentOf(job.rows)}
      summary={total > 0 ? `${files} · ${bytes(downloaded)} / ${bytes(total)}` : files}
      speed={job.rows.reduce((s, r) => s + r.speed, 0)}
    >
      <ul className="space-y-0.5 pt-1 text-xs text-white/50">
        {job.rows.slice(0, 4).map((r) => (
          <li key={r.id} className="truncate">
            {rowName(t, r)} — {t(`downloads.status.${r.status}`, {}, r.status)}
          </li>
        ))}
      </ul>
    </EntryCard>
  );
}

export function DownloadsPanel() {
  const { t, speed } = useFormat();
  const downloads = useDownloads((s) => s.downloads);
  const setShow = useDownloads((s) => s.setShowDownloadsPanel);
  const entries = groupRows(downloads);
  const active = activeRows(downloads).length > 0;
  const progress = overallProgress(downloads);
  return (
    <aside
      aria-label={t("downloads.title")}
      className="flex w-80 shrink-0 flex-col border-l border-white/10 bg-black/20"
      data-testid="downloads-panel"
    >
      <header className="flex items-center justify-between border-b border-white/10 px-4 py-3">
        <h2 className="flex items-center gap-2 font-semibold">
          <Download size={16} />
          {t("downloads.title")}
        </h2>
        <button className="rounded p-1 hover:bg-white/10" aria-label={t("common.close")} onClick={() => setShow(false)}>
          <X size={16} />
        </button>
      </header>
      {active && (
        <div className="space-y-1 border-b border-white/10 px-4 py-3 text-xs text-white/70">
          <p className="flex justify-between">
            <span>{t("downloads.entries", { count: entries.length })}</span>
            <span>{speed(totalSpeed(downloads))}</span>
          </p>
          <Bar percent={progress} label={t("downloads.overall", { percent: progress })} />
          <p>{t("downloads.overall", { percent: progress })}</p>
        </div>
      )}
      <ul className="flex-1 space-y-2 overflow-auto p-3">
        {entries.map((e) => ("job" in e ? <JobEntry key={e.job.key} job={e.job} /> : <RowEntry key={e.row.id} row={e.row} />))}
      </ul>
      {!active && <p className="p-4 text-sm text-white/50">{t("downloads.empty")}</p>}
    </aside>
  );
}

// The title bar's entry to the panel: active tasks and overall progress.
export function DownloadsButton() {
  const t = useT();
  const showDownloadsPanel = useDownloads((s) => s.showDownloadsPanel);
  const setShowDownloadsPanel = useDownloads((s) => s.setShowDownloadsPanel);
  const activeCount = useDownloads((s) => s.activeCount);
  const progress = useDownloads((s) => (s.activeCount > 0 ? overallProgress(s.downloads) : 100));
  return (
    <button
      className={`flex items-center gap-2 px-3 py-2 text-xs hover:bg-white/10 ${showDownloadsPanel ? "bg-white/10" : ""}`}
      aria-pressed={showDownloadsPanel}
      aria-label={t("downloads.open")}
      onClick={() => setShowDownloadsPanel(!showDownloadsPanel)}
      data-testid="downloads-button"
    >
      <Download size={14} />
      {activeCount > 0 && <span>{progress}%</span>}
    </button>
  );
}
