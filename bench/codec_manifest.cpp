// SPDX-License-Identifier: MIT
// Decoding a version-manifest-shaped document of about 1 MB into records, against
// nlohmann parsing the same text into a value tree.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace bench {

struct Latest {
  std::string release;
  std::string snapshot;
};
CORVANE_RECORD(Latest, "Latest", field(&Latest::release, "release"), field(&Latest::snapshot, "snapshot"))

struct ManifestVersion {
  std::string id;
  std::string type;
  std::string url;
  std::string time;
  std::string release_time;
  std::string sha1;
  std::uint32_t compliance_level = 0;
};
CORVANE_RECORD(ManifestVersion, "ManifestVersion", field(&ManifestVersion::id, "id"),
               field(&ManifestVersion::type, "type"), field(&ManifestVersion::url, "url"),
               field(&ManifestVersion::time, "time"), field(&ManifestVersion::release_time, "releaseTime"),
               field(&ManifestVersion::sha1, "sha1"),
               field(&ManifestVersion::compliance_level, "complianceLevel").defaulted())

struct VersionManifest {
  Latest latest;
  std::vector<ManifestVersion> versions;
};
CORVANE_RECORD(VersionManifest, "VersionManifest", field(&VersionManifest::latest, "latest"),
               field(&VersionManifest::versions, "versions"))

std::string make_manifest() {
  VersionManifest m{{"1.21.4", "25w02a"}, {}};
  for (int i = 0; m.versions.size() < 4200; ++i) {
    std::string id = fmt::format("1.{}.{}", i / 10, i % 10);
    std::string sha1 = fmt::format("{:040x}", static_cast<std::uint64_t>(i) * 2654435761u);
    m.versions.push_back(ManifestVersion{
        id, i % 3 == 0 ? "snapshot" : "release",
        fmt::format("https://piston-meta.example/v1/packages/{}/{}.json", sha1, id),
        "2024-12-03T10:24:57+00:00", "2024-12-03T10:12:57+00:00", sha1, static_cast<std::uint32_t>(i % 2)});
  }
  return corvane::base::codec::to_json_pretty(m);
}

const std::string& manifest() {
  static const std::string text = make_manifest();
  return text;
}

void BM_DecodeRecords(benchmark::State& state) {
  const auto& text = manifest();
  for (auto _ : state) {
    auto m = corvane::base::codec::from_json<VersionManifest>(text);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeRecords);

void BM_NlohmannParse(benchmark::State& state) {
  const auto& text = manifest();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse);

void BM_ReadFreeValue(benchmark::State& state) {
  const auto& text = manifest();
  for (auto _ : state) {
    auto j = corvane::base::codec::from_json<nlohmann::json>(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadFreeValue);

void BM_WriteCompact(benchmark::State& state) {
  auto m = *corvane::base::codec::from_json<VersionManifest>(manifest());
  for (auto _ : state) {
    auto text = corvane::base::codec::to_json(m);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteCompact);

}  // namespace bench

BENCHMARK_MAIN();
