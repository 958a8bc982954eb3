// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/profile_store_fixture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <set>
#include <string>

namespace voltrace {

// The names of the entries in a directory.
inline std::set<std::string> Names(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace voltrace
