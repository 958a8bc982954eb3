// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/data_file.h"
#include "core/sample_recorder.h"
#include "tests/support/record_fault.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace voltrace {

namespace {

constexpr std::int64_t START = 1'700'000'000;
constexpr int FILE_COUNT = 3000;

double AdversarialValue(std::mt19937_64& random)
{
    static const double special[] = {
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::signaling_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        1e308,
        -1e308,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::denorm_min(),
        -0.0,
        200.5,
        -100.5,
        2147483648.0,
        -2147483649.0,
        0.0,
        100.0,
    };
    switch (random() % 4) {
    case 0: return special[random() % std::size(special)];
    case 1: return std::bit_cast<double>(static_cast<std::uint64_t>(random()));  // any bit pattern
    case 2: return std::uniform_real_distribution<double>(-300.0, 300.0)(random);
    default: return static_cast<double>(random() % 101);
    }
}

std::int32_t AdversarialInt(std::mt19937_64& random)
{
    static const std::int32_t special[] = {
        std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max(),
        -1,
        -240,
        0,
        1,
        239,
        240,
        241,
        1000000,
    };
    switch (random() % 3) {
    case 0: return special[random() % std::size(special)];
    case 1: return static_cast<std::int32_t>(static_cast<std::uint32_t>(random()));
    default: return static_cast<std::int32_t>(random() % 6);  // mostly valid states 0..4, some 5
    }
}

std::vector<std::uint8_t> AdversarialFile(std::mt19937_64& random)
{
    std::vector<std::uint8_t> bytes(DATA_FILE_SIZE);
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            PutF64(bytes, ValueOffset(curve, i), AdversarialValue(random));
            PutU32(bytes, StateOffset(curve, i), static_cast<std::uint32_t>(AdversarialInt(random)));
        }
        PutU32(bytes, WritePosOffset(curve), static_cast<std::uint32_t>(AdversarialInt(random)));
    }
    if (random() % 10 == 0) {
        bytes.resize(random() % (DATA_FILE_SIZE + 64), 0x7F);  // shorter or longer files too
    }
    return bytes;
}

// Loads thousands of random and hostile data files and records on each: under the
// sanitizer build any undefined behaviour (a NaN or infinity reaching an integer
// conversion, an index outside a curve, a signed overflow) ends the test.
TEST(AdversarialFiles, LoadAndRecordWithoutUndefinedBehaviour)
{
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    FakeClock& clock = profiles.Clock();
    const std::string path = profiles.Dir().File("loaded.dat");
    std::mt19937_64 random(20261218);

    for (int file = 0; file < FILE_COUNT; ++file) {
        WriteBytes(path, AdversarialFile(random));
        clock.Set(START + static_cast<std::int64_t>(random() % 100000));
        store.ResetToDefaults();
        store.Load(path);
        ASSERT_STREQ(RecordFault(store), nullptr) << "file " << file;

        // Saving what was loaded and loading it again changes nothing further
        // (checked on every fourth file, to keep the sanitizer run short).
        if (file % 4 == 0) {
            const DataFileBytes saved = EncodeDataFile(store);
            DecodeDataFile(saved.data(), saved.size(), store);
            SanitizeLoadedSamples(store);
            ASSERT_EQ(EncodeDataFile(store), saved) << "file " << file;
        }

        CSampleRecorder recorder(store, clock);
        for (int tick = 0; tick < 12; ++tick) {
            const int charging = static_cast<int>(random() % 3 != 0);
            const int onBattery = static_cast<int>(random() % 2);
            const auto percent =
                static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : random() % 101);
            if (random() % 6 == 0) {
                recorder.HoldTick();
            } else {
                recorder.RecordTick(charging, onBattery, percent);
            }
            switch (random() % 8) {
            case 0:
                clock.Advance(-static_cast<std::int64_t>(random() % 5000));  // backwards
                break;
            case 1:
                clock.Advance(static_cast<std::int64_t>(random() % 100000000));  // years ahead
                break;
            default: clock.Advance(static_cast<std::int64_t>(random() % 180));
            }
        }
        // Projections are not limited, but every value loaded finite stays finite.
        ASSERT_STREQ(RecordFault(store), nullptr) << "file " << file;
    }
}

