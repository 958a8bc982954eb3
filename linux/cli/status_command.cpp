// SPDX-License-Identifier: MIT
#include "linux/cli/status_command.h"

#include <cstdio>

namespace voltrace {

int RunStatusMode(int& /*argc*/, char** /*argv*/, const CommandLine& /*commandLine*/)
{
    std::fprintf(stderr, "voltrace: this mode is not built yet\n");
    return 2;
}

}  // namespace voltrace
