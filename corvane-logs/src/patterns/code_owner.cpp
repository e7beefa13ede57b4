// SPDX-License-Identifier: MIT
// Whose code a Java class or package name belongs to, from the name alone:
// a table of known package prefixes first, then a few text heuristics.
#include <array>

#include "build.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::logs {

namespace {

struct KnownPrefix {
  std::string_view prefix;  // dotted segments, compared segment by segment
  std::string_view owner;   // "__minecraft__", "__loader_<name>__" or a mod id
};

// First fitting row decides. Rows whose author namespace could not be
// established are left out; such names fall through to the heuristics.
constexpr std::array<KnownPrefix, 157> kKnownPrefixes{{
    {"net.minecraftforge", "__loader_forge__"},
    {"net.neoforged", "__loader_neoforge__"},
    {"net.fabricmc", "__loader_fabric__"},
    {"org.quiltmc", "__loader_quilt__"},
    {"net.minecraft", "__minecraft__"},
    {"com.mojang", "__minecraft__"},
    {"com.simibubi.create", "create"},
    {"com.jozufozu.flywheel", "flywheel"},
    {"com.tterrag.registrate", "__library_registrate__"},
    {"com.railwayteam.railways", "railways"},
    {"net.createmod.catnip", "createcatnip"},
    {"com.rbasamoyai.createbigcannons", "createbigcannons"},
    {"mekanism", "mekanism"},
    {"appeng", "ae2"},
    {"blusunrize.immersiveengineering", "immersiveengineering"},
    {"cofh.thermal", "thermal"},
    {"cofh.core", "cofh_core"},
    {"team.reborn.energy", "techreborn"},
    {"aztech.modern_industrialization", "modern_industrialization"},
    {"com.enderio", "enderio"},
    {"crazypants.enderio", "enderio"},
    {"com.buuz135.industrialforegoing", "industrialforegoing"},
    {"ic2", "ic2"},
    {"net.industrial", "industrialcraft"},
    {"electrodynamics", "electrodynamics"},
    {"nuclearscience", "nuclearscience"},
    {"pneumaticcraft", "pneumaticcraft"},
    {"com.refinedmods.refinedstorage", "refinedstorage"},
    {"com.refinedmods.refinedpipes", "refinedpipes"},
    {"com.gregtechceu.gtceu", "gtceu"},
    {"com.lowdragmc.multiblocked", "multiblocked"},
    {"com.lowdragmc.lowdraglib", "lowdraglib"},
    {"gregtech", "gregtech"},
    {"gregapi", "gregtech"},
    {"mezz.jei", "jei"},
    {"me.shedaniel.rei", "roughlyenoughitems"},
    {"dev.emi.emi", "emi"},
    {"mcp.mobius.waila", "waila"},
    {"snownee.jade", "jade"},
    {"mcjty.theoneprobe", "theoneprobe"},
    {"vazkii.botania", "botania"},
    {"vazkii.patchouli", "patchouli"},
    {"vazkii.quark", "quark"},
    {"vazkii.arl", "autoreglib"},
    {"vazkii.neat", "neat"},
    {"vazkii.akashictome", "akashictome"},
    {"vazkii.morphotool", "morphtool"},
    {"net.caffeinemc.mods.sodium", "sodium"},
    {"net.caffeinemc.mods.lithium", "lithium"},
    {"net.caffeinemc.mods.phosphor", "phosphor"},
    {"me.jellysquid.mods.sodium", "sodium"},
    {"me.jellysquid.mods.lithium", "lithium"},
    {"me.jellysquid.mods.phosphor", "phosphor"},
    {"org.embeddedt.embeddium", "embeddium"},
    {"me.flashyreese.mods.reeses_sodium_options", "reeses-sodium-options"},
    {"de.maxhenkel.moreculling", "moreculling"},
    {"dev.tr7zw.entityculling", "entityculling"},
    {"traben.entity_texture_features", "entity-texture-features"},
    {"net.irisshaders", "iris"},
    {"net.coderbot.iris", "iris"},
    {"me.jellysquid.mods.iris", "iris"},
    {"org.vintagestory.oculus", "oculus"},
    {"dev.architectury", "architectury"},
    {"me.shedaniel.cloth", "cloth-config"},
    {"software.bernie.geckolib", "geckolib"},
    {"software.bernie.geckolib3", "geckolib"},
    {"com.github.tartaricacid.touhoulittlemaid", "geckolib"},
    {"top.theillusivec4.curios", "curios"},
    {"dev.shadowsoffire.placebo", "placebo"},
    {"dev.shadowsoffire.attributeslib", "attributeslib"},
    {"net.blay09.mods.balm", "balm"},
    {"com.teamabnormals.blueprint", "blueprint"},
    {"net.darkhax.bookshelf", "bookshelf"},
    {"fuzs.puzzleslib", "puzzles-lib"},
    {"com.teamabnormals.neapolitan", "neapolitan"},
    {"dev.kosmx.playeranim", "playeranimator"},
    {"net.mehvahdjukaar.moonlight", "moonlight"},
    {"com.natamus.collective", "collective"},
    {"org.violetmoon.citadel", "citadel"},
    {"de.maxhenkel.corelib", "corelib"},
    {"com.teamresourceful.resourcefullib", "resourceful-lib"},
    {"com.hollingsworth.azurelib", "azurelib"},
    {"com.hollingsworth.arsnouveau", "ars_nouveau"},
    {"com.ma.api", "maessentials"},
    {"hellfirepvp.astralsorcery", "astralsorcery"},
    {"electroblob.wizardry", "electroblobs-wizardry"},
    {"com.sirsquidly.forgottenarts", "forgotten-arts"},
    {"com.minecraftabnormals.savageandravage", "savageandravage"},
    {"thaumcraft", "thaumcraft"},
    {"wayoftime.bloodmagic", "bloodmagic"},
    {"slimeknights.tconstruct", "tconstruct"},
    {"net.silentchaos512.gems", "silent-gems"},
    {"com.llamalad7.mixinextras", "mixinextras"},
    {"net.silentchaos512.scalinghealth", "scalinghealth"},
    {"com.github.alexthe666", "alexsmobs"},
    {"artifacts", "artifacts"},
    {"net.silentchaos512.gear", "silent-gear"},
    {"iskallia.vault", "the-vault"},
    {"com.bewitchment", "bewitchment"},
    {"twilightforest", "twilightforest"},
    {"com.progwml6.natura", "natura"},
    {"com.chumbanotz.mutantbeasts", "mutantbeasts"},
    {"com.infamous.dungeons_mobs", "dungeons_mobs"},
    {"com.tom.storagemod", "toms_storage"},
    {"com.lothrazar.storagenetwork", "simplestoragenetwork"},
    {"vazkii.morphtool", "morphtool"},
    {"net.p3pp3rf1y.sophisticatedcore", "sophisticatedcore"},
    {"de.maxhenkel.car", "car"},
    {"terrablender", "terrablender"},
    {"com.terraforged", "terraforged"},
    {"net.minecraftbyexample.biomesoplenty", "biomesoplenty"},
    {"biomesoplenty", "biomesoplenty"},
    {"com.progwml6.biomesoplenty", "biomesoplenty"},
    {"com.mamiyaotaru.voxelmap", "voxelmap"},
    {"xaero.common", "xaerominimap"},
    {"xaero.minimap", "xaerominimap"},
    {"xaero.map", "xaeroworldmap"},
    {"journeymap", "journeymap"},
    {"io.socol.betterthirdperson", "betterthirdperson"},
    {"com.seibel.distanthorizons", "distanthorizons"},
    {"loaderCommon", "distanthorizons"},
    {"me.flashyreese.mods.sodiumextra", "sodium-extra"},
    {"de.maxhenkel.camera", "camera"},
    {"mezz.modnametooltip", "modnametooltip"},
    {"net.blay09.mods.waystones", "waystones"},
    {"com.lothrazar.cyclic", "cyclic"},
    {"vazkii.thedarkmod", "thedarkmod"},
    {"com.teamabnormals.upgrade_aquatic", "upgrade_aquatic"},
    {"net.mehvahdjukaar.supplementaries", "supplementaries"},
    {"de.maxhenkel.gravestone", "gravestone"},
    {"net.invtweaks", "inventorytweaks"},
    {"invtweaks", "inventorytweaks"},
    {"com.pam.harvestcraft", "harvestcraft"},
    {"vectorwing.farmersdelight", "farmersdelight"},
    {"com.teammetallurgy.aquaculture", "aquaculture"},
    {"com.lothrazar.growthcraft", "growthcraft"},
    {"squeek.appleskin", "appleskin"},
    {"com.chisel", "chisel"},
    {"team.chisel.ctm", "ctm"},
    {"vazkii.morph", "morph"},
    {"com.copycatsplus.copycats", "copycats"},
    {"net.pianomanu.blockcarpentry", "blockcarpentry"},
    {"weather2", "weather2"},
    {"com.corosus.weather2", "weather2"},
    {"sereneseasons", "sereneseasons"},
    {"com.mamiyaotaru.sereneseasons", "sereneseasons"},
    {"dev.latvian.kubejs", "kubejs"},
    {"com.blamejared.crafttweaker", "crafttweaker"},
    {"crafttweaker", "crafttweaker"},
    {"org.sinytra.connector", "connector"},
    {"dev.su5ed.sinytra", "connector"},
    {"dev.emi.trinkets", "trinkets"},
    {"top.theillusivec4.caelus", "caelus"},
    {"com.telepathicgrunt.repurposed_structures", "repurposed-structures"},
    {"tschipp.carryon", "carryon"},
    {"ovh.corail.tombstone", "corail-tombstone"},
    {"de.maxhenkel.easyvillagers", "easyvillagers"},
}};

// Java itself and common libraries; compared byte for byte at the start of the name.
constexpr std::array<std::string_view, 29> kLibraryRoots{
    "java.",
    "javax.",
    "sun.",
    "com.sun.",
    "jdk.",
    "org.jetbrains.",
    "kotlin.",
    "kotlinx.",
    "org.apache.",
    "org.slf4j.",
    "org.log4j.",
    "com.google.",
    "io.netty.",
    "com.electronwill.",
    "org.objectweb.",
    "org.lwjgl.",
    "it.unimi.dsi.",
    "org.spongepowered.asm.",
    "org.spongepowered.mixin.",
    "com.twelvemonkeys.",
    "org.jctools.",
    "com.github.benmanes.",
    "com.luciad.",
    "com.fasterxml.",
    "software.bernie.",
    "team.lodestar.lodestone.",
    "com.illusivesoulworks.",
    "cpw.mods.",
    "fml.",
};

// Package words that name a role, never a mod.
constexpr std::array<std::string_view, 51> kGenericWords{
    "common",     "api",          "core",   "client",   "server",   "mixin",      "compat",   "integration",
    "data",       "items",        "blocks", "entities", "util",     "utils",      "helper",   "helpers",
    "registry",   "network",      "config", "init",     "event",    "events",     "handler",  "handlers",
    "impl",       "internal",     "base",   "lib",      "library",  "foundation", "content",  "platform",
    "render",     "rendering",    "model",  "models",   "gui",      "screen",     "screens",  "menu",
    "capability", "capabilities", "asm",    "mixins",   "accessor", "accessors",  "wrappers", "wrapper",
    "loader",     "bootstrap",    "setup",
};

constexpr std::array<std::string_view, 7> kNeverModWords{"team",   "mods",     "forge",    "quilt",
                                                         "fabric", "neoforge", "minecraft"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

std::vector<std::string_view> segments_of(std::string_view name) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', start)) {
    out.push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
  out.push_back(name.substr(start));
  return out;
}

bool fits(const std::vector<std::string_view>& segments, std::string_view prefix) {
  const auto wanted = segments_of(prefix);
  if (segments.size() < wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!base::equals_ignore_ascii_case(segments[i], wanted[i])) return false;
  }
  return true;
}

