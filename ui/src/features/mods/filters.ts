// SPDX-License-Identifier: MIT
// The browser's filters and how they become a search request.
import type { ModSearchRequest, ModSource } from "./search";

export const sources: ModSource[] = ["modrinth", "curseforge"];
export const modLoaders = ["fabric", "forge", "neoforge", "quilt"] as const;
// Modrinth's mod categories; CurseForge ignores them.
export const categories = [
  "adventure",
  "cursed",
  "decoration",
  "economy",
  "equipment",
  "food",
  "game-mechanics",
  "library",
  "magic",
  "management",
  "minigame",
  "mobs",
  "optimization",
  "social",
  "storage",
  "technology",
  "transportation",
  "utility",
  "worldgen",
] as const;
// Both catalogues understand these orders; CurseForge sorts the ones it has
// no field for by popularity.
export const sorts = ["relevance", "downloads", "follows", "newest", "updated"] as const;

export interface Filters {
  query: string;
  source: ModSource;
  // The empty text stands for "any".
  gameVersion: string;
  loader: string;
  category: string;
  sort: (typeof sorts)[number];
}

export function searchRequest(filters: Filters): ModSearchRequest {
  const query = filters.query.trim();
  return {
    query,
    source: filters.source,
    minecraftVersion: filters.gameVersion || null,
    loader: filters.loader || null,
    index: filters.sort,
    categories: filters.source === "modrinth" && filters.category ? [filters.category] : null,
  };
}
