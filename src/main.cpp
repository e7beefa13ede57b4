// SPDX-License-Identifier: MIT
// Program entry.
#include "lib/run.hpp"

int main(int argc, char** argv) { return corvane::app::run(argc, argv); }
