// SPDX-License-Identifier: MIT
// Settings → Game: the Java runtimes. Registered and downloaded ones can be
// made active for their Java version and tested; downloaded ones removed;
// runtimes found on this machine registered; a version downloaded.
import { Loader2 } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import type { DetectedJava, JavaInstallation } from "../../generated/backend";
import { ErrorText } from "../../components/ErrorText";
import { inputClass } from "../../components/fields";
import { useT } from "../../i18n/language";
import { useInstances } from "../instances/store";
import { downloadKey, useJava, type JavaTest } from "./store";

const buttonClass = "rounded bg-white/10 px-3 py-1 text-sm hover:bg-white/20 disabled:opacity-40";
const downloadable = [8, 17, 21];

function Section({ title, children, testId }: { title: string; children: ReactNode; testId?: string }) {
  return (
    <section className="space-y-2 rounded border border-white/10 p-4" data-testid={testId}>
      <h3 className="font-medium">{title}</h3>
      {children}
    </section>
  );
}

function TestResult({ test }: { test: JavaTest | undefined }) {
  const t = useT();
  if (!test) return null;
  if (test.state === "testing") return <p className="text-xs text-white/60">{t("java.testing")}</p>;
  if (test.state === "failed") return <ErrorText error={test.error} />;
  const { java, fit } = test;
  const works = !fit || fit.result.status === "Compatible";
  return (
    <div role="status" data-testid="java-test" className={`text-xs ${works ? "text-emerald-300" : "text-amber-200"}`}>
      <p>
        {t("java.testFound", { version: java.version })}
        {java.vendor && ` · ${java.vendor}`}
      </p>
      {fit && (
        <p>
          {fit.result.status === "Compatible"
            ? t("java.fits", { version: fit.version })
            : `${t(fit.result.status === "Warning" ? "java.fitsWithWarning" : "java.doesNotFit", { version: fit.version })}: ${fit.result.message}`}
        </p>
      )}
    </div>
  );
}

function Runtime(props: { title: string; path: string; badges: string[]; children: ReactNode; testId: string }) {
  const tests = useJava((s) => s.tests);
  return (
    <li data-testid={props.testId} data-path={props.path} className="space-y-1 rounded bg-white/5 px-3 py-2">
      <div className="flex items-center justify-between gap-3">
        <span className="min-w-0">
          <span className="flex items-center gap-2">
            <span className="font-medium">{props.title}</span>
            {props.badges.map((badge) => (
              <span key={badge} className="rounded bg-white/10 px-1.5 text-xs">
                {badge}
              </span>
            ))}
          </span>
          <span className="block truncate font-mono text-xs text-white/50" title={props.path}>
            {props.path}
          </span>
        </span>
        <span className="flex shrink-0 gap-2">{props.children}</span>
      </div>
      <TestResult test={tests[props.path]} />
    </li>
  );
}

function Installed({ java, gameVersion }: { java: JavaInstallation; gameVersion: string | null }) {
  const t = useT();
  const { active, busy, makeActive, remove, test } = useJava();
  const isActive = active[java.version] === java.path;
  const badges = [t(java.is_auto_installed ? "java.downloaded" : "java.registered")];
  if (isActive) badges.push(t("java.active"));
  return (
    <Runtime testId="java-installed" title={`Java ${java.version}${java.vendor ? ` · ${java.vendor}` : ""}`} path={java.path} badges={badges}>
      {!isActive && (
        <button className={buttonClass} disabled={busy.has(java.path)} onClick={() => void makeActive(java.version, java.path)}>
          {t("java.makeActive")}
        </button>
      )}
      <button className={buttonClass} onClick={() => void test(java.path, gameVersion)}>
        {t("java.test")}
      </button>
      {java.is_auto_installed && (
        <button
          className="rounded px-3 py-1 text-sm text-red-300 hover:bg-red-900/40 disabled:opacity-40"
          disabled={busy.has(`remove:${java.version}`)}
          onClick={() => void remove(java.version)}
        >
          {t("java.remove")}
        </button>
      )}
    </Runtime>
  );
}

