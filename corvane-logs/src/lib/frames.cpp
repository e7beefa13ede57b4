// SPDX-License-Identifier: MIT
// Which mod owns a stack frame, and the version written after a marker.
#include <algorithm>
#include <array>

#include "corvane/base/utils.hpp"
#include "corvane/logs/analysis.hpp"

namespace corvane::logs {

namespace {

// Code of Java, common libraries, frameworks and the loaders' own machinery:
// never a mod.
constexpr std::array<std::string_view, 43> kExcludedRoots{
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
    "com.fasterxml.",
    "org.objectweb.",
    "org.lwjgl.",
    "it.unimi.dsi.",
    "org.spongepowered.asm.",
    "org.spongepowered.mixin.",
    "com.twelvemonkeys.",
    "org.jctools.",
    "org.joml.",
    "com.luciad.",
    "com.electronwill.",
    "com.tterrag.registrate.",
    "software.bernie.geckolib.",
    "team.lodestar.lodestone.",
    "net.mehvahdjukaar.moonlight.",
    "com.github.benmanes.",
    "dev.architectury.",
    "cpw.mods.",
    "fml.",
    "net.minecraftforge.fml.",
    "net.minecraftforge.eventbus.",
    "net.minecraftforge.common.",
    "net.minecraftforge.client.",
    "net.minecraftforge.server.",
    "net.neoforged.fml.",
    "net.neoforged.neoforge.",
    "net.neoforged.bus.",
    "net.fabricmc.loader.",
    "net.fabricmc.api.",
    "org.quiltmc.loader.",
};

struct KnownPackage {
  std::string_view prefix;
  std::string_view value;  // a mod id, or a "__" marker for the game, a loader or a library
};

// The published root packages of popular mods. The first row whose prefix
// matches decides, so a row below a shorter prefix of the same root is never reached.
constexpr std::array<KnownPackage, 175> kKnownPackages{{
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
    {"rbasamoyai.createbigcannons", "createbigcannons"},
    {"mekanism", "mekanism"},
    {"appeng", "ae2"},
    {"blusunrize.immersiveengineering", "immersiveengineering"},
    {"cofh.thermal", "thermal"},
    {"cofh.core", "cofh_core"},
    {"team.reborn.energy", "techreborn"},
    {"aztech.modern_industrialization", "modern_industrialization"},
    {"com.enderio", "enderio"},
    {"crazypants.enderio", "enderio"},
    {"com.buuz135.industrial", "industrialforegoing"},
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
    {"org.violetmoon.quark", "quark"},
    {"vazkii.arl", "autoreglib"},
    {"vazkii.neat", "neat"},
    {"vazkii.akashictome", "akashictome"},
    {"vazkii.morphtool", "morphtool"},
    {"net.caffeinemc.mods.sodium", "sodium"},
    {"net.caffeinemc.mods.lithium", "lithium"},
    {"net.caffeinemc.mods.phosphor", "phosphor"},
    {"me.jellysquid.mods.sodium", "sodium"},
    {"me.jellysquid.mods.lithium", "lithium"},
    {"me.jellysquid.mods.phosphor", "phosphor"},
    {"org.embeddedt.embeddium", "embeddium"},
    {"me.jellysquid.mods.rubidium", "rubidium"},
    {"malte0811.ferritecore", "ferritecore"},
    {"ca.fxco.moreculling", "moreculling"},
    {"dev.tr7zw.entityculling", "entityculling"},
    {"traben.entity_texture_features", "entity-texture-features"},
    {"net.irisshaders", "iris"},
    {"net.coderbot.iris", "iris"},
    {"net.coderbot.batchedentityrendering", "iris"},
    {"org.vintagestory.oculus", "oculus"},
    {"dev.architectury", "architectury"},
    {"me.shedaniel.clothconfig2", "cloth-config"},
    {"software.bernie.geckolib", "geckolib"},
    {"software.bernie.geckolib3", "geckolib"},
    {"software.bernie.example", "geckolib"},
    {"top.theillusivec4.curios", "curios"},
    {"dev.shadowsoffire.placebo", "placebo"},
    {"dev.shadowsoffire.attributeslib", "attributeslib"},
    {"net.blay09.mods.balm", "balm"},
    {"com.teamabnormals.blueprint", "blueprint"},
    {"net.darkhax.bookshelf", "bookshelf"},
    {"fuzs.puzzleslib", "puzzles-lib"},
    {"com.teamabnormals.neapolitan", "neapolitan"},
    {"dev.kosmx.playerAnim", "playeranimator"},
    {"net.mehvahdjukaar.moonlight", "moonlight"},
    {"com.natamus.collective", "collective"},
    {"org.violetmoon.citadel", "citadel"},
    {"de.maxhenkel.corelib", "corelib"},
    {"com.teamresourceful.resourcefullib", "resourceful-lib"},
    {"mod.azure.azurelib", "azurelib"},
    {"com.hollingsworth.arsnouveau", "ars_nouveau"},
    {"com.hollingsworth.ars_nouveau", "ars_nouveau"},
    {"com.ma.api", "maessentials"},
    {"hellfirepvp.astralsorcery", "astralsorcery"},
    {"alexthw.ars_elemental", "ars_elemental"},
    {"com.sirsquidly.forgottenarts", "forgotten-arts"},
    {"com.minecraftabnormals.savageandravage", "savageandravage"},
    {"thaumcraft", "thaumcraft"},
    {"wayoftime.bloodmagic", "bloodmagic"},
    {"slimeknights.tconstruct", "tconstruct"},
    {"net.silentchaos512.gems", "silent-gems"},
    {"com.llamalad7.mixinextras", "mixinextras"},
    {"net.silentchaos512.scalinghealth", "scalinghealth"},
    {"com.github.alexthe666.alexsmobs", "alexsmobs"},
    {"artifacts", "artifacts"},
    {"net.silentchaos512.gear", "silent-gear"},
    {"iskallia.vault", "the-vault"},
    {"com.bewitchment", "bewitchment"},
    {"twilightforest", "twilightforest"},
    {"com.progwml6.natura", "natura"},
    {"com.aetherteam.aether", "aether"},
    {"com.github.alexthe666.iceandfire", "iceandfire"},
    {"chumbanotz.mutantbeasts", "mutantbeasts"},
    {"com.infamous.dungeons_mobs", "dungeons_mobs"},
    {"com.jaboowa.ecotones", "ecotones"},
    {"ovh.corail.tombstone", "tombstone"},
    {"com.lothrazar.storagenetwork", "simplestoragenetwork"},
    {"net.p3pp3rf1y.sophisticatedbackpacks", "sophisticatedbackpacks"},
    {"net.p3pp3rf1y.sophisticatedstorage", "sophisticatedstorage"},
    {"morphtool", "morphtool"},
    {"net.p3pp3rf1y.sophisticatedcore", "sophisticatedcore"},
    {"de.maxhenkel.car", "car"},
    {"terrablender", "terrablender"},
    {"com.terraforged", "terraforged"},
    {"net.minecraftbyexample.biomesoplenty", "biomesoplenty"},
    {"biomesoplenty", "biomesoplenty"},
    {"com.biomesoplenty", "biomesoplenty"},
    {"com.cursedcauldron.wildbackport", "wildbackport"},
    {"terrablender", "terrablender"},
    {"com.hunted", "hunted"},
    {"com.mamiyaotaru.voxelmap", "voxelmap"},
    {"xaero.minimap", "xaerominimap"},
    {"xaero.map", "xaeroworldmap"},
    {"dev.ftb.mods.ftbchunks", "ftbchunks"},
    {"journeymap", "journeymap"},
    {"io.socol.betterthirdperson", "betterthirdperson"},
    {"com.seibel.distanthorizons", "distanthorizons"},
    {"loaderCommon", "distanthorizons"},
    {"me.flashyreese.mods.sodiumextra", "sodium-extra"},
    {"de.maxhenkel.camera", "camera"},
    {"mezz.modnametooltip", "modnametooltip"},
    {"net.blay09.mods.waystones", "waystones"},
    {"com.lothrazar.cyclic", "cyclic"},
    {"com.thedarkmod", "thedarkmod"},
    {"com.teamabnormals.upgrade_aquatic", "upgrade_aquatic"},
    {"net.minecraft.supplementaries", "supplementaries"},
    {"net.mehvahdjukaar.supplementaries", "supplementaries"},
    {"de.maxhenkel.gravestone", "gravestone"},
    {"net.invtweaks", "inventorytweaks"},
    {"invtweaks", "inventorytweaks"},
    {"com.pam.harvestcraft", "harvestcraft"},
    {"vectorwing.farmersdelight", "farmersdelight"},
    {"com.teammetallurgy.aquaculture", "aquaculture"},
    {"growthcraft", "growthcraft"},
    {"squeek.appleskin", "appleskin"},
    {"com.chisel", "chisel"},
    {"team.chisel.ctm", "ctm"},
    {"me.ichun.mods.morph", "morph"},
    {"com.copycatsplus.copycats", "copycats"},
    {"mod.pianomanu.blockcarpentry", "blockcarpentry"},
    {"tschipp.blockarmor", "blockarmor"},
    {"weather2", "weather2"},
    {"net.mrbt0907.weather2", "weather2"},
    {"sereneseasons", "sereneseasons"},
    {"glitchcore.sereneseasons", "sereneseasons"},
    {"dev.latvian.mods.kubejs", "kubejs"},
    {"com.blamejared.crafttweaker", "crafttweaker"},
    {"crafttweaker", "crafttweaker"},
    {"org.sinytra.connector", "connector"},
    {"dev.su5ed.sinytra.connector", "connector"},
    {"dev.emi.trinkets", "trinkets"},
    {"artifacts", "artifacts"},
    {"top.theillusivec4.caelus", "caelus"},
    {"com.telepathicgrunt.repurposedstructures", "repurposed-structures"},
    {"net.onelitefeather.bettermobs", "bettermobs"},
    {"net.minecraft.carryon", "carryon"},
    {"tschipp.carryon", "carryon"},
    {"virtuoel.pehkui", "pehkui"},
    {"qouteall.imm_ptl", "immersive_portals"},
    {"com.prettyweather", "prettyweather"},
    {"de.maxhenkel.easyvillagers", "easyvillagers"},
    {"com.deafission", "deafission"},
}};

// Package segments of shared code rather than mod names; the last seven are
// the author segments under which people publish their shared libraries.
constexpr std::array<std::string_view, 55> kStopWords{
    "fml",       "eventbus",   "modlauncher",  "bootstraplauncher",
    "forge",     "neoforge",   "neoforged",    "minecraftforge",
    "fabric",    "fabricmc",   "quilt",        "quiltmc",
    "mixin",     "asm",        "sponge",       "spongepowered",
    "common",    "client",     "server",       "api",
    "core",      "loader",     "bootstrap",    "launch",
    "launcher",  "util",       "utils",        "helper",
    "helpers",   "lib",        "library",      "registrate",
    "gson",      "guava",      "netty",        "lwjgl",
    "apache",    "slf4j",      "log4j",        "twelvemonkeys",
    "geckolib",  "lodestone",  "moonlight",    "architectury",
    "caffeine",  "jctools",    "objectweb",    "caffeinemc",
    "shedaniel", "jozufozu",   "tterrag",      "blay09",
    "darkhax",   "jellysquid", "mehvahdjukaar"};

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

bool prefix_matches(const std::vector<std::string_view>& segments, std::string_view prefix) {
  const auto wanted = split_dots(prefix);
  if (segments.size() < wanted.size()) return false;
  return std::equal(wanted.begin(), wanted.end(), segments.begin());
}

}  // namespace

std::optional<std::string> mod_id_from_frame(std::string_view frame) {
  const auto segments = split_dots(frame);
  for (std::string_view root : kExcludedRoots) {
    if (frame.starts_with(root)) return std::nullopt;
  }
  for (const auto& row : kKnownPackages) {
    if (prefix_matches(segments, row.prefix)) {
      if (row.value.starts_with("__")) return std::nullopt;
      return std::string(row.value);
    }
  }
  if (segments.size() < 3) return std::nullopt;
  const std::string_view first = segments[0];
  const bool org_style = first == "io" || first == "com" || first == "org" || first == "net";
  const std::string_view candidate = org_style ? segments[2] : segments[1];
  const std::string lowered = base::to_lower_unicode(candidate);
  if (std::find(kStopWords.begin(), kStopWords.end(), lowered) != kStopWords.end()) return std::nullopt;
  if (candidate.size() <= 2 || candidate.starts_with("mojang") || candidate.starts_with("minecraft")) {
    return std::nullopt;
  }
  const bool plain = std::all_of(candidate.begin(), candidate.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (!plain) return std::nullopt;
  return lowered;
}

std::optional<std::string> version_after_markers(std::string_view text,
                                                 const std::vector<std::string_view>& markers) {
  for (std::string_view marker : markers) {
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) continue;
    const std::string_view rest = base::trim_unicode(text.substr(at + marker.size()));
    std::size_t len = 0;
    while (len < rest.size() && ((rest[len] >= '0' && rest[len] <= '9') || rest[len] == '.' ||
                                 rest[len] == '-' || rest[len] == '_')) {
      ++len;
    }
    std::string_view run = rest.substr(0, len);
    if (run.empty() || run.find('.') == std::string_view::npos) continue;
    while (!run.empty() && (run.front() == '-' || run.front() == '_')) run.remove_prefix(1);
    while (!run.empty() && (run.back() == '-' || run.back() == '_')) run.remove_suffix(1);
    return std::string(run);
  }
  return std::nullopt;
}

}  // namespace corvane::logs
