// SPDX-License-Identifier: MIT
#include "core/profile_store.h"
#include "linux/app/save_warning.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What the user is told about a save: the file, the reason and what becomes of the
// recording, one line on stderr per failed save.
namespace voltrace {

namespace {

// Everything written to stderr while report runs.
template <typename Report>
std::string StderrOf(Report report)
{
    // Descriptor 2 itself is redirected to a file, so output is caught whether it goes through
    // stdio or straight to the descriptor.
    TempDir dir;
    const std::string file = dir.File("stderr");
    // Text buffered earlier would otherwise end up in the capture. The flush after report keeps
    // its text from going to the real stderr instead.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int capture = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);
    report();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::FILE* in = std::fopen(file.c_str(), "r");
    std::string text;
    // An int, so that EOF stays distinct from a byte of 0xff. If the file did not open, the loop
    // is skipped and the result is empty.
    for (int c; in != nullptr && (c = std::fgetc(in)) != EOF;) {
        text += static_cast<char>(c);
    }
    if (in != nullptr) {
        std::fclose(in);
    }
    return text;
}

TEST(SaveWarning, EachFailedSaveSaysWhyAndWhatBecomesOfTheRecording)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    struct Case {
        std::string dataPath;
        bool atExit;
        std::string expected;
    };
    // The folder "gone" is never made, which gives the "No such file or directory" reason.
    const std::string missing = dir.File("gone/Voltrace.dat");
    const std::string folder = dir.File("folder");
    const std::string saved = dir.File("Voltrace.dat");
    // Each failing path is tried both ways, since the ending differs between a running program and
    // one that exits. The last row saves successfully and expects silence.
    const Case cases[] = {
        {missing, false,
         "voltrace: " + missing +
             " cannot be written (No such file or directory); the profiles are kept in memory only\n"},
        {missing, true,
         "voltrace: " + missing +
             " cannot be written (No such file or directory); the recording could not be saved\n"},
        {folder, false,
         "voltrace: " + folder +
             " is not a regular file; it is left alone; the profiles are kept in memory only\n"},
        {folder, true,
         "voltrace: " + folder +
             " is not a regular file; it is left alone; the recording could not be saved\n"},
        {saved, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataPath);
        // A fresh store and warning for each row, so the failure count can only be 0 or 1.
        FakeClock clock;
        CProfileStore store(clock, c.dataPath);
        CSaveWarning warning(store);
        const std::string told = StderrOf([&] {
            const SaveResult result = c.atExit ? store.SaveAtExit() : store.SaveNow();
            c.atExit ? warning.ReportAtExit(result) : warning.Report(result);
        });
        EXPECT_EQ(told, c.expected);
        EXPECT_EQ(warning.Failures(), c.expected.empty() ? 0 : 1);
    }
}

}  // namespace

}  // namespace voltrace
