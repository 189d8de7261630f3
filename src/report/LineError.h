#pragma once
// A line of one of the report's own text files that could not be read.
#include <QString>

namespace corvane {

struct LineError {
    int line = 0; // counted from 1
    QString message;
};

} // namespace corvane
