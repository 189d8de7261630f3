#include "recall/AbsentLogs.h"

#include "core/NumberText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// When the folder open at `fd` last had its entries changed; false when it cannot be told.
bool folderChangeTime(int fd, timespec& when)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return false;
    when = status.st_mtim;
    return true;
}

} // namespace

AbsentLogs::~AbsentLogs()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

void AbsentLogs::listAgain()
{
    // The working folder, held open so that telling whether it has changed costs no walk of
    // its path; opened again at every pass, as the program may have moved to another.
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    relist();
}

void AbsentLogs::relist()
{
    // The time is taken first: a name made while the folder is listed changes it after,
    // so the next look lists again.
    m_stamped = folderChangeTime(m_folder, m_folderChanged);
    m_listing = LogListing::of(QStringLiteral("."));
}

void AbsentLogs::listAgainIfChanged()
{
    timespec now{};
    if (!m_stamped || !folderChangeTime(m_folder, now) || now.tv_sec != m_folderChanged.tv_sec
        || now.tv_nsec != m_folderChanged.tv_nsec)
        relist();
}

// The date a log name stands for, read by the fixed positions of "MainsMM-DD-YYYY.txt" as
// the stepping reads it.
AbsentLogs::Day AbsentLogs::dayOfName(QStringView name)
{
    // Most names are written in digits, and read as such without reading a number as text.
    auto digits = [&](qsizetype at, qsizetype count) { return asciiDigitsAt(name, at, count); };
    if (name.size() == 19) {
        const int year = digits(11, 4), month = digits(5, 2), day = digits(8, 2);
        if (year >= 0 && month >= 0 && day >= 0)
            return {double(year), double(month), double(day)};
    }
    return {leadingNumber(name.mid(11, 4)), leadingNumber(name.mid(5, 2)), leadingNumber(name.mid(8, 2))};
}

bool AbsentLogs::isAbsent(const QString& name, const QString& today)
{
    if (!m_stamped || !m_listing.complete() || m_listing.contains(name))
        return false;
    if (today != m_todayText) {
        m_todayText = today;
        m_today = {leadingNumber(QStringView(today).mid(6, 4)), leadingNumber(QStringView(today).mid(0, 2)),
                   leadingNumber(QStringView(today).mid(3, 2))};
    }
    // Only a day before today: today's log may be begun at any moment.
    const Day day = dayOfName(QStringView(name).mid(0));
    if (day.year != m_today.year)
        return day.year < m_today.year;
    if (day.month != m_today.month)
        return day.month < m_today.month;
    return day.day < m_today.day;
}

} // namespace corvane
