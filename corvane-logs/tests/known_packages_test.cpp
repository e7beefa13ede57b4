// SPDX-License-Identifier: MIT
// One table of known packages serves the culprit search (which mod owns a
// stack frame) and the code-owner classifier (whose code a class name is).
#include "lib/known_packages.hpp"

#include <gtest/gtest.h>

#include <string>

#include "corvane/base/utils.hpp"
#include "corvane/logs/analysis.hpp"
#include "patterns/build.hpp"

namespace corvane::logs {
namespace {

std::vector<std::string> lower_segments(std::string_view name) {
  std::vector<std::string> out;
  for (std::size_t start = 0;;) {
    const std::size_t dot = name.find('.', start);
    out.push_back(base::to_lower_unicode(name.substr(start, dot - start)));
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

TEST(KnownPackages, EveryRowCanDecide) {
  const auto rows = known_packages();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto later = lower_segments(rows[i].prefix);
    for (std::size_t j = 0; j < i; ++j) {
      const auto earlier = lower_segments(rows[j].prefix);
      const bool shadowed =
          earlier.size() <= later.size() && std::equal(earlier.begin(), earlier.end(), later.begin());
      EXPECT_FALSE(shadowed) << rows[i].prefix << " lies below " << rows[j].prefix;
    }
  }
}

TEST(KnownPackages, BothReadersAnswerTheTablesOwner) {
  for (const auto& row : known_packages()) {
    const std::string prefix(row.prefix);
    EXPECT_EQ(code_owner_label(prefix + ".Probe"), row.owner) << prefix;
    // The culprit search names mods only, and passes over the libraries it never blames.
    const auto culprit = mod_id_from_frame(prefix + ".Probe.run");
    if (culprit) {
      EXPECT_EQ(*culprit, row.owner) << prefix;
    }
    if (row.owner.starts_with("__")) {
      EXPECT_EQ(culprit, std::nullopt) << prefix;
    }
  }
}

TEST(KnownPackages, RowsOnceKeptByOnlyOneReaderServeBoth) {
  struct Case {
    std::string_view name;
    std::string_view mod;
  };
  for (const auto& c : {Case{"ca.fxco.moreculling.render.Cull", "moreculling"},
                        Case{"com.tom.storagemod.tile.Inventory", "toms_storage"},
                        Case{"xaero.common.minimap.Render", "xaerominimap"},
                        Case{"electroblob.wizardry.spell.Spell", "electroblobs-wizardry"},
                        Case{"com.github.alexthe666.iceandfire.entity.Dragon", "iceandfire"},
                        Case{"dev.kosmx.playerAnim.core.Anim", "playeranimator"},
                        Case{"ovh.corail.tombstone.block.Grave", "tombstone"},
                        Case{"dev.latvian.mods.kubejs.script.Script", "kubejs"}}) {
    EXPECT_EQ(mod_id_from_frame(std::string(c.name) + ".run"), c.mod) << c.name;
    EXPECT_EQ(code_owner_label(c.name), c.mod) << c.name;
  }
}

}  // namespace
}  // namespace corvane::logs
