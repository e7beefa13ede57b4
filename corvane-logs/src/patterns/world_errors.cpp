// SPDX-License-Identifier: MIT
// Damaged world files and damaged NBT data.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> world_corrupt(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("world_corrupt_", n, "World file corruption", "World/region files may be corrupted",
                 Critical, CorruptedFile, line,
                 {solution("Restore from backup", "Use the latest world backup", std::nullopt, Medium, 90),
                  solution("Use MCA Selector", "Remove corrupted chunks with MCA Selector tool", std::nullopt,
                           Hard, 70)});
}

std::optional<DetectedProblem> nbt_error(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("nbt_error_", n, "NBT data error", "NBT data for entity or block is corrupted", Error,
                 CorruptedFile, line,
                 {solution("Remove problematic entity", "Use NBT editor to remove corrupted data",
                           std::nullopt, Hard, 80)});
}

}  // namespace

std::vector<CrashPattern> world_errors_patterns() {
  return {
      make_pattern(
          R"((?i)(?:region file|chunk at|world save|level\.dat).*(?:corrupt|invalid|damage|failed to load))",
          world_corrupt),
      make_pattern(R"((?i)(?:NBTTagCompound|TagCompound|NBTException|nbt\..*Exception))", nbt_error),
  };
}

}  // namespace corvane::logs
