// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace voltrace {

// The data file's byte layout: the values of both curves (240 little-endian doubles
// each, charge curve first), their state codes (240 little-endian 32-bit integers each)
// and the two write positions. No header.
inline constexpr std::size_t DATA_FILE_VALUES_OFFSET = 0;
inline constexpr std::size_t DATA_FILE_STATES_OFFSET = CURVE_COUNT * SAMPLES_PER_CURVE * 8;  // 3840
inline constexpr std::size_t DATA_FILE_WRITE_POS_OFFSET =
    DATA_FILE_STATES_OFFSET + CURVE_COUNT * SAMPLES_PER_CURVE * 4;  // 5760
static_assert(DATA_FILE_WRITE_POS_OFFSET + CURVE_COUNT * 4 == DATA_FILE_SIZE);

using DataFileBytes = std::array<std::uint8_t, DATA_FILE_SIZE>;

// The saved part of the store as the file holds it.
DataFileBytes EncodeDataFile(const CProfileStore& store);

// Takes the first `size` bytes of a data file into the store, block by block and byte
// by byte: a field that the bytes reach only in part gets its low-order bytes replaced
// and keeps the rest. Bytes beyond the file's size are ignored.
void DecodeDataFile(const std::uint8_t* bytes, std::size_t size, CProfileStore& store);

// What Load does after reading, whether or not a file was read: a state code outside
// 0..4 becomes SAMPLE_EMPTY, and so does a sample whose value is not finite (the value
// becomes 0), so that no later arithmetic meets an infinity or NaN from the file.
void SanitizeLoadedSamples(CProfileStore& store);

}  // namespace voltrace
