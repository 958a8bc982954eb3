// SPDX-License-Identifier: MIT
#pragma once

#include "core/tray_rules.h"

#include <string>
#include <vector>

namespace voltrace {

// A notification area that keeps every request with the tip it carried, and answers as told.
class RecordingTrayShell final : public ITrayShell {
public:
    struct Request {
        TrayRequest request;
        std::string tip;
    };

    bool NotifyIcon(TrayRequest request, const std::string& tip) override
    {
        requests.push_back({request, tip});
        return accept;
    }

    std::vector<Request> requests;
    bool accept = true;
};

}  // namespace voltrace
