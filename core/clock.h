// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace voltrace {

// Whole seconds since 1970-01-01 00:00 UTC, read through a seam that tests replace.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::int64_t Now() const = 0;
};

// The real wall clock.
class SystemClock final : public IClock {
public:
    std::int64_t Now() const override;
};

}  // namespace voltrace
