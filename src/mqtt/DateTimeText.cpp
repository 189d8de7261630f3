/*
 * Writes a date-time as ISO 8601 text digit by digit into a stack buffer, leaving the rare forms
 * that fixed widths cannot hold to Qt.
 */
#include "mqtt/DateTimeText.h"

#include <cmath>

namespace corvane {

QByteArray isoDateTimeText(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    const QDate date = when.date();
    const QTime time = when.time();
    const int offset = when.offsetFromUtc();
    if (date.year() < 0 || date.year() > 9999 || offset % 60 != 0)
        return when.toOffsetFromUtc(offset).toString(Qt::ISODate).toUtf8();
    // Digits by hand: this runs for every state published.
    char text[32];
    int length = 0;
    // Fills the field from its last digit backwards, so 7 in two places becomes "07".
    const auto digits = [&](int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            text[length + i] = char('0' + value % 10);
        length += count;
    };
    const auto put = [&](char c) { text[length++] = c; };
    digits(date.year(), 4), put('-'), digits(date.month(), 2), put('-'), digits(date.day(), 2), put('T');
    digits(time.hour(), 2), put(':'), digits(time.minute(), 2), put(':'), digits(time.second(), 2);
    if (offset == 0) {
        put('Z');
    } else {
        // The sign is written apart, so minutes count from zero: an offset of -12600 seconds gives
        // 210, written "-03:30".
        const int minutes = std::abs(offset) / 60;
        put(offset < 0 ? '-' : '+'), digits(minutes / 60, 2), put(':'), digits(minutes % 60, 2);
    }
    return QByteArray(text, length);
}

} // namespace corvane
