// SPDX-License-Identifier: MIT
// The operating-system facts the game's version records are written against:
// the OS name their platform rules and natives classifiers test, the
// architecture, the OS version, and the spellings a Java command line needs on
// this system. Features take these values instead of spelling them out.
#pragma once

#include <string>

namespace corvane::platform {

struct GameOs {
  // "linux", "windows" or "osx": the `os.name` of a rule and the key of a
  // library's `natives` map.
  std::string name;
  // The machine architecture as the game's records name it ("x86_64", "x86", "arm64").
  std::string arch;
  // The OS release, e.g. the kernel release on Linux.
  std::string version;
  // What "${arch}" stands for in a natives classifier: "64" or "32".
  std::string arch_bits;
  // The Java launcher inside a Java home, relative to it ("bin/java").
  std::string java_executable;
  // What separates classpath entries (":" here, ";" on Windows).
  std::string classpath_separator;
};

// The facts of the system this build runs on.
const GameOs& game_os();

}  // namespace corvane::platform
