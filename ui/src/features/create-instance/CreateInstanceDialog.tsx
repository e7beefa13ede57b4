// SPDX-License-Identifier: MIT
import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import {
  buildRequest,
  FALLBACK_TOTAL_MEMORY,
  initialForm,
  keepSupported,
  loaders,
  memoryStep,
  offeredVersions,
  supportedVersions,
  withLoader,
  withMemoryMax,
  withMemoryMin,
  withVersion,
  type CreateForm,
  type GameVersion,
  type Loader,
} from "./form";
import { invoke } from "../../lib/bridge";
import { formatError } from "../../lib/errors";
import { readCurrentGame } from "../../lib/storage";
import { useT } from "../../i18n/language";
import { useInstances } from "../instances/store";
import { loaderVersionsKey, useLoaderLists } from "./loaderLists";
import { useNavigation } from "../../lib/navigation";

const input =
  "w-full rounded border border-white/15 bg-black/30 px-3 py-2 text-sm focus:border-emerald-500 focus:outline-none disabled:opacity-50";

function Label({ text, htmlFor, children }: { text: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="space-y-1">
      <label htmlFor={htmlFor} className="block text-sm text-white/70">
        {text}
      </label>
      {children}
    </div>
  );
}

function Slider(props: {
  id: string;
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  disabled: boolean;
  onChange: (v: number) => void;
}) {
  const t = useT();
  return (
    <Label text={`${props.label}: ${t("create.memoryValue", { value: props.value })}`} htmlFor={props.id}>
      <input
        id={props.id}
        type="range"
        className="w-full accent-emerald-500"
        min={props.min}
        max={Math.max(props.min, props.max)}
        step={props.step}
        value={props.value}
        disabled={props.disabled}
        onChange={(e) => props.onChange(Number(e.target.value))}
      />
    </Label>
  );
}

function useVersions() {
  const [versions, setVersions] = useState<GameVersion[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    invoke("fetch_minecraft_versions")
      .then(setVersions)
      .catch((e) => setError(formatError(e)));
  }, []);
  return { versions, error };
}

// The loader's lists for the form's choice: asked for whenever the loader or
// the game version changes, and again when the user picks the loader anew
// after a failure.
function useLoaderChoice(form: CreateForm, setForm: (update: (f: CreateForm) => CreateForm) => void) {
  const loadSupported = useLoaderLists((s) => s.loadSupported);
  const loadVersions = useLoaderLists((s) => s.loadVersions);
  const supportedList = useLoaderLists((s) => s.supported[form.loader]);
  const versionList = useLoaderLists((s) => s.versions[loaderVersionsKey(form.loader, form.version)]);
  const ask = (loader: Loader, version: string) => {
    if (loader === "vanilla") return;
    void loadSupported(loader);
    if (version !== "") void loadVersions(loader, version);
  };
  useEffect(() => ask(form.loader, form.version), [form.loader, form.version]);
  const supported = supportedVersions(form.loader, supportedList);
  useEffect(() => setForm((f) => keepSupported(f, supported)), [supported, setForm]);
  return { supportedList, supported, versionList, ask };
}

// Memory defaults: the machine's total and the user's saved defaults.
function useMemoryDefaults(setForm: (update: (f: CreateForm) => CreateForm) => void) {
  const [total, setTotal] = useState(FALLBACK_TOTAL_MEMORY);
  useEffect(() => {
    invoke("get_total_memory")
      .then((mb) => {
        if (mb <= 0) return;
        setTotal(mb);
        setForm((f) => (f.memoryMin === 512 ? { ...f, memoryMin: memoryStep(mb) } : f));
      })
      .catch((e) => console.error("Failed to get total memory:", e));
    invoke("get_settings")
      .then((s) =>
        setForm((f) => ({
          ...f,
          memoryMin: f.memoryMin === 512 ? s.default_memory_min : f.memoryMin,
          memoryMax: f.memoryMax === 2048 ? s.default_memory_max : f.memoryMax,
        })),
      )
      .catch((e) => console.error("Failed to get default memory settings:", e));
  }, [setForm]);
  return total;
}

