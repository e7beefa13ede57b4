// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/embedded_assets.hpp"
#include "startup/run.hpp"

int main(int argc, char** argv) {
  return corvane::app::run(argc, argv, corvane::platform::shell::embedded_assets());
}
