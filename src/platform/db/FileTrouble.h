#pragma once
// The words for trouble with the files themselves: a file that could not be written, the
// database file found damaged. Kept apart from Errors.h, which nearly every file includes.
#include <QString>

namespace zx {

// Why a file could not be written, for the user, from the file's error text: "磁盘已满" when
// the disk (or the user's share of it) is full, else the system's words.
QString fileWriteReason(const QString& errorString);

// The database file damage is reported against (the one the program opened last); the
// message for damage found in it names it and says to restore it from a backup.
void setDatabaseFileForMessages(const QString& path);
QString damagedFileSentence();

} // namespace zx
