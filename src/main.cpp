// SPDX-License-Identifier: MIT
#include <cstdio>

int main() {
  std::puts("Corvane 0.0.23");
  return 0;
}
