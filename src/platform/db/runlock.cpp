#include "platform/db/runlock.h"

#include "platform/core/clock.h"
#include "platform/core/systemreason.h"
#include "platform/db/postgres.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace platform::db {

namespace {

// The advisory locks of these holds, apart from the write lock's.
constexpr int kLockClass = 20261230;
// How long a refused try waits for the holder's name.
constexpr int kNameTries = 20;
constexpr int kNameWaitMs = 5;

QString holderText(const QString &who, const QDateTime &since)
{
    return who + u'\n' + since.toString(Qt::ISODate);
}

RunLock::Holder holderOf(const QString &text)
{
    const QStringList parts = text.split(u'\n');
    return {parts.value(0), QDateTime::fromString(parts.value(1), Qt::ISODate)};
}

QString lockFileOf(const QString &database, const QString &name)
{
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    return QFileInfo(database).absoluteFilePath() + QStringLiteral(".lock-") +
           QString::fromLatin1(hash.toHex().left(16));
}

} // namespace

RunLock::RunLock(Database &db, const QString &name) : m_db(db), m_name(name) {}

RunLock::~RunLock()
{
    try {
        release();
    } catch (...) {
        // The hold ends with the connection or the process all the same.
    }
}

bool RunLock::tryTake(const QString &who, Holder *holder)
{
    if (m_held)
        return true;
    // A holder writes its name just after taking the hold and clears it just before letting go:
    // a refusal without a name tries again for a moment.
    for (int tries = 0; tries < kNameTries; ++tries) {
        if (tries)
            QThread::msleep(kNameWaitMs);
        *holder = {};
        const bool taken =
            m_db.backend() == Backend::Postgres ? takePostgres(who, holder) : takeFile(who, holder);
        if (taken)
            return true;
        if (!holder->who.isEmpty())
            return false;
    }
    return false;
}

bool RunLock::takePostgres(const QString &who, Holder *holder)
{
    const pg::Result got = pg::exec(
        m_db, QStringLiteral("SELECT pg_try_advisory_lock(%1, hashtext($1))").arg(kLockClass),
        {m_name});
    if (*PQgetvalue(got.get(), 0, 0) != 't') {
        try {
            const pg::Result row =
                pg::exec(m_db, QStringLiteral("SELECT holder FROM zz_run_holders WHERE name = $1"),
                         {m_name});
            if (PQntuples(row.get()) > 0)
                *holder = holderOf(QString::fromUtf8(PQgetvalue(row.get(), 0, 0)));
        } catch (const DatabaseError &) {
            // No holder written yet: the refusal stands without a name.
        }
        return false;
    }
    m_held = true;
    m_generation = m_db.generation();
    m_db.acquire();
    try {
        pg::exec(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS zz_run_holders (name text "
                                      "PRIMARY KEY, holder text NOT NULL)"));
    } catch (const DatabaseError &) {
        // Made by another workstation at the same moment, or not allowed here.
    }
    try {
        pg::exec(m_db,
                 QStringLiteral("INSERT INTO zz_run_holders (name, holder) VALUES ($1, $2) ON "
                                "CONFLICT (name) DO UPDATE SET holder = EXCLUDED.holder"),
                 {m_name, holderText(who, platform::Clock::now())});
    } catch (const DatabaseError &) {
        // A workstation without the right to write the row holds the lock all the same.
    }
    return true;
}

bool RunLock::takeFile(const QString &who, Holder *holder)
{
    // The file as SQLite opened it, wherever the name was taken from.
    QString database;
    {
        QSqlQuery q =
            m_db.run(QStringLiteral("SELECT file FROM pragma_database_list WHERE name = 'main'"));
        if (q.next())
            database = q.value(0).toString();
    }
    if (database.isEmpty())
        return m_held = true; // a database in memory: of this connection alone
    const QString path = lockFileOf(database, m_name);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw DatabaseError(QStringLiteral("Die Sperrdatei „%1“ kann nicht geöffnet werden: %2")
                                .arg(path, platform::systemReason(errno)));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        QByteArray text(4096, '\0');
        const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
        ::close(fd);
        if (error != EWOULDBLOCK)
            throw DatabaseError(QStringLiteral("Die Sperrdatei „%1“ kann nicht gesperrt werden: %2")
                                    .arg(path, platform::systemReason(error)));
        *holder = holderOf(QString::fromUtf8(text.left(qMax<ssize_t>(0, n))));
        return false;
    }
    const QByteArray text = holderText(who, platform::Clock::now()).toUtf8();
    // The holder's name is for the others' message only: a failure to write it stops nothing.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) > 0)
        ::fsync(fd);
    m_fd = fd;
    m_held = true;
    return true;
}

void RunLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_fd >= 0) {
        const int fd = std::exchange(m_fd, -1);
        if (::ftruncate(fd, 0) != 0) {
            // The next holder writes its own name over it.
        }
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return;
    }
    if (m_db.backend() != Backend::Postgres || m_generation == 0)
        return;
    const quint64 generation = std::exchange(m_generation, 0);
    // A connection lost meanwhile took the lock with it.
    if (m_db.isConnected() && m_db.generation() == generation) {
        try {
            pg::exec(m_db, QStringLiteral("DELETE FROM zz_run_holders WHERE name = $1"), {m_name});
        } catch (const DatabaseError &) {
            // The row is written over by the next holder.
        }
        if (m_db.isConnected() && m_db.generation() == generation)
            pg::exec(m_db,
                     QStringLiteral("SELECT pg_advisory_unlock(%1, hashtext($1))").arg(kLockClass),
                     {m_name});
    }
    m_db.release();
}

} // namespace platform::db
