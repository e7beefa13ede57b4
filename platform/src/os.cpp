// SPDX-License-Identifier: MIT
// The Linux implementation; a Windows build supplies its own ("windows",
// "bin/java.exe", ";").
#include "corvane/platform/os.hpp"

#include <sys/utsname.h>

namespace corvane::platform {
namespace {

std::string machine_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "x86";
#else
  return "unknown";
#endif
}

std::string os_release() {
  struct utsname names {};
  if (::uname(&names) != 0) return {};
  return names.release;
}

}  // namespace

const GameOs& game_os() {
  static const GameOs os{.name = "linux",
                         .arch = machine_arch(),
                         .version = os_release(),
                         .arch_bits = sizeof(void*) == 8 ? "64" : "32",
                         .java_executable = "bin/java",
                         .classpath_separator = ":"};
  return os;
}

}  // namespace corvane::platform
