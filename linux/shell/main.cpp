// SPDX-License-Identifier: MIT
#include "linux/shell/program_start.h"

// Hands the command line to RunProgram, whose result becomes the exit status.
int main(int argc, char** argv)
{
    return voltrace::RunProgram(argc, argv);
}
