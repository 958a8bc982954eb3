// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as a data file, loaded as the program loads one, then
// recorded on. The first DATA_FILE_SIZE bytes are the file; the bytes after them, two
// a tick, choose the ticks (none: one tick charging and on battery at 50 %). Besides
// the sanitizers' reports, it fails when the record is no longer one the program can
// go on with: a state code outside 0..4, a value that is not finite, an active
// curve's write position outside it, or a save that does not load back as itself.
#include "core/data_file.h"
#include "core/profile_store.h"
#include "core/sample_recorder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/record_fault.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace voltrace {

namespace {

constexpr std::int64_t START = 1'700'000'000;
constexpr std::size_t LARGEST_TICK_COUNT = 64;

// How far the clock moves after a tick: within a minute, minute by minute (the common
// step, so listed more than once), over a sleep, years ahead, and backwards.
constexpr std::int64_t CLOCK_STEPS[] = {
    0,    1,     30,    59,    60,      61,        120,        180,           420,          599, 600,
    3600, 14400, 14460, 86400, 2592000, 315360000, -1,         -59,           -60,          -61, -3600,
    -1,   60,    60,    60,    60,      60,        2147483647, -2147483648LL, 4294967296LL, 60,
};
static_assert(std::size(CLOCK_STEPS) == 32);

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "data_file_fuzz: %s\n", what);
    std::abort();
}

void CheckSound(const CProfileStore& store)
{
    if (const char* fault = RecordFault(store)) {
        Fail(fault);
    }
}

// What is saved loads back as the same bytes.
void CheckSaveLoadsBack(const CProfileStore& store, CProfileStore& scratch)
{
    const DataFileBytes saved = EncodeDataFile(store);
    DecodeDataFile(saved.data(), saved.size(), scratch);
    SanitizeLoadedSamples(scratch);
    if (EncodeDataFile(scratch) != saved) {
        Fail("a save that does not load back as itself");
    }
}

}  // namespace

}  // namespace voltrace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace voltrace;
    FakeClock clock(START);
    // Read-only stores: nothing is ever written to a file.
    CProfileStore store(clock, std::string(), CProfileStore::ReadOnly{});
    CProfileStore scratch(clock, std::string(), CProfileStore::ReadOnly{});

    // Load: the file's bytes into the defaults, then the clean-up of what was read.
    DecodeDataFile(data, size, store);
    SanitizeLoadedSamples(store);
    CheckSound(store);
    CheckSaveLoadsBack(store, scratch);

    CSampleRecorder recorder(store, clock);
    const std::size_t script = size > DATA_FILE_SIZE ? size - DATA_FILE_SIZE : 0;
    if (script < 2) {
        recorder.RecordTick(1, 1, 50);
        CheckSound(store);
        return 0;
    }
    const std::uint8_t* tick = data + DATA_FILE_SIZE;
    for (std::size_t n = 0; n < script / 2 && n < LARGEST_TICK_COUNT; ++n, tick += 2) {
        // Low bits: charging, on battery, a tick without a reading; high bits: the clock step.
        const std::uint8_t how = tick[0];
        if ((how & 4) != 0) {
            recorder.HoldTick();
        } else {
            recorder.RecordTick(how & 1, (how >> 1) & 1, tick[1]);
        }
        CheckSound(store);
        clock.Advance(CLOCK_STEPS[how >> 3]);
    }
    CheckSaveLoadsBack(store, scratch);
    return 0;
}
