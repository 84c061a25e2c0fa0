#pragma once

#include <QObject>

// kalvor-db backup and restore of an office, on SQLite files and on one PostgreSQL database:
// a restore brings back the backup's state, refuses while a workstation (another process) has
// a database open, and is not misled by a log that a killed workstation left beside the file.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refusedWhileOpen_data();
    void refusedWhileOpen();
    void staleLogOfAKilledWorkstation();
    void refusedBackups_data();
    void refusedBackups();
};

// In the test program started with ZZ_BACKUP_HOLD: a workstation that opens the database of
// that name, runs the statements of ZZ_BACKUP_SQL (separated by ";;"), says "ready" and keeps
// the database open until its input ends. Returns its exit status.
int holdDatabase();
