// SPDX-License-Identifier: MIT
#include "core/data_file.h"

#include <bit>
#include <cmath>

namespace voltrace {

namespace {

// Converts a profile store to and from a fixed byte layout: the sample values of each curve, then
// the sample states, then the write positions, little-endian whatever the machine's byte order.
// Encoding and decoding walk the same offsets in the same loop order, so a change to one must be
// made in the other. Decoding writes straight into the store and accepts any bit pattern;
// SanitizeLoadedSamples then repairs values and states.
template <typename Unsigned>
void PutLittleEndian(std::uint8_t* out, Unsigned bits)
{
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

// Replaces the low-order bytes of `bits` with the `available` bytes that the file
// still holds (at most sizeof(Unsigned)); the other bytes keep their previous value.
template <typename Unsigned>
Unsigned MergeLittleEndian(Unsigned bits, const std::uint8_t* in, std::size_t available)
{
    // With bits 0x11223344 and only the bytes AA BB left, the result is 0x1122BBAA.
    const std::size_t count = available < sizeof(Unsigned) ? available : sizeof(Unsigned);
    for (std::size_t i = 0; i < count; ++i) {
        const Unsigned mask = static_cast<Unsigned>(Unsigned{0xFF} << (8 * i));
        bits = static_cast<Unsigned>((bits & ~mask) | (static_cast<Unsigned>(in[i]) << (8 * i)));
    }
    return bits;
}

std::size_t BytesFrom(std::size_t offset, std::size_t size)
{
    // The comparison comes first because the unsigned subtraction would wrap for an offset past
    // the end.
    return offset < size ? size - offset : 0;
}

void DecodeDouble(const std::uint8_t* bytes, std::size_t size, std::size_t offset, double& value)
{
    // With nothing left, the value stays untouched and no pointer past the data is formed.
    const std::size_t available = BytesFrom(offset, size);
    if (available > 0) {
        value = std::bit_cast<double>(
            MergeLittleEndian(std::bit_cast<std::uint64_t>(value), bytes + offset, available));
    }
}

void DecodeInt32(const std::uint8_t* bytes, std::size_t size, std::size_t offset, std::int32_t& value)
{
    const std::size_t available = BytesFrom(offset, size);
    if (available > 0) {
        value = static_cast<std::int32_t>(
            MergeLittleEndian(static_cast<std::uint32_t>(value), bytes + offset, available));
    }
}

}  // namespace

DataFileBytes EncodeDataFile(const CProfileStore& store)
{
    // Zeroed first, so a byte that the loops below do not write is stored as 0.
    DataFileBytes bytes{};
    std::size_t offset = DATA_FILE_VALUES_OFFSET;
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i, offset += 8) {
            PutLittleEndian(bytes.data() + offset, std::bit_cast<std::uint64_t>(store.Value(curve, i)));
        }
    }
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i, offset += 4) {
            PutLittleEndian(bytes.data() + offset, static_cast<std::uint32_t>(store.State(curve, i)));
        }
    }
    for (int curve = 0; curve < CURVE_COUNT; ++curve, offset += 4) {
        PutLittleEndian(bytes.data() + offset, static_cast<std::uint32_t>(store.WritePos(curve)));
    }
    return bytes;
}

void DecodeDataFile(const std::uint8_t* bytes, std::size_t size, CProfileStore& store)
{
    // Bytes beyond the known layout are ignored.
    if (size > DATA_FILE_SIZE) {
        size = DATA_FILE_SIZE;
    }
    // The offset advances even after the data has run out, so a short file fills the fields it
    // reaches and the rest keep what the store held before.
    std::size_t offset = DATA_FILE_VALUES_OFFSET;
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i, offset += 8) {
            DecodeDouble(bytes, size, offset, store.WriteCurve(curve).Values()[i]);
        }
    }
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i, offset += 4) {
            DecodeInt32(bytes, size, offset, store.WriteCurve(curve).States()[i]);
        }
    }
    for (int curve = 0; curve < CURVE_COUNT; ++curve, offset += 4) {
        DecodeInt32(bytes, size, offset, store.WriteCurve(curve).WritePos());
    }
}

void SanitizeLoadedSamples(CProfileStore& store)
{
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            std::int32_t& state = store.WriteCurve(curve).States()[i];
            // Relies on the valid states being consecutive numbers from SAMPLE_EMPTY to
            // SAMPLE_CURRENT.
            if (state < SAMPLE_EMPTY || state > SAMPLE_CURRENT) {
                state = SAMPLE_EMPTY;
            }
            double& value = store.WriteCurve(curve).Values()[i];
            // A NaN or infinity can come from the file's bits; it is stored as 0 and its state
            // emptied, so that the 0 does not pass for a measurement.
            if (!std::isfinite(value)) {
                value = 0.0;
                state = SAMPLE_EMPTY;
            }
        }
    }
}

}  // namespace voltrace
