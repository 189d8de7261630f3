#pragma once
// The system error number a step fails with, for the log tests that refuse or survive a fault.
#include "core/RuntimeError.h"

#include <functional>

namespace corvane::test {

// The number carried by the RuntimeError the step throws, or 0 when it does not throw.
inline int errorNumberOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

} // namespace corvane::test