function Detected({ java, gameVersion }: { java: DetectedJava; gameVersion: string | null }) {
  const t = useT();
  const { busy, register, test } = useJava();
  return (
    <Runtime testId="java-detected" title={`Java ${java.version}${java.vendor ? ` · ${java.vendor}` : ""}`} path={java.path} badges={[]}>
      <button className={buttonClass} disabled={busy.has(java.path)} onClick={() => void register(java.path)}>
        {t("java.register")}
      </button>
      <button className={buttonClass} onClick={() => void test(java.path, gameVersion)}>
        {t("java.test")}
      </button>
    </Runtime>
  );
}

export function JavaSettings() {
  const t = useT();
  const { installations, detected, scanning, loaded, busy, error, load, scan, register, download } = useJava();
  const gameVersions = [...new Set(useInstances((s) => s.instances).map((i) => i.version))];
  const [gameVersion, setGameVersion] = useState<string | null>(null);
  const [path, setPath] = useState("");
  const [major, setMajor] = useState(17);
  useEffect(() => {
    void load();
    void scan();
  }, [load, scan]);
  const checkedVersion = gameVersion ?? gameVersions[0] ?? null;
  const found = (detected ?? []).filter((j) => !j.is_already_added);
  const downloading = busy.has(downloadKey(major));
  return (
    <div className="max-w-3xl space-y-4" data-testid="java-settings">
      <p className="text-sm text-white/60">{t("java.intro")}</p>
      {gameVersions.length > 0 && (
        <label className="flex items-center gap-2 text-sm text-white/70">
          {t("java.checkAgainst")}
          <select
            className="rounded border border-white/15 bg-black/30 px-2 py-1"
            value={checkedVersion ?? ""}
            onChange={(e) => setGameVersion(e.target.value)}
          >
            {gameVersions.map((v) => (
              <option key={v}>{v}</option>
            ))}
          </select>
        </label>
      )}
      {error !== null && <ErrorText error={error} testId="java-error" />}
      <Section title={t("java.installedTitle")} testId="java-installed-list">
        {!loaded ? (
          <p>{t("common.loading")}</p>
        ) : installations.length === 0 ? (
          <p className="text-sm text-white/60">{t("java.noneInstalled")}</p>
        ) : (
          <ul className="space-y-2">
            {installations.map((java) => (
              <Installed key={java.id} java={java} gameVersion={checkedVersion} />
            ))}
          </ul>
        )}
      </Section>
      <Section title={t("java.detectedTitle")} testId="java-detected-list">
        <div className="flex items-center gap-2">
          <button className={buttonClass} disabled={scanning} onClick={() => void scan()}>
            {t("java.scan")}
          </button>
          {scanning && <Loader2 size={14} className="animate-spin" />}
        </div>
        {detected !== null && found.length === 0 && <p className="text-sm text-white/60">{t("java.noneDetected")}</p>}
        <ul className="space-y-2">
          {found.map((java) => (
            <Detected key={java.path} java={java} gameVersion={checkedVersion} />
          ))}
        </ul>
      </Section>
      <Section title={t("java.byPathTitle")}>
        <form
          className="flex gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            if (path.trim() !== "") void register(path.trim()).then(() => setPath(""));
          }}
        >
          <input className={inputClass} aria-label={t("java.path")} placeholder={t("java.pathPlaceholder")} value={path} onChange={(e) => setPath(e.target.value)} />
          <button type="submit" className={buttonClass} disabled={path.trim() === "" || busy.has(path.trim())}>
            {t("java.register")}
          </button>
        </form>
      </Section>
      <Section title={t("java.downloadTitle")}>
        <p className="text-sm text-white/60">{t("java.downloadHint")}</p>
        <div className="flex items-center gap-2">
          <select
            aria-label={t("java.downloadVersion")}
            className="rounded border border-white/15 bg-black/30 px-2 py-1.5 text-sm"
            value={major}
            onChange={(e) => setMajor(Number(e.target.value))}
          >
            {downloadable.map((m) => (
              <option key={m} value={m}>
                Java {m}
              </option>
            ))}
          </select>
          <button className={buttonClass} disabled={downloading} onClick={() => void download(major)}>
            {t("java.download")}
          </button>
          {downloading && (
            <span role="status" className="flex items-center gap-2 text-sm text-sky-300">
              <Loader2 size={14} className="animate-spin" />
              {t("java.downloading", { version: major })}
            </span>
          )}
        </div>
      </Section>
    </div>
  );
}
