/*
 * Checks the conversion between QString and Windows-1252 in both directions: chosen characters
 * against their bytes, characters that have no byte, and then all 256 bytes there and back.
 * Together the tests require decoding to be one-to-one and encoding to undo it.
 */
#include "settings/Windows1252.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace corvane;

TEST(Windows1252, EncodesTheWesternSignsToTheirBytes)
{
    const struct { char16_t character; unsigned char byte; } cases[] = {
        {u'A', 0x41}, {u'\t', 0x09}, {0x00A3, 0xA3} /* £ */, {0x20AC, 0x80} /* € */, {0x201A, 0x82},
        {0x0192, 0x83}, {0x2026, 0x85}, {0x02C6, 0x88}, {0x0160, 0x8A}, {0x0152, 0x8C}, {0x017D, 0x8E},
        {0x2018, 0x91}, {0x201D, 0x94}, {0x2014, 0x97}, {0x2122, 0x99}, {0x0178, 0x9F}, {0x00A0, 0xA0},
        {0x00E9, 0xE9}, {0x00FF, 0xFF},
        // The undefined bytes keep their control character.
        {0x0081, 0x81}, {0x008D, 0x8D}, {0x008F, 0x8F}, {0x0090, 0x90}, {0x009D, 0x9D},
    };
    for (const auto& c : cases) {
        const QString text(QChar(c.character));
        const QByteArray bytes = toWindows1252(text);
        ASSERT_EQ(bytes.size(), 1) << int(c.character);
        // Without the cast, a signed char holding 0x80 would compare as -128 against 128.
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), c.byte) << int(c.character);
        EXPECT_EQ(fromWindows1252(bytes), text) << int(c.character);
    }
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    // C1 controls the code page gives other characters, Greek, CJK, a lone surrogate,
    // and a character beyond 16 bits (a surrogate pair) each give exactly one '?'.
    const QString text = QString(QChar(0x0080)) + QChar(0x0085) + QChar(0x03A9) + QChar(0x4E2D) + QChar(0xD800)
        + QStringLiteral("x") + QString::fromUcs4(U"\U0001F600") + QChar(0xDC00);
    // The five marks stand for the characters up to the lone 0xD800; after the x come one for the
    // pair and one for 0xDC00, which follows a completed pair and so is alone.
    EXPECT_EQ(toWindows1252(text), QByteArray(5, '?') + "x??");
}

TEST(Windows1252, EveryByteSurvivesDecodingAndEncoding)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString decoded = fromWindows1252(all);
    ASSERT_EQ(decoded.size(), 256);
    EXPECT_EQ(toWindows1252(decoded), all);
    // If two bytes decoded alike, the encoder could give back only one of them; the set shows that
    // cause directly.
    QSet<QChar> distinct(decoded.begin(), decoded.end());
    EXPECT_EQ(distinct.size(), 256) << "two bytes decode to the same character";
}
