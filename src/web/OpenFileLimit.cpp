/*
 * Raises the process's soft descriptor limit when it is below the wanted number and reports the
 * limit then in force, or 0 if it cannot be read.
 */
#include "web/OpenFileLimit.h"

#include <algorithm>

#include <sys/resource.h>

namespace corvane {

unsigned long raiseOpenFileLimit(unsigned long wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        // With a hard limit of 512 and 664 wanted, this asks for 512.
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(limit.rlim_max, wanted);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? wanted : limit.rlim_cur;
}

} // namespace corvane
