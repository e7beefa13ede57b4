// SPDX-License-Identifier: MIT
// Features that are not finished yet show only to users who opted in.

export type Stage = "experimental" | "beta";

export const featureStages = {
  coop: "experimental",
  serverSync: "experimental",
  autoSync: "experimental",
  recipeBuilder: "experimental",
  security: "experimental",
  connect: "beta",
  lightTheme: "beta",
} as const satisfies Record<string, Stage>;

export type Feature = keyof typeof featureStages;

export function isFeatureAvailable(feature: Feature, experimentalFeatures: boolean): boolean {
  return featureStages[feature] !== "experimental" || experimentalFeatures;
}
