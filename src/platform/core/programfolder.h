#pragma once

#include <QString>

namespace platform {

// The folder of the running program file, with a trailing "/": every relative path of the
// office (configuration, text lists, protocols, staff table) is built on it.
QString programFolder();
// The running program file itself (its modification time is the program's revision).
QString programFile();

// Tests give their own folder and program file; an empty text goes back to the real ones.
void setProgramFolder(const QString &folder);
void setProgramFile(const QString &file);

} // namespace platform
