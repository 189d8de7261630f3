#pragma once
// Which daily logs a recall pass reads: the first one of each date mode, the date
// stepping that gives each following one, and the tests that end the sequence.
// The date texts are taken exactly as typed; nothing here touches the disk.
#include <QString>
#include <optional>

namespace corvane {

// The four Option1 buttons, in their order on the window.
enum class DateMode { CurrentDate = 0, FromTo = 1, Since = 2, SelectedDate = 3 };

// Text1(0)..Text1(3) of the recall window.
struct DateBoxes {
    QString from;     // Text1(0)
    QString to;       // Text1(1)
    QString since;    // Text1(2)
    QString selected; // Text1(3)
};

// The date text the mode starts from: today, the "from", the "since" or the selected date.
QString firstDateText(DateMode mode, const QString& today, const DateBoxes& boxes);

// "Mains" + that date text + ".txt".
QString firstFileName(DateMode mode, const QString& today, const DateBoxes& boxes);

// The log after nameInHand, or nothing when the sequence ends. The end tests are made on
// the file just finished, so the "to" file and today's file are themselves read. Every
// month steps as if it had 31 days; the year never passes today's year.
std::optional<QString> nextFileName(DateMode mode, const QString& nameInHand, const QString& today,
                                    const QString& toText);

// The step of nextFileName once the end tests have passed: the name's date read back as
// text by fixed positions, a day on, the month and year carried; nothing past today's year.
std::optional<QString> nameAfter(const QString& nameInHand, const QString& today);

} // namespace corvane
