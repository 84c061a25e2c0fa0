#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

namespace dispatch {

// The local date and time as the protocol writes it: 24.12.2003 14:05:09.
QString protocolDateTime(const QDateTime &when);

// The name of a run's protocol below the program folder, without the counter's file:
// "Protokoll/MK-20031224_<counter>.txt".
QString protocolFileName(const QString &userCode, const QDate &day, int counter);

// Represents the protocol file of one dispatch run. The purpose of this class is that two runs,
// on this workstation or another, never write into one file: the file is created under the first
// free counter of the day, exclusively, so a name that appears meanwhile moves on to the next.
class ProtocolFile
{
public:
    // Creates Protokoll/<user>-<yyyymmdd>_<n>.txt in folder (the program folder) with the first
    // free n. Throws platform::Error with the file's error when it cannot be created.
    static QString create(const QString &folder, const QString &userCode, const QDate &day);

    // Writes the lines, each ended by CR LF, in Windows-1252, flushed and closed; appends to an
    // existing file when asked. Throws platform::Error naming the file and the reason.
    static void write(const QString &path, const QStringList &lines, bool append);
    // The same with the lines already in Windows-1252, each ended by CR LF.
    static void write(const QString &path, const QByteArray &bytes, bool append);
};

} // namespace dispatch
