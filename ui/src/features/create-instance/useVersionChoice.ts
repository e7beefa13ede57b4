// SPDX-License-Identifier: MIT
// The lists behind the form's version pickers: the game's versions, and for
// the chosen loader the game versions it supports and its own versions. The
// loader's lists are asked for whenever the loader or the game version
// changes, and again when the user picks the loader anew after a failure.
import { useEffect, useState } from "react";
import { invoke } from "../../lib/bridge";
import { keepSupported, supportedVersions, type CreateForm, type GameVersion, type Loader } from "./form";
import { loaderVersionsKey, useLoaderLists } from "./loaderLists";
import type { SetForm } from "./useCreateForm";

function useGameVersions() {
  const [versions, setVersions] = useState<GameVersion[] | null>(null);
  const [error, setError] = useState<unknown>(null);
  useEffect(() => {
    invoke("fetch_minecraft_versions")
      .then(setVersions)
      .catch(setError);
  }, []);
  return { versions, versionsError: error };
}

export function useVersionChoice(form: CreateForm, setForm: SetForm) {
  const game = useGameVersions();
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
  return { ...game, supportedList, supported, versionList, ask };
}

export type VersionChoice = ReturnType<typeof useVersionChoice>;
