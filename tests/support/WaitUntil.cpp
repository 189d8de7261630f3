#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace corvane::test {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // done() is asked once per look and its answer kept: a condition may act (connect, read).
    bool held = done();
    if (held)
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        held = done();
        if (held || elapsed.elapsed() >= timeoutMs)
            loop.quit();
    });
    look.start();
    loop.exec();
    return held;
}

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace corvane::test
