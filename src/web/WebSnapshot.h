#pragma once
// What the HTTP threads know of the followed folder: a copy of its state, made on the main
// thread after each change and never changed after. The server keeps the newest behind a
// mutex as a shared pointer; a request takes the pointer and reads its copy at leisure,
// so answering never waits on the follower and the follower never waits on a request.
#include "follow/FolderState.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace corvane {

// An alert in force, as the page lists it.
struct WebAlert {
    QString name;      // the rule's name
    QString text;      // what happened, with the figure
    QDateTime since;   // when it fired
};

struct WebSnapshot {
    FolderState state;
    QDate today;                 // the folder's today, by the server's clock
    QString currency;            // the settings' currency sign, for the page's costs
    std::vector<WebAlert> alerts;
};

using WebSnapshotPtr = std::shared_ptr<const WebSnapshot>;

} // namespace corvane
