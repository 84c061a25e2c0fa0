#pragma once

#include <QString>
#include <QTextStream>

namespace officebackup {

// The commands `kalvor-db backup <office> <new folder>` and `kalvor-db restore <office>
// <backup folder>`: the two databases that the office's kalvor.ini names, each a SQLite file
// or a PostgreSQL database. A backup folder holds one file per database and `inhalt.ini`, which
// names them; a restore refuses while a workstation has one of the databases open. Returns the
// exit status: 0 done, 1 refused or failed (the reason is on err).
int backupOffice(const QString &office, const QString &folder, QTextStream &out, QTextStream &err);
int restoreOffice(const QString &office, const QString &backup, QTextStream &out, QTextStream &err);

// Who holds a SQLite file open, as its locks tell: empty when nobody else does.
QString sqliteHolder(const QString &path);

} // namespace officebackup
