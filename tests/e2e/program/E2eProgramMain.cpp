// corvane-e2e: the same program as corvane (or corvane-demo with --demo), plus the control
// channel that the end-to-end tests and scripts/screenshot work its windows through. A test
// build only: it is never installed.
//   corvane-e2e [--demo] [--scale N] --control SOCKET [--pictures FOLDER]
// The channel listens on SOCKET; grab saves its pictures in FOLDER. Exit status 2 when the
// options are wrong or the channel cannot listen.
#include "RunProgram.h"
#include "TestControl.h"
#include "core/DesignScale.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void refuse(const char* why, const QString& detail = {})
{
    std::fprintf(stderr, "corvane-e2e: %s%s\n", why, qPrintable(detail));
    std::fflush(nullptr);
    std::_Exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    corvane::ProgramOptions options;
    QString socketPath;
    QString pictureFolder;
    // Other arguments are left to Qt (-platform and the like).
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--demo") == 0)
            options.demo = true;
        else if (std::strcmp(argv[i], "--control") == 0 && hasValue)
            socketPath = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--pictures") == 0 && hasValue)
            pictureFolder = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--scale") == 0 && hasValue)
            options.designScale = corvane::designScaleFromText(QString::fromLocal8Bit(argv[++i])).value_or(0);
    }
    if (socketPath.isEmpty())
        refuse("usage: corvane-e2e [--demo] [--scale N] --control SOCKET [--pictures FOLDER]");

    return corvane::runProgram(argc, argv, options, [&](std::function<void()> endProgram) {
        auto control = std::make_unique<corvane::TestControl>(socketPath, pictureFolder, std::move(endProgram));
        if (!control->isListening())
            refuse("cannot listen: ", control->errorText());
        return std::unique_ptr<QObject>(std::move(control));
    });
}
