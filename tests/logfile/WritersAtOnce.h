#pragma once
// Programs appending to one log at once, for the log tests: each writer a child process of
// its own, appending as fast as it can.
#include "core/RuntimeError.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvane::test {

// Appends, trying again while another program holds the log (the append gives false) or the
// append fails (it throws), as the acquisition's retry mode does; a child whose append still
// throws after 100000 tries ends with status 2.
inline void appendRetrying(const std::function<bool()>& append)
{
    for (int tries = 0;; ++tries) {
        try {
            if (append())
                return;
        } catch (const RuntimeError&) {
            if (tries > 100000)
                ::_exit(2);
        }
    }
}

// Runs write(w) for every writer w from 1 to writers, each in a child process, all at once; a
// child ends with status 0 when its write returns. Checks that every child ended so.
inline void runWritersAtOnce(int writers, const std::function<void(int writer)>& write)
{
    std::vector<pid_t> children;
    for (int w = 1; w <= writers; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            write(w);
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

} // namespace corvane::test
