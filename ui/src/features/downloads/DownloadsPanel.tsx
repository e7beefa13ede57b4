// SPDX-License-Identifier: MIT
import { Download, X } from "lucide-react";
import type { ReactNode } from "react";
import { canCancel, cancelKey, displayName, groupRows, type DownloadProgress, type Job } from "./rows";
import { overallProgress, totalSpeed, type JobProgress } from "./progress";
import { formatBytes, formatBytesOf, formatDuration, formatNumber } from "../../lib/format";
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

function useFormat() {
  const t = useT();
  const locale = useLocale();
  return {
    t,
    locale,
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

// One entry of the panel: a title with its cancel button, a bar and a
// summary line with its speed on the right; `data` goes into data-*
// attributes, the figures as numbers.
function EntryCard(props: {
  testId: string;
  title: string;
  cancelKeys: string[];
  percent: number;
  summary: string;
  aside: string;
  data?: Record<string, number>;
  children?: ReactNode;
}) {
  const data = Object.fromEntries(Object.entries(props.data ?? {}).map(([k, v]) => [`data-${k}`, v]));
  return (
    <li className="space-y-1 rounded bg-white/5 p-3" data-testid={props.testId} {...data}>
      <div className="flex items-center justify-between gap-2">
        <span className="truncate text-sm" title={props.title}>
          {props.title}
        </span>
        <CancelButton keys={props.cancelKeys} label={props.title} />
      </div>
      <Bar percent={props.percent} label={props.title} />
      <p className="flex flex-wrap justify-between gap-x-2 text-xs text-white/60">
        <span className="whitespace-nowrap">{props.summary}</span>
        {props.aside && <span className="whitespace-nowrap">{props.aside}</span>}
      </p>
      {props.children}
    </li>
  );
}

function RowEntry({ row }: { row: DownloadProgress }) {
  const { t, bytes, speed } = useFormat();
  const status = t(`downloads.status.${row.status}`, {}, row.status);
  return (
    <EntryCard
      testId="download-row"
      title={rowName(t, row)}
      cancelKeys={canCancel(row) ? [cancelKey(row)] : []}
      percent={row.total > 0 ? Math.round((row.downloaded / row.total) * 100) : Math.round(row.percentage)}
      summary={row.total > 0 ? `${status} · ${bytes(row.downloaded)} / ${bytes(row.total)}` : status}
      aside={row.speed > 0 ? speed(row.speed) : ""}
    />
  );
}

// A job's figures come from its counter, which remembers the files that
// already left the panel: "1 234 of 3 043 files · 120 of 432 MB", then its
// speed and the time left.
function JobEntry({ job, progress }: { job: Job; progress: JobProgress }) {
  const { t, locale, speed } = useFormat();
  const instance = useInstances((s) => s.instances.find((i) => i.id === job.instanceId));
  const title = `${t(`downloads.kinds.${job.kind}`)}${instance ? `: ${instance.name}` : ""}`;
  const { filesDone, filesTotal, bytesDone, bytesTotal, secondsLeft } = progress;
  const files = t("downloads.filesOf", {
    count: filesTotal,
    done: formatNumber(filesDone, locale),
    total: formatNumber(filesTotal, locale),
  });
  const summary = bytesTotal > 0 ? `${files} · ${formatBytesOf(t, bytesDone, bytesTotal, locale)}` : files;
  const aside = [
    progress.speed > 0 ? speed(progress.speed) : "",
    secondsLeft !== null ? t("downloads.left", { time: formatDuration(secondsLeft) }) : "",
  ];
  // A few of its files, those at work before those still queued; an
  // install's job has thousands.
  const shown: DownloadProgress[] = [];
  for (const queued of [false, true]) {
    for (const r of job.rows) {
      if (shown.length === 4) break;
      if ((r.status === "pending") === queued) shown.push(r);
    }
  }
  return (
    <EntryCard
      testId="download-job"
      title={title}
      cancelKeys={job.operations}
      percent={Math.round(progress.percent)}
      summary={summary}
      aside={aside.filter(Boolean).join(" · ")}
      data={{ "files-done": filesDone, "files-total": filesTotal, "bytes-done": bytesDone, "bytes-total": bytesTotal }}
    >
      <ul className="space-y-0.5 pt-1 text-xs text-white/50">
        {shown.map((r) => (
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
  const jobs = useDownloads((s) => s.jobs);
  const setShow = useDownloads((s) => s.setShowDownloadsPanel);
  const entries = groupRows(downloads, (key) => jobs[key]?.filesTotal ?? 0);
  const active = useDownloads((s) => s.activeCount) > 0;
  const progress = overallProgress(Object.values(jobs));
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
            <span>{speed(totalSpeed(Object.values(jobs)))}</span>
          </p>
          <Bar percent={progress} label={t("downloads.overall", { percent: progress })} />
          <p>{t("downloads.overall", { percent: progress })}</p>
        </div>
      )}
      <ul className="flex-1 space-y-2 overflow-auto p-3">
        {entries.map((e) =>
          "job" in e ? <JobEntry key={e.job.key} job={e.job} progress={jobs[e.job.key]} /> : <RowEntry key={e.row.id} row={e.row} />,
        )}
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
  const progress = useDownloads((s) => overallProgress(Object.values(s.jobs)));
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
