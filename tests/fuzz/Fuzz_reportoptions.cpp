// corvane-report's options and dates, one argument a line of the input, run over a small
// folder of its own (an argument naming anything outside it, with a '/' or "..", is left
// out). Whatever the arguments, the report ends with status 0, 1 or 2; a refusal writes no
// report and says why on standard error; no figure is written as an infinity or not a
// number; and every argument that reads as a date reads back as written.
#include "report/ReportPeriod.h"
#include "report/ReportProgram.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace corvane;

namespace {

// Two days of one unit, named, and a one-block tariff.
const QString& folder()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        auto write = [](const char* name, const QByteArray& bytes) {
            QFile file(QDir(dir.path()).filePath(QString::fromLatin1(name)));
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QByteArray day1, day2;
        for (int m = 0; m < 1440; m += 240) {
            const QByteArray time = QByteArray::number(100 + m / 60).right(2) + ":" + QByteArray::number(100 + m % 60).right(2) + ":00";
            day1 += "02-11-2025\\" + time + "\\" + QByteArray::number(9600 * (m + 1)) + "\\" + QByteArray::number(10 * (m + 1)) + "\\3\\\r\n";
            day2 += "02-12-2025\\" + time + "\\" + QByteArray::number(9700 * (m + 1)) + "\\" + QByteArray::number(10 * (m + 1)) + "\\3\\\r\n";
        }
        return write("Mains02-11-2025.txt", day1) && write("Mains02-12-2025.txt", day2)
            && write("CorvaneCircuits.txt", "3\t=Kitchen\n") && write("Tariff.txt", "from 01-01-2025\nstanding 40\n00:00-24:00 20\n");
    }();
    if (!written)
        std::abort();
    static const QString path = dir.path();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList arguments;
    for (const QString& argument : text.split(QLatin1Char('\n'))) {
        if (argument.contains(QLatin1Char('/')) || argument.contains(QLatin1String("..")))
            continue;
        if (const auto date = parseDateText(argument)) {
            if (dateTextOf(*date) != argument || periodOf(*date, Grouping::Week).isEmpty())
                std::abort();
        }
        if (arguments.size() < 16)
            arguments << argument;
    }
    const ReportProgramResult result = runReportProgram(arguments, folder());
    if (result.status < 0 || result.status > 2)
        std::abort();
    if (result.status == 2 && (!result.out.isEmpty() || !result.err.startsWith("corvane-report: ")))
        std::abort();
    const QByteArray out = result.out.toLower();
    if (out.contains("inf") || out.contains("nan"))
        std::abort();
    return 0;
}
