// Event lines stay one line each and read in the order they are written, whatever text from
// a file or a path they carry.
#include "core/PrintableText.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(PrintableText, ControlAndReorderingCharactersAreEscapedAndTheRestStays)
{
    struct Case {
        const char16_t* text;
        const char* shown;
    };
    const Case cases[] = {
        {u"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {u"Mains12-18-2007.txt \\ caf\u00e9 \u2014 \u00b0C", "Mains12-18-2007.txt \\ caf\u00e9 \u2014 \u00b0C"},
        {u"/tmp/x\n12-18-2007 14:05:33 Logging", "/tmp/x\\x0a12-18-2007 14:05:33 Logging"},
        {u"a\rb\tc\x1b[31m", "a\\x0db\\x09c\\x1b[31m"},
        {u"\x7f\x85", "\\x7f\\x85"},
        {u"usb-\u202egnp.exe", "usb-\\u{202e}gnp.exe"},
        {u"\u2066x\u2069 \u200f \u061c \u2028", "\\u{2066}x\\u{2069} \\u{200f} \\u{061c} \\u{2028}"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(printableLine(text).toUtf8().toStdString(), QByteArray(c.shown).toStdString()) << c.shown;
    }
}
