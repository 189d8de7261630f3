/*
 * Builds ids from alert names by keeping a-z and 0-9 and joining what lies between with single
 * underscores, with a hash of the name for empty or taken results.
 */
#include "alerts/AlertId.h"

#include <QCryptographicHash>

namespace corvane {

namespace {

constexpr int kMostIdCharacters = 60;

// Hashes the name as written, so names that differ only in case or punctuation still get different
// input.
QString hashOf(const QString& name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex().left(8));
}

} // namespace

QString alertIdOf(const QString& name)
{
    QString id;
    bool gap = false;
    for (const QChar c : name.toLower()) {
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!kept) {
            // Leading and trailing gaps leave no underscore: " Pump (cellar)!" gives
            // "pump_cellar".
            gap = !id.isEmpty();
            continue;
        }
        if (gap)
            id += QLatin1Char('_');
        gap = false;
        id += c;
    }
    id.truncate(kMostIdCharacters);
    if (id.isEmpty())
        return QStringLiteral("alert_") + hashOf(name);
    return id;
}

QString uniqueAlertId(const QString& name, const QStringList& taken)
{
    const QString id = alertIdOf(name);
    if (!taken.contains(id))
        return id;
    const QString hashed = id + QLatin1Char('_') + hashOf(name);
    QString unique = hashed;
    // The same name twice also has the same hash, so a number from 2 up is added.
    for (int n = 2; taken.contains(unique); ++n)
        unique = hashed + QLatin1Char('_') + QString::number(n);
    return unique;
}

} // namespace corvane
