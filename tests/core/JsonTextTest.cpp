/*
 * Holds the hand-written JSON appenders to the bytes QJsonDocument produces, so that text from
 * either can stand in for the other. Each value goes through both ways and the results are
 * compared byte by byte. Numbers that are not finite are checked against a fixed text instead.
 */
#include "core/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace corvane;

namespace {

// What QJsonDocument writes for the value, as the one element of a compact array.
QByteArray documentText(const QJsonValue& value)
{
    // QJsonDocument takes only an array or object at the top, so the value is wrapped and the
    // brackets cut off: ["hi"] is 6 bytes, and the 4 from index 1 are "hi" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

TEST(JsonText, StringsAreTheBytesQJsonDocumentWrites)
{
    // The null string must come out as an empty pair of quotes, and 0x01 and 0x1f have no short
    // escape, unlike tab or newline.
    const QString texts[] = {QString(), QStringLiteral("Kitchen"), QStringLiteral("say \"hi\" \\ now"),
                             QStringLiteral("tab\there\nline\rend\bback\fform"), QString(QChar(0x01)) + QChar(0x1f),
                             QStringLiteral("Küche £ 電気"), QStringLiteral("\x7f/")};
    for (const QString& text : texts) {
        QByteArray out;
        appendJsonString(out, text);
        EXPECT_EQ(out, documentText(text)) << text.toStdString();
    }
}

TEST(JsonText, NumbersAreTheBytesQJsonDocumentWritesForADouble)
{
    // Negative zero is not among them: the writer keeps its sign ("-0") where the document
    // writes 0.
    const double values[] = {0, 1, -410, 0.1 + 0.2, 12.5, 100000, 1e15, 9007199254740992.0, 1e16, 1e17,
                             1.0 / 3, -0.07, 1e-7, 123456.789};
    for (const double value : values) {
        QByteArray out;
        appendJsonNumber(out, value);
        EXPECT_EQ(out, documentText(value)) << value;
    }
}

// JSON has no spelling for infinity or NaN; null keeps the text around it readable to a parser.
TEST(JsonText, ANumberThatIsNotFiniteIsNull)
{
    for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        QByteArray out;
        appendJsonNumber(out, value);
        EXPECT_EQ(out, QByteArray("null")) << value;
    }
}
