// SPDX-License-Identifier: MIT
// What each entry of the downloads panel has done so far. The rows of
// finished files leave the panel a few seconds after they end, and the files
// of an install arrive in bursts (its queue first, the assets once their
// index is in), so figures summed over the rows present jump back and forth.
// A counter sees every record of its entry and keeps, per file, the most it
// was told: its figures only grow until the whole entry is gone.
import { isFinished, type DownloadProgress } from "./rows";

export interface JobProgress {
  filesDone: number;
  filesTotal: number;
  bytesDone: number;
  bytesTotal: number;
  // 0–100, unrounded: while the entry runs and has work left, never below
  // what it was, though the totals may grow.
  percent: number;
  // Bytes per second over the last few seconds.
  speed: number;
  // At that speed; null while there is no speed or no known size.
  secondsLeft: number | null;
}

// The speed is what arrived over this span, sampled this often, and is not
// told from a shorter span than the last.
const SPEED_WINDOW_MS = 5_000;
const SAMPLE_EVERY_MS = 250;
const SPEED_MIN_SPAN_MS = 1_000;

interface FileCount {
  total: number;
  done: number;
  ended: boolean;
}

export class JobCounter {
  private readonly files = new Map<string, FileCount>();
  private filesDone = 0;
  private bytesDone = 0;
  private bytesTotal = 0;
  private percent = 0;
  private samples: { at: number; bytes: number }[] = [];

  add(record: DownloadProgress) {
    // Work that asks a catalogue first is not a file.
    if (record.status === "requesting") return;
    let file = this.files.get(record.id);
    if (!file) {
      file = { total: 0, done: 0, ended: false };
      this.files.set(record.id, file);
    }
    // A file that ended, however it ended, has nothing more to come: it
    // counts as done in full, and a later try of it changes nothing here.
    if (file.ended) return;
    const ended = isFinished(record);
    const total = Math.max(file.total, record.total, record.downloaded);
    const done = ended ? total : Math.max(file.done, record.downloaded);
    this.bytesTotal += total - file.total;
    this.bytesDone += done - file.done;
    if (ended) this.filesDone++;
    Object.assign(file, { total, done, ended });
  }

  // Nothing of the entry runs now: what comes next (an install's files once
  // its version record is in) starts its share and its speed from here,
  // while its files still count.
  idle() {
    this.percent = 0;
    this.samples = [];
  }

  // The figures at `now` (milliseconds), which also samples the speed.
  progress(now: number): JobProgress {
    const last = this.samples.at(-1);
    if (!last || now - last.at >= SAMPLE_EVERY_MS) this.samples.push({ at: now, bytes: this.bytesDone });
    while (this.samples.length > 2 && this.samples[1].at <= now - SPEED_WINDOW_MS) this.samples.shift();
    const first = this.samples[0];
    const span = now - first.at;
    const speed = span >= SPEED_MIN_SPAN_MS ? ((this.bytesDone - first.bytes) * 1000) / span : 0;
    const filesTotal = this.files.size;
    const exact =
      this.bytesTotal > 0 ? (this.bytesDone / this.bytesTotal) * 100 : filesTotal > 0 ? (this.filesDone / filesTotal) * 100 : 0;
    // Having done all it announced is as good as resting: what joins after
    // that starts the share afresh.
    this.percent = Math.max(this.percent >= 100 ? 0 : this.percent, exact);
    const left = this.bytesTotal - this.bytesDone;
    return {
      filesDone: this.filesDone,
      filesTotal,
      bytesDone: this.bytesDone,
      bytesTotal: this.bytesTotal,
      percent: this.percent,
      speed,
      secondsLeft: speed > 0 && this.bytesTotal > 0 ? left / speed : null,
    };
  }
}

// The title bar's figure for all entries at once, weighted by their bytes
// (by their files while no size is known); 100 when nothing runs.
export function overallProgress(jobs: JobProgress[]): number {
  if (jobs.length === 0) return 100;
  const byBytes = jobs.some((j) => j.bytesTotal > 0);
  const weight = (j: JobProgress) => (byBytes ? j.bytesTotal : j.filesTotal);
  const total = jobs.reduce((sum, j) => sum + weight(j), 0);
  if (total === 0) return 0;
  return Math.round(jobs.reduce((sum, j) => sum + j.percent * weight(j), 0) / total);
}

export function totalSpeed(jobs: JobProgress[]): number {
  return jobs.reduce((sum, j) => sum + j.speed, 0);
}
