// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <cstdio>

#include "cli/commands.h"

namespace vexa::cli {

int RunInfo(const Context&, const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fputs("usage: vexa-cli info FILE\n", stderr);
    return kExitUsage;
  }
  struct stat st{};
  if (::stat(args[0].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "Open Error!: Unable to open file file %s!\n", args[0].c_str());
    return kExitFailed;
  }
  std::printf("file: %s\nbytes: %lld\n", args[0].c_str(), static_cast<long long>(st.st_size));
  return kExitOk;
}

}  // namespace vexa::cli
