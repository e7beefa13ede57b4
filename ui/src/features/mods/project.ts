// SPDX-License-Identifier: MIT
// The project page of the mod browser: the catalogue's description and
// gallery, its versions with their release notes, and what the project
// depends on. The three are asked for together and each shows on its own
// when it comes; opening another project drops what is still on the way
// for the one before.
import { create } from "zustand";
import type { ChangelogEntry, ModWikiInfo, ProjectDependency } from "../../generated/backend";
import { invoke } from "../../lib/bridge";
import type { ModSource } from "./search";

export type Loaded<T> = { state: "loading" } | { state: "done"; value: T } | { state: "failed"; error: unknown };

export interface OpenProject {
  // The slug (Modrinth) or the decimal id (CurseForge).
  key: string;
  source: ModSource;
  title: string;
  iconUrl: string | null;
}

interface ProjectState {
  project: OpenProject | null;
  wiki: Loaded<ModWikiInfo>;
  versions: Loaded<ChangelogEntry[]>;
  dependencies: Loaded<ProjectDependency[]>;
  // The dependencies are those of the first version fitting the browser's filters.
  open: (project: OpenProject, filters: { minecraftVersion: string | null; loader: string | null }) => void;
  close: () => void;
}

const loading = { state: "loading" } as const;
let latest = 0;

export const useModProject = create<ProjectState>((set) => {
  const follow = <K extends "wiki" | "versions" | "dependencies">(
    ticket: number,
    key: K,
    request: Promise<ProjectState[K] extends Loaded<infer T> ? T : never>,
  ) =>
    request.then(
      (value) => ticket === latest && set({ [key]: { state: "done", value } } as Partial<ProjectState>),
      (error) => {
        if (ticket !== latest) return;
        console.error(`Failed to load the project's ${key}:`, error);
        set({ [key]: { state: "failed", error } } as Partial<ProjectState>);
      },
    );
  return {
    project: null,
    wiki: loading,
    versions: loading,
    dependencies: loading,
    open: (project, filters) => {
      const ticket = ++latest;
      set({ project, wiki: loading, versions: loading, dependencies: loading });
      const { key: slug, source } = project;
      void follow(ticket, "wiki", invoke("get_mod_wiki", { slug, source }));
      void follow(ticket, "versions", invoke("get_mod_changelog", { slug, source }));
      void follow(ticket, "dependencies", invoke("get_project_dependencies", { slug, source, ...filters }));
    },
    close: () => {
      latest++;
      set({ project: null });
    },
  };
});
