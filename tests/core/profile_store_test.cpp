// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/data_path.h"
#include "core/profile_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>

namespace voltrace {

namespace {

constexpr std::int64_t START = 1'700'000'000;

TEST(ProfileStore, StartsWithTheDefaultCurvesWhenThereIsNoFile)
{
    TempDir dir;
    FakeClock clock(START);
    CProfileStore store(clock, MakeDataPath(dir.Path()));

    struct Case {
        int curve;
        int index;
        double value;
    };
    const Case cases[] = {
        {CURVE_CHARGE, 0, 0.0},        {CURVE_CHARGE, 10, 5.0},      {CURVE_CHARGE, 200, 100.0},
        {CURVE_CHARGE, 239, 119.5},    {CURVE_DISCHARGE, 124, 99.2}, {CURVE_DISCHARGE, 125, 100.0},
        {CURVE_DISCHARGE, 239, 100.0}, {CURVE_DISCHARGE, 1, 0.8},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(store.Value(c.curve, c.index), c.value) << c.curve << "/" << c.index;
    }
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            ASSERT_EQ(store.State(curve, i), SAMPLE_PROJECTED) << curve << "/" << i;
        }
        EXPECT_EQ(store.WritePos(curve), 0);
        EXPECT_EQ(store.Active(curve), 0);
        EXPECT_EQ(store.StartTime(curve), static_cast<std::int32_t>(START));
    }
}

TEST(ProfileStore, LoadThenSaveGivesTheSameBytes)
{
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    const std::vector<std::uint8_t> original = PatternFile();
    WriteBytes(path, original);

    FakeClock clock(START);
    CProfileStore store(clock, path);
    EXPECT_DOUBLE_EQ(store.Value(CURVE_DISCHARGE, 7), 1007.25);
    EXPECT_EQ(store.State(CURVE_CHARGE, 3), 3);
    EXPECT_EQ(store.WritePos(CURVE_CHARGE), 17);
    EXPECT_EQ(store.WritePos(CURVE_DISCHARGE), -2);

    const std::string copy = dir.File("copy.dat");
    store.Save(copy);
    EXPECT_EQ(ReadBytes(copy), original);
}

