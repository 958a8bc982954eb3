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

// Checks how the store fills itself from a data file and writes it back. Many cases write prepared
// bytes into a temporary directory, let the store load them as it is made, and compare its values,
// states and write positions with the pattern or the defaults; others change the store, save it
// and look at the bytes or at a second store. The file's bytes replace the defaults from the
// front, so a short file leaves a mix of both. A fake clock supplies the start times, and saves
// are explicit because a store's end writes nothing.
constexpr std::int64_t START = 1'700'000'000;

TEST(ProfileStore, StartsWithTheDefaultCurvesWhenThereIsNoFile)
{
    TestProfileStore profiles(START);
    const CProfileStore& store = *profiles;

    struct Case {
        int curve;
        int index;
        double value;
    };
    // The defaults are 0.5 * i for charge and 0.8 * i capped at 100 for discharge. The cap sets in
    // between two listed samples: 124 gives 99.2 and 125 gives 100.0, while 239 would reach 191.2
    // without it.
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
    // Pattern values are 1000 * curve + index + 0.25, so a sample read from the wrong place shows
    // as a wrong number.
    const std::vector<std::uint8_t> original = PatternFile();
    TestProfileStore profiles(original, START);
    CProfileStore& store = *profiles;
    EXPECT_DOUBLE_EQ(store.Value(CURVE_DISCHARGE, 7), 1007.25);
    EXPECT_EQ(store.State(CURVE_CHARGE, 3), 3);
    EXPECT_EQ(store.WritePos(CURVE_CHARGE), 17);
    // A negative write position is loaded and saved as it stands; correcting it on load would
    // break the byte comparison below.
    EXPECT_EQ(store.WritePos(CURVE_DISCHARGE), -2);

    const std::string copy = profiles.Dir().File("copy.dat");
    store.Save(copy);
    EXPECT_EQ(ReadBytes(copy), original);
}

TEST(ProfileStore, WritesLittleEndianAtTheFixedOffsets)
{
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    store.SetValue(CURVE_DISCHARGE, 1, 1.0);  // 0x3FF0000000000000
    store.SetState(CURVE_DISCHARGE, 239, SAMPLE_CURRENT);
    store.SetWritePos(CURVE_DISCHARGE, 0x01020304);
    store.SaveNow();

    const std::vector<std::uint8_t> bytes = ReadBytes(store.m_dataPath);
    ASSERT_EQ(bytes.size(), DATA_FILE_SIZE);
    // The file holds 2 * 240 eight-byte values, then 2 * 240 four-byte states, then two four-byte
    // write positions. Discharge value 1 starts at 240 * 8 + 8 = 1928, discharge state 239 at 3840
    // + 479 * 4 = 5756 and the discharge write position at 5760 + 4 = 5764.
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
    // Codes 0 to 4 are kept. The nearest codes on either side, -1 and 5, are tested along with
    // distant ones, so an off-by-one in the range check shows.
    const Case cases[] = {{7, 0}, {-1, 0}, {5, 0}, {std::numeric_limits<std::int32_t>::min(), 0},
                          {0, 0}, {1, 1},  {2, 2}, {3, 3},
                          {4, 4}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = PatternFile();
        PutU32(bytes, StateOffset(CURVE_DISCHARGE, 100), static_cast<std::uint32_t>(c.stored));
        TestProfileStore profiles(bytes, START);
        const CProfileStore& store = *profiles;
        EXPECT_EQ(store.State(CURVE_DISCHARGE, 100), c.loaded) << "stored " << c.stored;
        EXPECT_DOUBLE_EQ(store.Value(CURVE_DISCHARGE, 100), 1100.25) << "the value stays";
    }
}

