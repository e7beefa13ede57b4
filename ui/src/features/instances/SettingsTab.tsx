// SPDX-License-Identifier: MIT
// The settings tab of an instance's details: what update_instance takes
// (name, memory, Java, arguments, launch hooks, notes), its group and its
// picture. The form is sent as a whole; the group and the picture change at once.
import { useEffect, useState, type ChangeEvent } from "react";
import type { JavaInstallation } from "../../generated/backend";
import { ErrorText } from "../../components/ErrorText";
import { Label, inputClass } from "../../components/fields";
import { useT } from "../../i18n/language";
import { invoke, pickFile } from "../../lib/bridge";
import { formOf, updatesOf, type EditForm, type EditProblem } from "./editForm";
import { groupOf, useGroups } from "./groups";
import { InstancePicture } from "./InstanceCard";
import { usePictures } from "./pictures";
import { useInstances, type ListedInstance } from "./store";

const NEW_GROUP = "__new__";

function GroupField({ instance }: { instance: ListedInstance }) {
  const t = useT();
  const { groups, load, place } = useGroups();
  const [newName, setNewName] = useState<string | null>(null);
  const [error, setError] = useState<unknown>(null);
  useEffect(() => {
    load().catch(setError);
  }, [load]);
  const current = groupOf(groups, instance.id);
  const run = (action: Promise<void>) => {
    setError(null);
    action.catch(setError);
  };
  return (
    <Label text={t("instances.edit.group")} htmlFor="edit-group">
      <select
        id="edit-group"
        className={inputClass}
        value={newName !== null ? NEW_GROUP : (current?.id ?? "")}
        onChange={(e) => {
          if (e.target.value === NEW_GROUP) return setNewName("");
          setNewName(null);
          run(place(instance.id, e.target.value === "" ? null : { id: e.target.value }));
        }}
      >
        <option value="">{t("instances.edit.groupNone")}</option>
        {groups.map((g) => (
          <option key={g.id} value={g.id}>
            {g.name}
          </option>
        ))}
        <option value={NEW_GROUP}>{t("instances.edit.groupNew")}</option>
      </select>
      {newName !== null && (
        <div className="flex gap-2">
          <input
            className={inputClass}
            aria-label={t("instances.edit.groupNewName")}
            placeholder={t("instances.edit.groupNewName")}
            value={newName}
            onChange={(e) => setNewName(e.target.value)}
          />
          <button
            type="button"
            className="rounded bg-white/10 px-3 text-sm hover:bg-white/20 disabled:opacity-40"
            disabled={newName.trim() === ""}
            onClick={() => {
              run(place(instance.id, { name: newName.trim() }));
              setNewName(null);
            }}
          >
            {t("instances.edit.groupCreate")}
          </button>
        </div>
      )}
      {error !== null && <ErrorText error={error} />}
    </Label>
  );
}

function PictureField({ instance }: { instance: ListedInstance }) {
  const t = useT();
  const reload = usePictures((s) => s.reload);
  const hasPicture = usePictures((s) => Boolean(s.pictures.get(instance.id)));
  const [error, setError] = useState<unknown>(null);
  const change = async (action: () => Promise<unknown>) => {
    setError(null);
    try {
      await action();
      await reload(instance.id);
    } catch (e) {
      setError(e);
    }
  };
  const choose = async () => {
    const path = await pickFile({
      title: t("instances.edit.pictureTitle"),
      filters: [{ name: t("instances.edit.pictureFilter"), extensions: ["png", "jpg", "jpeg", "gif", "webp"] }],
    });
    if (path) await invoke("set_instance_image", { id: instance.id, imagePath: path });
  };
  return (
    <div className="space-y-1">
      <p className="text-xs text-white/60">{t("instances.edit.picture")}</p>
      <div className="flex items-center gap-3">
        <InstancePicture instance={instance} size={40} />
        <button type="button" className="rounded bg-white/10 px-3 py-1 text-sm hover:bg-white/20" onClick={() => void change(choose)}>
          {t("instances.edit.pictureChoose")}
        </button>
        {hasPicture && (
          <button
            type="button"
            className="rounded px-3 py-1 text-sm hover:bg-white/10"
            onClick={() => void change(() => invoke("remove_instance_image", { id: instance.id }))}
          >
            {t("instances.edit.pictureRemove")}
          </button>
        )}
      </div>
      {error !== null && <ErrorText error={error} />}
    </div>
  );
}

// The runtimes the user registered or Corvane downloaded, offered for the Java path.
function useJavaRuntimes() {
  const [runtimes, setRuntimes] = useState<JavaInstallation[]>([]);
  useEffect(() => {
    invoke("list_java_installations")
      .then(setRuntimes)
      .catch((e) => console.error("Failed to list Java runtimes:", e));
  }, []);
  return runtimes;
}

