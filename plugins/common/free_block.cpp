// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled into every plug-in: blocks are freed by the library that made them.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void FreeBlock(void* block) { std::free(block); }
