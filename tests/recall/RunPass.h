#pragma once
// Runs a recall pass to its end from the event loop, as the program does.
#include "recall/RecallPass.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvane::test {

inline void runPassToEnd(RecallPass& pass)
{
    QEventLoop loop;
    QObject::connect(&pass, &RecallPass::finished, &loop, &QEventLoop::quit);
    // A hung pass fails, not hangs; a gigabyte read on a loaded machine may take a while.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    pass.Recall();
    if (pass.isRunning())
        loop.exec();
    EXPECT_FALSE(pass.isRunning());
}

} // namespace corvane::test
