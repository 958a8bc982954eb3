// SPDX-License-Identifier: MIT
#include "linux/app/program_start.h"

// Hands the command line to RunProgram and exits with its result.
int main(int argc, char** argv)
{
    return voltrace::RunProgram(argc, argv);
}