function NameDialog(props: { proposal: string; onCreate: (name: string) => void; onClose: () => void }) {
  const t = useT();
  const [name, setName] = useState(props.proposal);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.select(), []);
  const create = () => name.trim() !== "" && props.onCreate(name);
  return (
    <Dialog.Root open onOpenChange={(open) => !open && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-96 -translate-x-1/2 -translate-y-1/2 space-y-3 rounded-lg border border-white/10 bg-[#1a1d24] p-5">
          <Dialog.Title className="font-semibold">{t("create.nameDialogTitle")}</Dialog.Title>
          <Dialog.Description className="text-sm text-white/60">{t("create.nameDialogHint")}</Dialog.Description>
          <input
            ref={field}
            className={input}
            aria-label={t("create.name")}
            value={name}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && create()}
          />
          <div className="flex justify-end gap-2">
            <button className="rounded px-3 py-1.5 text-sm hover:bg-white/10" onClick={props.onClose}>
              {t("common.cancel")}
            </button>
            <button
              className="rounded bg-emerald-700 px-3 py-1.5 text-sm hover:bg-emerald-600 disabled:opacity-50"
              disabled={name.trim() === ""}
              onClick={create}
            >
              {t("create.submit")}
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function CreateFormBody({ onDone }: { onDone: (id: string) => void }) {
  const t = useT();
  const createInstance = useInstances((s) => s.createInstance);
  const [form, setFormState] = useState<CreateForm>(initialForm);
  const setForm = useRef((update: (f: CreateForm) => CreateForm) => setFormState(update)).current;
  const total = useMemoryDefaults(setForm);
  const { versions, error: versionsError } = useVersions();
  const [snapshots, setSnapshots] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [proposal, setProposal] = useState<string | null>(null);
  const step = memoryStep(total);
  const server = form.type === "server";
  const { supportedList, supported, versionList, ask } = useLoaderChoice(form, setForm);
  const vanilla = form.loader === "vanilla";
  const supportedLoading = !vanilla && (supportedList === undefined || supportedList.status === "loading");
  const versionsLoading = (versions === null && !versionsError) || supportedLoading;
  const shown = offeredVersions(versions ?? [], snapshots, supported);
  const loaderVersions = versionList?.status === "ready" ? versionList.items : [];
  const noLoaderVersion = !vanilla && versionList?.status === "ready" && loaderVersions.length === 0;
  // Lists failing for one cause (no network) say so once.
  const listProblems = [
    ...new Set([
      versionsError,
      !vanilla && supportedList?.status === "error" ? supportedList.error : null,
      !vanilla && versionList?.status === "error" ? versionList.error : null,
      noLoaderVersion
        ? t("create.loaderVersionNone", { loader: t(`instances.loaders.${form.loader}`), version: form.version })
        : null,
    ]),
  ].filter((text): text is string => typeof text === "string" && text !== "");

  const create = async (name: string) => {
    setProposal(null);
    setBusy(true);
    setError(null);
    try {
      const created = await createInstance(buildRequest({ ...form, name }, readCurrentGame(localStorage)));
      if (created) onDone(created.id);
      else setError(useInstances.getState().error);
    } catch (e) {
      console.error("Failed to create instance:", e);
      setError(formatError(e));
    } finally {
      setBusy(false);
    }
  };

  const submit = () => {
    if (form.version === "") {
      setError(t("create.noVersion"));
      return;
    }
    if (form.name.trim() === "") {
      setProposal(`${t(`instances.loaders.${form.loader}`)} ${form.version}`);
      return;
    }
    void create(form.name);
  };

  return (
    <form
      className="space-y-4"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <fieldset disabled={busy} className="space-y-4">
        <Label text={t("create.name")} htmlFor="create-name">
          <input
            id="create-name"
            className={input}
            placeholder={t("create.namePlaceholder")}
            value={form.name}
            onChange={(e) => setForm((f) => ({ ...f, name: e.target.value }))}
          />
        </Label>
        <div role="radiogroup" aria-label={t("create.type")} className="flex gap-2">
          {(["client", "server"] as const).map((type) => (
            <button
              key={type}
              type="button"
              role="radio"
              aria-checked={form.type === type}
              onClick={() => setForm((f) => ({ ...f, type }))}
              className={`flex-1 rounded border px-3 py-2 text-sm ${
                form.type === type ? "border-emerald-500 bg-emerald-900/30" : "border-white/15 hover:bg-white/5"
              }`}
            >
              {t(`instances.type.${type}`)}
            </button>
          ))}
        </div>
        <div className="space-y-1">
          <p className="text-sm text-white/70">{t("create.loader")}</p>
          <div role="radiogroup" aria-label={t("create.loader")} className="flex flex-wrap gap-2">
            {loaders.map((loader) => (
              <button
                key={loader}
                type="button"
                role="radio"
                aria-checked={form.loader === loader}
                onClick={() => {
                  setError(null);
                  // Picking the chosen loader again asks anew for a list that failed.
                  if (form.loader === loader) ask(loader, form.version);
                  else setForm((f) => withLoader(f, loader));
                }}
                className={`rounded border px-3 py-1.5 text-sm ${
                  form.loader === loader ? "border-emerald-500 bg-emerald-900/30" : "border-white/15 hover:bg-white/5"
                }`}
              >
                {t(`instances.loaders.${loader}`)}
              </button>
            ))}
          </div>
        </div>
        <div className={vanilla ? "" : "grid grid-cols-2 gap-3"}>
          <Label text={t("create.version")} htmlFor="create-version">
            <select
              id="create-version"
              className={input}
              value={form.version}
              disabled={versions === null || versionsLoading}
              onChange={(e) => {
                setError(null);
                setForm((f) => withVersion(f, e.target.value));
              }}
            >
              <option value="">{versionsLoading ? t("create.versionLoading") : t("create.versionChoose")}</option>
              {shown.map((v) => (
                <option key={v.id} value={v.id}>
                  {v.id}
                </option>
              ))}
            </select>
          </Label>
          {!vanilla && (
            <Label text={t("create.loaderVersion")} htmlFor="create-loader-version">
              <select
                id="create-loader-version"
                className={input}
                value={form.loaderVersion}
                disabled={form.version === "" || versionList?.status !== "ready" || loaderVersions.length === 0}
                onChange={(e) => setForm((f) => ({ ...f, loaderVersion: e.target.value }))}
              >
                <option value="">
                  {versionList?.status === "loading"
                    ? t("create.loaderVersionLoading")
                    : loaderVersions.length > 0
                      ? t("create.loaderVersionLatestOf", { version: loaderVersions[0] })
                      : t("create.loaderVersionLatest")}
                </option>
                {loaderVersions.map((v) => (
                  <option key={v} value={v}>
                    {v}
                  </option>
                ))}
              </select>
            </Label>
          )}
        </div>
        {listProblems.map((text) => (
          <p key={text} role="alert" className="text-xs text-red-300">
            {text}
          </p>
        ))}
        <label className="flex items-center gap-2 text-xs text-white/60">
          <input type="checkbox" checked={snapshots} onChange={(e) => setSnapshots(e.target.checked)} />
          {t("create.showSnapshots")}
        </label>
        {server ? (
          <div className="space-y-2">
            <Slider
              id="create-memory-min"
              label={t("create.memoryMin")}
              value={form.memoryMin}
              min={memoryStep(Math.min(form.memoryMax, total))}
              max={Math.min(form.memoryMax, total)}
              step={memoryStep(Math.min(form.memoryMax, total))}
              disabled={busy}
              onChange={(v) => setForm((f) => withMemoryMin(f, v))}
            />
            <Slider
              id="create-memory-max"
              label={t("create.memoryMax")}
              value={form.memoryMax}
              min={Math.max(512, form.memoryMin)}
              max={total}
              step={step}
              disabled={busy}
              onChange={(v) => setForm((f) => withMemoryMax(f, v))}
            />
            <p className="text-xs text-white/50">{t("create.memoryServerHint")}</p>
            <Label text={t("create.port")} htmlFor="create-port">
              <input
                id="create-port"
                type="number"
                min={1024}
                max={65535}
                className={input}
                value={form.port}
                onChange={(e) => setForm((f) => ({ ...f, port: Number(e.target.value) }))}
              />
            </Label>
          </div>
        ) : (
          <div className="space-y-1">
            <Slider
              id="create-memory"
              label={t("create.memory")}
              value={form.memoryMax}
              min={step}
              max={total}
              step={step}
              disabled={busy}
              onChange={(v) => setForm((f) => withMemoryMax(f, v))}
            />
            <p className="text-xs text-white/50">{t("create.memoryHint")}</p>
          </div>
        )}
        <details className="rounded border border-white/10 p-3">
          <summary className="cursor-pointer text-sm">{t("create.advanced")}</summary>
          <div className="mt-3 space-y-3">
            <p className="text-xs text-white/50">{t("create.emptyMeansGlobal")}</p>
            {!server && (
              <Label text={t("create.username")} htmlFor="create-username">
                <input id="create-username" className={input} value={form.username} onChange={(e) => setForm((f) => ({ ...f, username: e.target.value }))} />
              </Label>
            )}
            <Label text={t("create.javaArgs")} htmlFor="create-java-args">
              <input id="create-java-args" className={input} value={form.javaArgs} onChange={(e) => setForm((f) => ({ ...f, javaArgs: e.target.value }))} />
            </Label>
            {!server && (
              <Label text={t("create.gameArgs")} htmlFor="create-game-args">
                <input id="create-game-args" className={input} value={form.gameArgs} onChange={(e) => setForm((f) => ({ ...f, gameArgs: e.target.value }))} />
              </Label>
            )}
            <Label text={t("create.notes")} htmlFor="create-notes">
              <textarea id="create-notes" className={input} rows={2} value={form.notes} onChange={(e) => setForm((f) => ({ ...f, notes: e.target.value }))} />
            </Label>
          </div>
        </details>
      </fieldset>
      {error !== null && (
        <p role="alert" data-testid="create-error" className="rounded bg-red-900/40 p-2 text-sm text-red-200">
          {error}
        </p>
      )}
      <div className="flex justify-end gap-2">
        <Dialog.Close asChild>
          <button type="button" disabled={busy} className="rounded px-4 py-2 text-sm hover:bg-white/10 disabled:opacity-50">
            {t("common.cancel")}
          </button>
        </Dialog.Close>
        <button type="submit" disabled={busy} className="rounded bg-emerald-700 px-4 py-2 text-sm hover:bg-emerald-600 disabled:opacity-50">
          {busy ? t("create.creating") : t("create.submit")}
        </button>
      </div>
      {proposal !== null && <NameDialog proposal={proposal} onCreate={(name) => void create(name)} onClose={() => setProposal(null)} />}
    </form>
  );
}

export function CreateInstanceDialog() {
  const t = useT();
  const { creating, setCreating, selectInstance, show } = useNavigation();
  return (
    <Dialog.Root open={creating} onOpenChange={setCreating}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/60" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed top-1/2 left-1/2 z-40 max-h-[90vh] w-[34rem] -translate-x-1/2 -translate-y-1/2 overflow-auto rounded-lg border border-white/10 bg-[#1a1d24] p-6"
        >
          <div className="mb-4 flex items-center justify-between">
            <Dialog.Title className="text-lg font-semibold">{t("create.title")}</Dialog.Title>
            <Dialog.Close className="rounded p-1 hover:bg-white/10" aria-label={t("common.close")}>
              <X size={16} />
            </Dialog.Close>
          </div>
          {creating && (
            <CreateFormBody
              onDone={(id) => {
                setCreating(false);
                show("home");
                selectInstance(id);
              }}
            />
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
