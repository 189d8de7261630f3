#pragma once
// The id an alert is published under (MQTT topics, Home Assistant unique ids, the web page):
// made from the rule's name so it stays the same while the name does, [a-z0-9_] only.
#include <QString>
#include <QStringList>

namespace corvane {

// "Kettle left on" -> "kettle_left_on". A name with no letter or digit of a-z 0-9 gives
// "alert_" and eight hex digits of its hash.
QString alertIdOf(const QString& name);

// alertIdOf(name), or, when an earlier rule's id in taken is already that, the id with
// "_" and eight hex digits of the name's hash added: the same name always gives the same id.
QString uniqueAlertId(const QString& name, const QStringList& taken);

} // namespace corvane
