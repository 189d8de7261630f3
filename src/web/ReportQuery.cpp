#include "web/ReportQuery.h"

#include "report/ReportProgram.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {

namespace {

QString groupingWord(Grouping by)
{
    switch (by) {
    case Grouping::Day: return QStringLiteral("day");
    case Grouping::Week: return QStringLiteral("week");
    case Grouping::Month: return QStringLiteral("month");
    }
    return QStringLiteral("day");
}

} // namespace

ReportAnswer answerReport(const QString& folder, const QDate& from, const QDate& to, Grouping by)
{
    const QStringList arguments{QStringLiteral("--data"), folder,          QStringLiteral("--from"), dateTextOf(from),
                                QStringLiteral("--to"),   dateTextOf(to),   QStringLiteral("--by"),   groupingWord(by),
                                QStringLiteral("--format"), QStringLiteral("json")};
    ReportProgramResult result = runReportProgram(arguments, folder);
    ReportAnswer answer;
    // Status 1 is a day that could not be read: the other days are in the report, as the
    // program prints them.
    if (result.status != 2) {
        answer.body = std::move(result.out);
        return answer;
    }
    // The first line says what is wrong; the folder's own path is no business of the client.
    QString message = QString::fromUtf8(result.err).section(QLatin1Char('\n'), 0, 0);
    message.replace(folder + QLatin1Char('/'), QString());
    message.replace(folder, QStringLiteral("the folder"));
    QJsonObject error;
    error.insert(QStringLiteral("error"), message);
    answer.status = 500;
    answer.body = QJsonDocument(error).toJson(QJsonDocument::Compact);
    return answer;
}

} // namespace corvane