TEST(ProfileStore, NonFiniteValuesLoadAsEmptyZero)
{
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const double bad : cases) {
        std::vector<std::uint8_t> bytes = PatternFile();
        PutF64(bytes, ValueOffset(CURVE_CHARGE, 4), bad);
        // The state beside the bad value is a valid one, so the empty state expected below comes
        // from the load rejecting the value and not from the stored code.
        PutU32(bytes, StateOffset(CURVE_CHARGE, 4), SAMPLE_CURRENT);
        PutF64(bytes, ValueOffset(CURVE_CHARGE, 5), 1e308);  // huge but finite: kept
        PutU32(bytes, StateOffset(CURVE_CHARGE, 5), SAMPLE_CURRENT);
        TestProfileStore profiles(bytes, START);
        const CProfileStore& store = *profiles;
        EXPECT_EQ(store.Value(CURVE_CHARGE, 4), 0.0) << bad;
        EXPECT_EQ(store.State(CURVE_CHARGE, 4), SAMPLE_EMPTY) << bad;
        // Loading tests only whether a value is finite; the limit of 200 that recording applies to
        // shifted samples plays no part here.
        EXPECT_EQ(store.Value(CURVE_CHARGE, 5), 1e308);
        EXPECT_EQ(store.State(CURVE_CHARGE, 5), SAMPLE_CURRENT);
    }
}

TEST(ProfileStore, A4000ByteFileFillsTheValuesAndFortyStates)
{
    std::vector<std::uint8_t> bytes = PatternFile();
    // The values take 3840 bytes, which leaves 160 bytes for 40 four-byte charge states. The
    // remaining states and both write positions, which come last, keep their defaults.
    bytes.resize(4000);
    TestProfileStore profiles(bytes, START);
    const CProfileStore& store = *profiles;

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
    std::vector<std::uint8_t> bytes = PatternFile();
    bytes[8] = 0x11;
    bytes[9] = 0x22;
    bytes[10] = 0x33;
    {
        TestProfileStore profiles(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 11), START);
        EXPECT_DOUBLE_EQ(profiles->Value(CURVE_CHARGE, 0), 0.25);
        // With the low byte first, 11 22 33 reads as 0x332211 at the bottom of the number.
        // Comparing bits checks each byte, where a comparison of doubles would allow a small
        // difference.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(profiles->Value(CURVE_CHARGE, 1)), 0x3FE0000000332211u);
        EXPECT_DOUBLE_EQ(profiles->Value(CURVE_CHARGE, 2), 1.0);
    }
    // 3841 bytes reach one byte into the first state (default 1 = 01 00 00 00).
    PutU32(bytes, StateOffset(CURVE_CHARGE, 0), 0xAABBCC03u);
    TestProfileStore profiles(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3841), START);
    // Just the low byte 03 lies inside the file and joins the default's three zero bytes to make
    // code 3. Read whole, 0xAABBCC03 would be outside the table and load as empty.
    EXPECT_EQ(profiles->State(CURVE_CHARGE, 0), SAMPLE_OLDER);
    EXPECT_EQ(profiles->State(CURVE_CHARGE, 1), SAMPLE_PROJECTED);
}

TEST(ProfileStore, BytesBeyondTheFileSizeAreIgnored)
{
    std::vector<std::uint8_t> bytes = PatternFile();
    const std::vector<std::uint8_t> original = bytes;
    bytes.resize(DATA_FILE_SIZE + 100, 0xFF);
    TestProfileStore profiles(bytes, START);
    EXPECT_EQ(profiles->WritePos(CURVE_DISCHARGE), -2);
    profiles->SaveNow();
    EXPECT_EQ(ReadBytes(profiles.DataPath()), original) << "the save writes exactly 5768 bytes";
}

TEST(ProfileStore, LoadReportsWhetherTheFileOpened)
{
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    const TempDir& dir = profiles.Dir();
    EXPECT_FALSE(store.Load(dir.File("missing.dat")));
    EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 10), 5.0) << "a missing file leaves the defaults";
    // An empty file opens, so Load returns true without having supplied a byte. The result tells
    // about opening, not about how much was read.
    WriteBytes(dir.File("empty.dat"), {});
    EXPECT_TRUE(store.Load(dir.File("empty.dat")));
    EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 10), 5.0);
}

