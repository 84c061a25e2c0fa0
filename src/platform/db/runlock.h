#pragma once

#include "platform/db/database.h"

#include <QDateTime>
#include <QString>

namespace platform::db {

// Represents the hold of one named job (a dispatch batch, say) across every workstation of a
// database. The purpose of this class is that a job runs once at a time: a second try of the same
// name is refused at once and told who holds it since when, and a hold ends with its holder,
// even one that is killed or loses its connection. PostgreSQL: a session advisory lock and a row
// naming the holder; SQLite: an operating-system lock on a file beside the database, which the
// system drops with the process.
class RunLock
{
public:
    struct Holder
    {
        QString who;
        QDateTime since;
    };

    RunLock(Database &db, const QString &name);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    // Takes the hold for who: true; false, with *holder telling what the holder said of itself
    // (empty when it could not say), when another holds it. Throws DatabaseError when it cannot
    // be tried at all.
    bool tryTake(const QString &who, Holder *holder);
    void release();
    bool isHeld() const { return m_held; }

private:
    bool takePostgres(const QString &who, Holder *holder);
    bool takeFile(const QString &who, Holder *holder);

    Database &m_db;
    QString m_name;
    bool m_held = false;
    int m_fd = -1;            // SQLite: the open lock file
    quint64 m_generation = 0; // PostgreSQL: the connection the lock belongs to
};

} // namespace platform::db