TEST(ProfileStore, WritesLittleEndianAtTheFixedOffsets)
{
    TempDir dir;
    FakeClock clock(START);
    CProfileStore store(clock, dir.File("Voltrace.dat"));
    store.SetValue(CURVE_DISCHARGE, 1, 1.0);  // 0x3FF0000000000000
    store.SetState(CURVE_DISCHARGE, 239, SAMPLE_CURRENT);
    store.SetWritePos(CURVE_DISCHARGE, 0x01020304);
    store.SaveNow();

    const std::vector<std::uint8_t> bytes = ReadBytes(store.m_dataPath);
    ASSERT_EQ(bytes.size(), DATA_FILE_SIZE);
    const std::vector<std::uint8_t> one(bytes.begin() + 1928, bytes.begin() + 1936);
    EXPECT_EQ(one, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    const std::vector<std::uint8_t> state(bytes.begin() + 5756, bytes.begin() + 5760);
    EXPECT_EQ(state, (std::vector<std::uint8_t>{4, 0, 0, 0}));
    const std::vector<std::uint8_t> writePos(bytes.begin() + 5764, bytes.end());
    EXPECT_EQ(writePos, (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

TEST(ProfileStore, StateCodesOutsideTheTableLoadAsEmpty)
{
    struct Case {
        std::int32_t stored;
        std::int32_t loaded;
    };
    const Case cases[] = {{7, 0}, {-1, 0}, {5, 0}, {std::numeric_limits<std::int32_t>::min(), 0},
                          {0, 0}, {1, 1},  {2, 2}, {3, 3},
                          {4, 4}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.File("Voltrace.dat");
        std::vector<std::uint8_t> bytes = PatternFile();
        PutU32(bytes, StateOffset(CURVE_DISCHARGE, 100), static_cast<std::uint32_t>(c.stored));
        WriteBytes(path, bytes);
        FakeClock clock(START);
        CProfileStore store(clock, path);
        EXPECT_EQ(store.State(CURVE_DISCHARGE, 100), c.loaded) << "stored " << c.stored;
        EXPECT_DOUBLE_EQ(store.Value(CURVE_DISCHARGE, 100), 1100.25) << "the value stays";
    }
}

TEST(ProfileStore, NonFiniteValuesLoadAsEmptyZero)
{
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const double bad : cases) {
        TempDir dir;
        const std::string path = dir.File("Voltrace.dat");
        std::vector<std::uint8_t> bytes = PatternFile();
        PutF64(bytes, ValueOffset(CURVE_CHARGE, 4), bad);
        PutU32(bytes, StateOffset(CURVE_CHARGE, 4), SAMPLE_CURRENT);
        PutF64(bytes, ValueOffset(CURVE_CHARGE, 5), 1e308);  // huge but finite: kept
        PutU32(bytes, StateOffset(CURVE_CHARGE, 5), SAMPLE_CURRENT);
        WriteBytes(path, bytes);
        FakeClock clock(START);
        CProfileStore store(clock, path);
        EXPECT_EQ(store.Value(CURVE_CHARGE, 4), 0.0) << bad;
        EXPECT_EQ(store.State(CURVE_CHARGE, 4), SAMPLE_EMPTY) << bad;
        EXPECT_EQ(store.Value(CURVE_CHARGE, 5), 1e308);
        EXPECT_EQ(store.State(CURVE_CHARGE, 5), SAMPLE_CURRENT);
    }
}

TEST(ProfileStore, A4000ByteFileFillsTheValuesAndFortyStates)
{
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    std::vector<std::uint8_t> bytes = PatternFile();
    bytes.resize(4000);
    WriteBytes(path, bytes);
    FakeClock clock(START);
    CProfileStore store(clock, path);

    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            ASSERT_DOUBLE_EQ(store.Value(curve, i), 1000.0 * curve + i + 0.25) << curve << "/" << i;
            const std::int32_t expected =
                (curve == CURVE_CHARGE && i < 40) ? (i + curve) % 5 : SAMPLE_PROJECTED;
            ASSERT_EQ(store.State(curve, i), expected) << curve << "/" << i;
        }
        EXPECT_EQ(store.WritePos(curve), 0);
    }
}

TEST(ProfileStore, AFieldCutShortKeepsItsRemainingDefaultBytes)
{
    // 11 bytes: value 0 whole, then three bytes of value 1, whose default 0.5 is
    // 0x3FE0000000000000; its three low-order bytes come from the file, the rest stays.
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    std::vector<std::uint8_t> bytes = PatternFile();
    bytes[8] = 0x11;
    bytes[9] = 0x22;
    bytes[10] = 0x33;
    WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 11));
    {
        FakeClock clock(START);
        CProfileStore store(clock, path);
        EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 0), 0.25);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(store.Value(CURVE_CHARGE, 1)), 0x3FE0000000332211u);
        EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 2), 1.0);
        store.SaveAtExit();  // keep the destructor from overwriting the short file below
    }
    // 3841 bytes reach one byte into the first state (default 1 = 01 00 00 00).
    PutU32(bytes, StateOffset(CURVE_CHARGE, 0), 0xAABBCC03u);
    WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3841));
    FakeClock clock(START);
    CProfileStore store(clock, path);
    EXPECT_EQ(store.State(CURVE_CHARGE, 0), SAMPLE_OLDER);
    EXPECT_EQ(store.State(CURVE_CHARGE, 1), SAMPLE_PROJECTED);
}

TEST(ProfileStore, BytesBeyondTheFileSizeAreIgnored)
{
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    std::vector<std::uint8_t> bytes = PatternFile();
    const std::vector<std::uint8_t> original = bytes;
    bytes.resize(DATA_FILE_SIZE + 100, 0xFF);
    WriteBytes(path, bytes);
    FakeClock clock(START);
    CProfileStore store(clock, path);
    EXPECT_EQ(store.WritePos(CURVE_DISCHARGE), -2);
    store.SaveNow();
    EXPECT_EQ(ReadBytes(path), original) << "the save writes exactly 5768 bytes";
}