CodeOwner from_table_owner(std::string_view owner) {
  if (owner == "__minecraft__") return {CodeOwner::Kind::Minecraft, {}};
  constexpr std::string_view kLoader = "__loader_";
  if (owner.starts_with(kLoader) && owner.ends_with("__") && owner.size() > kLoader.size() + 2) {
    return {CodeOwner::Kind::Loader,
            std::string(owner.substr(kLoader.size(), owner.size() - kLoader.size() - 2))};
  }
  return {CodeOwner::Kind::Mod, std::string(owner)};
}

// Upper-case characters of a segment: A-Z and every other character that lower-casing changes.
std::size_t upper_case_count(std::string_view segment) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < segment.size();) {
    std::size_t len = 1;
    while (i + len < segment.size() && (static_cast<unsigned char>(segment[i + len]) & 0xC0) == 0x80) ++len;
    const std::string_view ch = segment.substr(i, len);
    if (base::to_lower_unicode(ch) != ch) ++count;
    i += len;
  }
  return count;
}

}  // namespace

CodeOwner classify_code_owner(std::string_view name) {
  const auto segments = segments_of(name);
  if (segments.size() < 2) return {CodeOwner::Kind::Unknown, {}};
  for (const auto& row : kKnownPrefixes) {
    if (fits(segments, row.prefix)) return from_table_owner(row.owner);
  }
  for (std::string_view root : kLibraryRoots) {
    if (name.starts_with(root)) return {CodeOwner::Kind::Library, {}};
  }
  const auto mods = std::find(segments.begin(), segments.end(), "mods");
  if (mods != segments.end() && mods + 1 != segments.end()) {
    std::string next = base::to_lower_unicode(*(mods + 1));
    if (next.size() >= 3 && !one_of(kGenericWords, next)) return {CodeOwner::Kind::Mod, std::move(next)};
  }
  const std::string_view* best = nullptr;
  for (const auto& segment : segments) {
    const std::string lower = base::to_lower_unicode(segment);
    if (one_of(kNeverModWords, lower) || segment.size() < 4 || one_of(kGenericWords, lower) ||
        upper_case_count(segment) > 1) {
      continue;
    }
    if (best == nullptr || segment.size() > best->size()) best = &segment;
  }
  if (best != nullptr) return {CodeOwner::Kind::Mod, base::to_lower_unicode(*best)};
  if (segments.size() >= 4) {
    std::string fourth = base::to_lower_unicode(segments[3]);
    if (!one_of(kGenericWords, fourth) && fourth.size() >= 3)
      return {CodeOwner::Kind::Mod, std::move(fourth)};
  }
  if (segments.size() == 2) return {CodeOwner::Kind::Unknown, {}};
  std::string third = base::to_lower_unicode(segments[2]);
  if (one_of(kGenericWords, third)) return {CodeOwner::Kind::Unknown, {}};
  return {CodeOwner::Kind::Mod, std::move(third)};
}

std::string code_owner_label(std::string_view name) {
  CodeOwner owner = classify_code_owner(name);
  switch (owner.kind) {
    case CodeOwner::Kind::Library: return "__library__";
    case CodeOwner::Kind::Minecraft: return "__minecraft__";
    case CodeOwner::Kind::Loader: return fmt::format("__loader_{}__", owner.name);
    case CodeOwner::Kind::Mod: return std::move(owner.name);
    case CodeOwner::Kind::Unknown: break;
  }
  return "unknown";
}

}  // namespace corvane::logs
