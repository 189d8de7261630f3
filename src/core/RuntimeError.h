#pragma once
// A failure with the number the message window tells apart and a description in plain words.
#include <QString>
#include <optional>
#include <stdexcept>

namespace corvane {

namespace ErrorNumber {
constexpr int Overflow = 6;
constexpr int FileNotFound = 53;
constexpr int DeviceIO = 57;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;
constexpr int DiskNotReady = 71;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
} // namespace ErrorNumber

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description) {}
    // explanation: what the failure means and what to do, where the error itself knows better
    // than its number does (a serial line shares its numbers with the disk's failures).
    RuntimeError(int number, const QString& description, const QString& explanation)
        : RuntimeError(number, description)
    {
        m_explanation = explanation;
    }
    int number() const { return m_number; }
    QString description() const { return m_description; }
    // Empty when the number alone explains the failure.
    QString explanation() const { return m_explanation; }
    // What the failure happened at, when the error names it itself: its report names this
    // in place of the routine's note in ErrorContext, and leaves that note as it is.
    const std::optional<QString>& context() const { return m_context; }
    RuntimeError inContext(const QString& context) const
    {
        RuntimeError named = *this;
        named.m_context = context;
        return named;
    }

private:
    int m_number;
    QString m_description;
    QString m_explanation;
    std::optional<QString> m_context;
};

} // namespace corvane
