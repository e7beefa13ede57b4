// SPDX-License-Identifier: MIT
#include "corvane/instances/jvm_args.hpp"

#include <gtest/gtest.h>

#include "launch_test_support.hpp"

namespace corvane::instances {
namespace {

using Args = std::vector<std::string>;
using testing::logged;

TEST(VersionJvmArguments, DropsClasspathPairAndHeapOptionsOnly) {
  EXPECT_EQ(filter_version_jvm_arguments({"-Djava.library.path=/n", "-cp", "a.jar:b.jar", "-Xmx2G", "-Xms",
                                          "-Xm", "-classpath", "c.jar", "-Dx=1"}),
            (Args{"-Djava.library.path=/n", "-Xm", "-Dx=1"}));
}

TEST(ModulePath, DropsTheGamesOwnJars) {
  EXPECT_EQ(filter_module_path({"/l/cpw/bootstrap.jar", "/l/net/minecraft/client-1.20.1-srg.jar",
                                "/data/versions/x/lib.jar", "C:\\x\\versions\\y.jar", "/l/Minecraft-1.20.jar",
                                "/l/minecraft-.jar", "/l/minecraft.jar", "/l/asm.jar"}),
            (Args{"/l/cpw/bootstrap.jar", "/l/minecraft.jar", "/l/asm.jar"}));
}

TEST(CriticalJvmArguments, FiltersVersionArgumentsByRule) {
  base::log::Capture capture;
  const Args version{"-p",
                     "${library_directory}/a.jar${classpath_separator}${library_directory}/client-1-srg.jar"
                     "${classpath_separator}${library_directory}/b.jar",
                     "-DlibraryDirectory=/other",
                     "-Xmx1G",
                     "-cp",
                     "cp.jar",
                     "--add-modules",
                     "ALL-MODULE-PATH",
                     "--add-reads=a=b",
                     "--add-opens=java.base/java.lang=ALL-UNNAMED",
                     "--add-opens=java.base/java.util=ALL-UNNAMED",
                     "--add-exports=x/y=z",
                     "-classpath",
                     "-Dk=v"};
  auto out = critical_jvm_arguments("NeoForge", "/inst/libraries", version);
  ASSERT_EQ(out.size(), 14u + 8u);
  EXPECT_EQ(out[0], "-DlibraryDirectory=/inst/libraries");
  EXPECT_EQ(out[1], "--add-opens=java.base/java.lang.invoke=ALL-UNNAMED");
  EXPECT_EQ(
      Args(out.begin() + 14, out.end()),
      (Args{"-p", "/inst/libraries/a.jar:/inst/libraries/b.jar", "--add-modules", "ALL-MODULE-PATH",
            "--add-opens=java.base/java.util=ALL-UNNAMED", "--add-exports=x/y=z", "-classpath", "-Dk=v"}));
  EXPECT_TRUE(logged(capture, "Added 8 JVM arguments, skipped 6 arguments"));
}

TEST(CriticalJvmArguments, UnreadableVersionKeepsTheFixedArguments) {
  base::log::Capture capture;
  auto out = critical_jvm_arguments("Forge", "/i/libraries",
                                    std::unexpected(base::LauncherError::invalid_config("missing")));
  EXPECT_EQ(out.size(), 14u);
  EXPECT_FALSE(logged(capture, "Added"));
}

TEST(Log4jMitigation, VersionsAndRows) {
  struct Case {
    std::string_view version;
    bool property;
    bool file_112;
    bool file_17;
  };
  for (const auto& c : std::vector<Case>{{"1.18.1", true, false, false},
                                         {"1.18", true, false, false},
                                         {"1.17.1", true, false, false},
                                         {"1.18.2", false, false, false},
                                         {"1.20.4", false, false, false},
                                         {"1.16.5", true, true, false},
                                         {"1.12", true, true, false},
                                         {"1.11", true, false, true},
                                         {"1.6.4", true, false, false},
                                         {"24w14a", true, false, false},
                                         {"2.0", true, false, false}}) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(needs_log4j_mitigation(c.version), c.property);
    EXPECT_EQ(is_log4j_112_116_version(c.version), c.file_112);
    EXPECT_EQ(is_log4j_17_111_version(c.version), c.file_17);
  }
}

TEST(GcChoice, ZgcByJavaMajor) {
  const std::string text = "-Xss2M -XX:+UseG1GC -XX:MaxGCPauseMillis=50";
  EXPECT_EQ(
      choose_gc_arguments(text, 21, true),
      (GcChoice{{"-Xss2M", "-XX:+UnlockExperimentalVMOptions", "-XX:+UseZGC", "-XX:+ZGenerational"}, 21}));
  EXPECT_EQ(choose_gc_arguments(text, 17, true), (GcChoice{{"-Xss2M", "-XX:+UseZGC"}, 17}));
  EXPECT_EQ(choose_gc_arguments(text, 25, true), (GcChoice{{"-Xss2M", "-XX:+UseZGC"}, 25}));
  EXPECT_EQ(choose_gc_arguments(text, 11, true),
            (GcChoice{{"-Xss2M", "-XX:+UseG1GC", "-XX:MaxGCPauseMillis=50"}, std::nullopt}));
  EXPECT_EQ(choose_gc_arguments("-XX:-UseZGC -XX:+UseG1GC", 17, true),
            (GcChoice{{"-XX:-UseZGC", "-XX:+UseG1GC"}, std::nullopt}));
  EXPECT_EQ(choose_gc_arguments(text, 17, false).zgc_java_major, std::nullopt);
  EXPECT_EQ(choose_gc_arguments("", 17, true), (GcChoice{{"-XX:+UseZGC"}, 17}));
  EXPECT_EQ(parse_java_major(" 17 "), 17u);
  EXPECT_EQ(parse_java_major("17.0.2"), std::nullopt);
}

TEST(JvmArgSanitiser, RefusesMetacharactersAndDangerousOptions) {
  for (std::string_view word : {"-javaagent:x.jar", "-xx:onerror=sh", "-Dforeign_x=1", "-Da=b&c", "-Da='b'",
                                "\"-Dp=a", "-Xbootclasspath/a:x", "--patch-module=m=x"}) {
    EXPECT_FALSE(is_jvm_arg_allowed(word)) << word;
  }
  for (std::string_view word : {"-Xmx4G", "", "-Dfml.ignoreInvalidMinecraftCertificates=true"}) {
    EXPECT_TRUE(is_jvm_arg_allowed(word)) << word;
  }
}

}  // namespace
}  // namespace corvane::instances