// Files of finite values at the far ends of the double range, measured and projected
// in patterns that make the passes' slopes, lines, joins and the recorder's gap
// filling overflow: every value stays finite over a few ticks on both curves.
TEST(AdversarialFiles, FiniteValuesStayFiniteThroughTheTicks)
{
    constexpr double MAX = std::numeric_limits<double>::max();
    struct Pattern {
        const char* name;
        double (*value)(int i);
        std::int32_t (*state)(int i);
    };
    // Sample 0 is spare in most: the activation then finds no stored value to place
    // "now" at and writes sample 0 without pulling the curve into -100..200.
    const Pattern patterns[] = {
        {"a run falling from -1e307, then empty samples", [](int i) { return i < 10 ? -1e307 * i : 0.0; },
         [](int i) { return i == 0 ? SAMPLE_SPARE : (i < 10 ? SAMPLE_OLDER : SAMPLE_EMPTY); }},
        {"the largest value nine samples before a run of the lowest",
         [](int i) { return i == 1 ? MAX : (i <= 10 ? -MAX : 0.0); },
         [](int i) { return i == 1 ? SAMPLE_SPARE : (i <= 10 && i > 1 ? SAMPLE_OLDER : SAMPLE_EMPTY); }},
        {"rising across the range", [](int i) { return MAX * (i / 119.5 - 1.0); },
         [](int) { return SAMPLE_CURRENT; }},
        {"runs of nine near -1e307 between projected stretches",
         [](int i) { return i % 20 < 10 ? -1e307 * (i % 7) : 1e307; },
         [](int i) { return i == 0 ? SAMPLE_SPARE : (i % 20 < 10 ? SAMPLE_OLDER : SAMPLE_PROJECTED); }},
        {"lowest runs between empty stretches of the largest",
         [](int i) { return i % 30 < 9 ? -MAX / (i % 30 + 1) : MAX; },
         [](int i) { return i == 0 ? SAMPLE_SPARE : (i % 30 < 9 ? SAMPLE_CURRENT : SAMPLE_EMPTY); }},
        {"tiny and huge",
         [](int i) {
             return i % 3 == 0 ? std::numeric_limits<double>::denorm_min() : (i % 3 == 1 ? -MAX : 1e-300);
         },
         [](int i) { return i == 0 ? SAMPLE_SPARE : SAMPLE_OLDER; }},
    };
    for (const Pattern& pattern : patterns) {
        std::vector<std::uint8_t> bytes(DATA_FILE_SIZE);
        for (int curve = 0; curve < CURVE_COUNT; ++curve) {
            for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
                PutF64(bytes, ValueOffset(curve, i), pattern.value(i));
                PutU32(bytes, StateOffset(curve, i), static_cast<std::uint32_t>(pattern.state(i)));
            }
            PutU32(bytes, WritePosOffset(curve), 120);
        }
        TestProfileStore profiles(bytes, START);
        CProfileStore& store = *profiles;
        FakeClock& clock = profiles.Clock();
        ASSERT_STREQ(RecordFault(store), nullptr) << pattern.name;
        CSampleRecorder recorder(store, clock);
        // Activation, a minute later, then a gap of several minutes, each way of power.
        const std::int64_t steps[] = {0, 60, 600, 1, 60, 420};
        for (int tick = 0; tick < static_cast<int>(std::size(steps)); ++tick) {
            clock.Advance(steps[tick]);
            const bool charging = tick < 3;
            recorder.RecordTick(charging ? 1 : 0, charging ? 0 : 1, static_cast<std::uint8_t>(40 + tick));
            if (const char* fault = RecordFault(store)) {
                ADD_FAILURE() << pattern.name << ", tick " << tick << ": " << fault;
                break;
            }
        }
    }
}

}  // namespace

}  // namespace voltrace
