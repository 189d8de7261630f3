/*
 * Reads a folder in one pass and keeps the names that begin with the prefix and end with the
 * suffix; the text between them is not checked.
 */
#include "logfile/LogListing.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace corvane {

namespace {

constexpr char kPrefix[] = "Mains";
constexpr char kSuffix[] = ".txt";

bool couldBeLogName(const char* name)
{
    const std::size_t length = std::strlen(name);
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    // The length test comes first, so neither memcmp reads outside a shorter name.
    return length >= prefix + suffix && std::memcmp(name, kPrefix, prefix) == 0
        && std::memcmp(name + length - suffix, kSuffix, suffix) == 0;
}

} // namespace

LogListing LogListing::of(const QString& folder)
{
    LogListing listing;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        listing.m_errno = errno;
        return listing;
    }
    for (;;) {
        // readdir returns null both at the end and on an error; errno, cleared before each call,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (couldBeLogName(entry->d_name))
            listing.m_names.insert(QFile::decodeName(entry->d_name));
    }
    // A listing cut short by an error names only some of the logs.
    listing.m_errno = errno;
    listing.m_complete = errno == 0;
    ::closedir(dir);
    return listing;
}

} // namespace corvane
