#pragma once
// The naming rule of the daily logs, shared by the writer and the recall window.
#include <QString>

namespace corvane {

// "Mains" + date text + ".txt", the date text taken exactly as given.
QString logNameOfDate(const QString& dateText);

// Whether a name can stand for a file of the working folder at all: no folder part
// ('/' or '\\') and none of the characters no file name may hold (control characters,
// NUL, < > : " | ? *). A typed date that breaks this names no log.
bool isUsableLogName(const QString& name);

} // namespace corvane
