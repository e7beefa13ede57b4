// SPDX-License-Identifier: MIT
// The game version and loader version pickers, what went wrong with their
// lists, and the switch that offers snapshots too.
import { useState } from "react";
import { useT } from "../../i18n/language";
import { formatError } from "../../lib/errors";
import { Label, inputClass } from "./fields";
import { offeredVersions, withVersion, type CreateForm } from "./form";
import type { SetForm } from "./useCreateForm";
import type { VersionChoice } from "./useVersionChoice";

export function VersionPickers(props: {
  form: CreateForm;
  setForm: SetForm;
  choice: VersionChoice;
  onVersionPicked: () => void;
}) {
  const t = useT();
  const { form, setForm } = props;
  const { versions, versionsError, supportedList, supported, versionList } = props.choice;
  const [snapshots, setSnapshots] = useState(false);
  const vanilla = form.loader === "vanilla";
  const supportedLoading = !vanilla && (supportedList === undefined || supportedList.status === "loading");
  const versionsLoading = (versions === null && versionsError === null) || supportedLoading;
  const shown = offeredVersions(versions ?? [], snapshots, supported);
  const loaderVersions = versionList?.status === "ready" ? versionList.items : [];
  const noLoaderVersion = !vanilla && versionList?.status === "ready" && loaderVersions.length === 0;
  // Lists failing for one cause (no network) say so once.
  const listProblems = [
    ...new Set(
      [
        versionsError === null ? null : formatError(versionsError, t),
        !vanilla && supportedList?.status === "error" ? formatError(supportedList.error, t) : null,
        !vanilla && versionList?.status === "error" ? formatError(versionList.error, t) : null,
        noLoaderVersion
          ? t("create.loaderVersionNone", { loader: t(`instances.loaders.${form.loader}`), version: form.version })
          : null,
      ].filter((text): text is string => typeof text === "string" && text !== ""),
    ),
  ];

  return (
    <>
      <div className={vanilla ? "" : "grid grid-cols-2 gap-3"}>
        <Label text={t("create.version")} htmlFor="create-version">
          <select
            id="create-version"
            className={inputClass}
            value={form.version}
            disabled={versions === null || versionsLoading}
            onChange={(e) => {
              props.onVersionPicked();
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
              className={inputClass}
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
    </>
  );
}