TEST(ProfileStore, LoadReportsWhetherTheFileOpened)
{
    TempDir dir;
    FakeClock clock(START);
    CProfileStore store(clock, dir.File("Voltrace.dat"));
    EXPECT_FALSE(store.Load(dir.File("missing.dat")));
    EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 10), 5.0) << "a missing file leaves the defaults";
    WriteBytes(dir.File("empty.dat"), {});
    EXPECT_TRUE(store.Load(dir.File("empty.dat")));
    EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 10), 5.0);
}

TEST(ProfileStore, ResetToDefaultsRestoresTheCurvesAndTakesTheClock)
{
    TempDir dir;
    FakeClock clock(START);
    CProfileStore store(clock, dir.File("Voltrace.dat"));
    FillCurve(store, CURVE_DISCHARGE, 42.0, SAMPLE_CURRENT);
    store.SetActive(CURVE_DISCHARGE, 1);
    store.SetWritePos(CURVE_DISCHARGE, 99);
    clock.Set(START + 500);
    store.ResetToDefaults();
    EXPECT_DOUBLE_EQ(store.Value(CURVE_DISCHARGE, 124), 99.2);
    EXPECT_EQ(store.State(CURVE_DISCHARGE, 3), SAMPLE_PROJECTED);
    EXPECT_EQ(store.Active(CURVE_DISCHARGE), 0);
    EXPECT_EQ(store.WritePos(CURVE_DISCHARGE), 0);
    EXPECT_EQ(store.StartTime(CURVE_DISCHARGE), static_cast<std::int32_t>(START + 500));
    EXPECT_FALSE(std::filesystem::exists(store.m_dataPath)) << "reset does not save";
}

TEST(ProfileStore, SavesOnceAtExit)
{
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    FakeClock clock(START);
    {
        CProfileStore store(clock, path);
        store.SetValue(CURVE_CHARGE, 0, 12.5);
        store.SaveAtExit();
        EXPECT_EQ(ReadBytes(path).size(), DATA_FILE_SIZE);
        WriteBytes(path, {1, 2, 3});  // a second exit-time save would overwrite this
        store.SaveAtExit();
    }
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));

    const std::string other = dir.File("other.dat");
    {
        CProfileStore store(clock, other);
        store.SetValue(CURVE_CHARGE, 0, 12.5);
    }
    CProfileStore reloaded(clock, other);
    EXPECT_DOUBLE_EQ(reloaded.Value(CURVE_CHARGE, 0), 12.5) << "the destructor saved";
}

TEST(ProfileStore, SaveReplacesTheFileAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    WriteBytes(path, std::vector<std::uint8_t>(10000, 0xAB));
    FakeClock clock(START);
    CProfileStore store(clock, path);
    store.SaveNow();
    EXPECT_EQ(ReadBytes(path).size(), DATA_FILE_SIZE);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().filename(), "Voltrace.dat");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    store.SaveAtExit();
}

}  // namespace

namespace {

TEST(ProcessStore, IsOneStoreWhosePathIsFixedAtFirstUse)
{
    const std::filesystem::path before = std::filesystem::current_path();
    TempDir dir;
    WriteBytes(dir.File("Voltrace.dat"), PatternFile());
    std::filesystem::current_path(dir.Path());
    const std::string workingDirectory = std::filesystem::current_path().string();
    CProfileStore& store = GetProfileStore();
    std::filesystem::current_path(before);

    EXPECT_EQ(store.m_dataPath, MakeDataPath(workingDirectory));
    EXPECT_EQ(store.WritePos(CURVE_CHARGE), 17) << "loaded from the working directory at first use";
    EXPECT_EQ(&GetProfileStore(), &store);
    EXPECT_EQ(GetProfileStore().m_dataPath, store.m_dataPath) << "a later directory change moves nothing";
    // The exit-time save goes to the removed temporary directory and fails silently.
}

}  // namespace

}  // namespace voltrace
