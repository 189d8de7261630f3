/*
 * Carries three signals from their handler to the event loop through a process-wide, non-blocking
 * pipe. The constructor makes the pipe, installs the handlers and only then watches the read end,
 * where readPipe turns each byte into a Qt signal.
 */
#include "core/ProcessSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace corvane {

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void onSignal(int number)
{
    // write may change errno under the code that was interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request; dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

bool install(int number)
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(number, &action, nullptr) == 0;
}

} // namespace

ProcessSignals::ProcessSignals(QObject* parent) : QObject(parent)
{
    // The pipe must exist before the handlers that write to it; it stays open, so a later object
    // uses it again.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // On failure m_notifier stays null, which isValid reports.
    if (!install(SIGTERM) || !install(SIGINT) || !install(SIGHUP))
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ProcessSignals::readPipe);
}

ProcessSignals::~ProcessSignals()
{
    // From here on the three signals have their default effect on the process again.
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::signal(number, SIG_DFL);
}

void ProcessSignals::readPipe()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = ::read(g_pipe[0], bytes, sizeof bytes);
        if (got <= 0)
            return; // drained (EAGAIN), or interrupted: the notifier fires again for what is left
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] == SIGHUP)
                emit reopenRequested();
            else
                emit endRequested();
        }
    }
}

} // namespace corvane
