// SPDX-License-Identifier: MIT
#include "windows/platform/keep_awake.h"

namespace voltrace {

void CKeepAwake::RequestKeepAwake()
{
    if (m_setState != nullptr) {
        m_setState(ES_SYSTEM_REQUIRED);  // a failure is silent; the next tick asks again
    }
}

}  // namespace voltrace