export function SettingsTab({ instance }: { instance: ListedInstance }) {
  const t = useT();
  const updateInstance = useInstances((s) => s.updateInstance);
  const busy = useInstances((s) => s.operatingInstances.has(instance.id));
  const runtimes = useJavaRuntimes();
  const [form, setForm] = useState<EditForm>(() => formOf(instance));
  const [problem, setProblem] = useState<EditProblem | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [saved, setSaved] = useState(false);
  // Another instance, or stored values changed elsewhere, start the form
  // anew; a new status or play time leaves the user's edits alone.
  const stored = JSON.stringify(formOf(instance));
  useEffect(() => {
    setForm(JSON.parse(stored) as EditForm);
    setProblem(null);
  }, [instance.id, stored]);
  const server = instance.instance_type === "server";
  const bind = (field: keyof EditForm) => ({
    id: `edit-${field}`,
    className: inputClass,
    value: form[field],
    onChange: (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => {
      setSaved(false);
      setForm((f) => ({ ...f, [field]: e.target.value }));
    },
  });
  const save = async () => {
    const outcome = updatesOf(instance, form);
    setError(null);
    setSaved(false);
    if ("problem" in outcome) return setProblem(outcome.problem);
    setProblem(null);
    if (Object.keys(outcome.updates).length === 0) return setSaved(true);
    if (await updateInstance(instance.id, outcome.updates)) setSaved(true);
    else setError(useInstances.getState().error);
  };
  return (
    <form
      className="space-y-3"
      data-testid="instance-settings"
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      <Label text={t("instances.edit.name")} htmlFor="edit-name">
        <input {...bind("name")} />
      </Label>
      <GroupField instance={instance} />
      <PictureField instance={instance} />
      <div className="grid grid-cols-2 gap-2">
        <Label text={t("instances.edit.memoryMin")} htmlFor="edit-memoryMin">
          <input {...bind("memoryMin")} inputMode="numeric" />
        </Label>
        <Label text={t("instances.edit.memoryMax")} htmlFor="edit-memoryMax">
          <input {...bind("memoryMax")} inputMode="numeric" />
        </Label>
      </div>
      <Label text={t("instances.edit.javaPath")} htmlFor="edit-javaPath" hint={t("instances.edit.javaPathHint")}>
        <input {...bind("javaPath")} list="edit-java-runtimes" placeholder={t("instances.edit.javaPathAuto")} />
        <datalist id="edit-java-runtimes">
          {runtimes.map((r) => (
            <option key={r.id} value={r.path}>
              {`Java ${r.version}${r.vendor ? ` · ${r.vendor}` : ""}`}
            </option>
          ))}
        </datalist>
      </Label>
      <Label text={t("instances.edit.javaArgs")} htmlFor="edit-javaArgs">
        <input {...bind("javaArgs")} placeholder={t("instances.edit.emptyMeansGlobal")} />
      </Label>
      {!server && (
        <Label text={t("instances.edit.gameArgs")} htmlFor="edit-gameArgs">
          <input {...bind("gameArgs")} placeholder={t("instances.edit.emptyMeansGlobal")} />
        </Label>
      )}
      <fieldset className="space-y-2 rounded border border-white/10 p-2">
        <legend className="px-1 text-xs text-white/60">{t("instances.edit.hooks")}</legend>
        <Label text={t("instances.edit.preLaunch")} htmlFor="edit-preLaunch">
          <input {...bind("preLaunch")} />
        </Label>
        <Label text={t("instances.edit.wrapper")} htmlFor="edit-wrapper">
          <input {...bind("wrapper")} />
        </Label>
        <Label text={t("instances.edit.postExit")} htmlFor="edit-postExit">
          <input {...bind("postExit")} />
        </Label>
        <p className="text-xs text-white/40">{t("instances.edit.hooksHint")}</p>
      </fieldset>
      <Label text={t("instances.edit.notes")} htmlFor="edit-notes">
        <textarea {...bind("notes")} rows={3} />
      </Label>
      {problem !== null && (
        <p role="alert" className="text-sm text-red-300">
          {t(`instances.edit.problems.${problem}`)}
        </p>
      )}
      {error !== null && <ErrorText error={error} />}
      <div className="flex items-center gap-2">
        <button type="submit" disabled={busy} className="rounded bg-emerald-700 px-4 py-1.5 text-sm hover:bg-emerald-600 disabled:opacity-50">
          {t("instances.edit.save")}
        </button>
        <button
          type="button"
          className="rounded px-3 py-1.5 text-sm hover:bg-white/10"
          onClick={() => {
            setForm(formOf(instance));
            setProblem(null);
            setSaved(false);
          }}
        >
          {t("instances.edit.reset")}
        </button>
        {saved && (
          <span role="status" className="text-xs text-emerald-300">
            {t("instances.edit.saved")}
          </span>
        )}
      </div>
    </form>
  );
}