TEST(ProfileStore, ResetToDefaultsRestoresTheCurvesAndTakesTheClock)
{
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    // Values, states, active flag and write position are all moved off their defaults first, and
    // the clock is moved on, so a field the reset skipped would fail its check.
    FillCurve(store, CURVE_DISCHARGE, 42.0, SAMPLE_CURRENT);
    store.SetActive(CURVE_DISCHARGE, 1);
    store.SetWritePos(CURVE_DISCHARGE, 99);
    profiles.Clock().Set(START + 500);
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
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    const std::string path = profiles.DataPath();
    store.SetValue(CURVE_CHARGE, 0, 12.5);
    // The first call writes the file; a later one returns the same result and leaves the disk
    // alone, even if the file has changed in between.
    EXPECT_EQ(store.SaveAtExit(), SaveResult::Saved);
    EXPECT_DOUBLE_EQ(profiles.Reloaded()->Value(CURVE_CHARGE, 0), 12.5);
    WriteBytes(path, {1, 2, 3});  // a second exit-time save would overwrite this
    EXPECT_EQ(store.SaveAtExit(), SaveResult::Saved) << "the first one's result";
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ProfileStore, WritesNothingWhenItGoesAway)
{
    // The front-end makes the exit-time save; a store that ends without it, like the
    // stores of the modes without a window and of tests, leaves the file as it was.
    const std::vector<std::uint8_t> original = PatternFile();
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    WriteBytes(path, original);
    FakeClock clock(START);
    {
        // The inner block ends the store's life before the file is read, so a write made by its
        // destructor would be noticed.
        CProfileStore store(clock, path);
        store.SetValue(CURVE_CHARGE, 0, 12.5);
    }
    EXPECT_EQ(ReadBytes(path), original);
    {
        CProfileStore store(clock, dir.File("new.dat"));
    }
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Voltrace.dat"});
}

TEST(ProfileStore, SaveReplacesTheFileAndLeavesNoTemporaryFile)
{
    // The old file is longer than the format, so writing over its start without cutting it would
    // leave 10000 bytes instead of 5768.
    TestProfileStore profiles(std::vector<std::uint8_t>(10000, 0xAB), START);
    profiles->SaveNow();
    EXPECT_EQ(ReadBytes(profiles.DataPath()).size(), DATA_FILE_SIZE);
    // The loop alone would pass on an empty directory; the count makes sure that one name was
    // really compared.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(profiles.Dir().Path())) {
        EXPECT_EQ(entry.path().filename(), "Voltrace.dat");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

}  // namespace

namespace {

TEST(ProfileStore, KeepsTheDataFileOfTheWorkingDirectoryAtStart)
{
    // As the program makes its store: in the working directory at start.
    const std::filesystem::path before = std::filesystem::current_path();
    TempDir dir;
    TempDir later;
    WriteBytes(dir.File("Voltrace.dat"), PatternFile());
    std::filesystem::current_path(dir.Path());
    // Asked back from the system, since a temporary directory reached through a symbolic link may
    // be reported under another name, and the store's path is built from the reported one.
    const std::string workingDirectory = std::filesystem::current_path().string();
    FakeClock clock(START);
    CProfileStore store(clock, MakeDataPath(DataDirectory()));
    // The store's path was fixed when it was made. Were it relative, the save below would land in
    // this second directory, which has to stay empty.
    std::filesystem::current_path(later.Path());
    store.SetValue(CURVE_CHARGE, 0, -3.5);
    const SaveResult saved = store.SaveAtExit();
    // Put back before the checks: the working directory belongs to the whole process, and later
    // tests would otherwise start in a temporary one.
    std::filesystem::current_path(before);

    EXPECT_EQ(store.m_dataPath, MakeDataPath(workingDirectory));
    EXPECT_EQ(store.WritePos(CURVE_CHARGE), 17) << "loaded from the working directory at start";
    EXPECT_EQ(saved, SaveResult::Saved);
    EXPECT_DOUBLE_EQ(CProfileStore(clock, dir.File("Voltrace.dat")).Value(CURVE_CHARGE, 0), -3.5)
        << "a later directory change moves nothing";
    EXPECT_TRUE(Names(later.Path()).empty());
}

}  // namespace

}  // namespace voltrace
