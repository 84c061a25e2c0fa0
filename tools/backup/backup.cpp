/*
 * Saves an office's databases into a new folder with a manifest, and writes such a folder back.
 * Both directions first let officeDatabases() resolve what kalvor.ini names, then branch on the
 * kind of each database: SQLite is copied in this process through its backup API, PostgreSQL by
 * running pg_dump and pg_restore. The helpers throw Error on failure; the two public entry points
 * catch it, print it to err and return 1. A restore finishes its checks on all databases, among
 * them one for open connections, before it writes to the first.
 */
#include "backup.h"

#include "app/kalvorini.h"
#include "data/schema.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/db/database.h"
#include "platform/text/inifile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace officebackup {

namespace {

using platform::Error;

// Both directions use these two names; changing one makes restoreOffice() refuse the backups that
// exist already.
const QString kContents = QStringLiteral("inhalt.ini");
const QString kSection = QStringLiteral("Sicherung");

// One database of the office as kalvor.ini names it.
struct OfficeDb
{
    // Also the key under which the manifest lists the database's file.
    QString alias;
    QString name;     // a SQLite file's absolute path or the URI
    QString shown;    // for messages: never with a password
    QString fileName; // its file in a backup folder
    bool postgres = false;
};

QString shownName(const QString &alias, const QString &name)
{
    platform::db::Database db(alias);
    db.setDatabaseName(name);
    return db.displayName();
}

// The databases of the office, read as kalvor reads them; one named twice counts once.
QList<OfficeDb> officeDatabases(const QString &office)
{
    const QString folder = QFileInfo(office).absoluteFilePath();
    if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("kalvor.ini"))))
        throw Error(
            QStringLiteral("In „%1“ liegt keine kalvor.ini: das ist kein Büroordner.").arg(folder));
    // The two readers take no folder, so the program folder is switched to the office for these
    // calls and put back before the checks below can throw.
    const QString previous = platform::programFolder();
    platform::setProgramFolder(folder);
    const QString paths[] = {app::readDatabasePath(), app::readOfferDatabasePath()};
    platform::setProgramFolder(previous);
    // The three arrays run in parallel: index 0 is velmaroAlias() with the key Path, index 1
    // angebotAlias() with ABPath.
    const QString aliases[] = {data::velmaroAlias(), data::angebotAlias()};
    const QString keys[] = {QStringLiteral("Path"), QStringLiteral("ABPath")};
    QList<OfficeDb> dbs;
    for (int i = 0; i < 2; ++i) {
        if (paths[i] == u"*" || paths[i].isEmpty())
            throw Error(QStringLiteral("kalvor.ini in „%1“ nennt unter [db] %2 keine Datenbank.")
                            .arg(folder, keys[i]));
        OfficeDb db;
        db.alias = aliases[i];
        db.postgres = platform::db::isPostgresName(paths[i]);
        // A relative path counts from the office folder, not from the current directory:
        // daten/a.db in /srv/office becomes /srv/office/daten/a.db. An absolute path stays as it
        // is.
        db.name = db.postgres ? paths[i] : QDir(folder).absoluteFilePath(paths[i]);
        db.shown = shownName(db.alias, db.name);
        // Names are compared after resolving, so a relative and an absolute spelling of the same
        // path can match. A shared database stays listed under the first alias alone. The list
        // therefore ends with one or two entries, and callers may use first().
        if (!dbs.isEmpty() && dbs.first().name == db.name)
            continue;
        dbs.append(db);
    }
    return dbs;
}

QString sqliteError(sqlite3 *db)
{
    // SQLite leaves the handle null when it has no memory for it, and then there is no connection
    // to ask for a message.
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

// An open SQLite file, closed again at the end of the scope.
class SqliteFile
{
public:
    SqliteFile(const QString &path, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) !=
            SQLITE_OK)
            fail(QStringLiteral("„%1“ lässt sich nicht öffnen").arg(path));
        // Statements wait up to 30 seconds for another connection's lock before they fail as busy.
        sqlite3_busy_timeout(m_db, 30000);
    }
    // SQLite refuses to close a connection with unfinished statements, which is why value()
    // finalizes its own on each path.
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    sqlite3 *handle() const { return m_db; }

    [[noreturn]] void fail(const QString &what) const
    {
        throw Error(QStringLiteral("%1: %2").arg(what, sqliteError(m_db)));
    }

    // The one text result of a statement.
    QString value(const char *sql) const
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            fail(QStringLiteral("SQLite"));
        QString result;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            result =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        // The text was copied into result above, as SQLite's pointer to it ends with the
        // statement. Finalizing ahead of the check lets fail() throw without leaving the statement
        // open.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(QStringLiteral("SQLite"));
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Copies every page of one SQLite database into another through SQLite's backup API: a
// consistent copy while others write, and a target whose log and locks SQLite keeps right.
void copySqlite(const SqliteFile &from, const SqliteFile &to, const QString &what)
{
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    // SQLite stores the error of a failed start in the target connection, so the message has to
    // come from there.
    if (!backup)
        to.fail(what);
    int rc;
    do {
        // -1 asks for all remaining pages in one step. Busy and locked are passing states: the
        // loop sleeps 100 ms and tries again, and any other error ends it.
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            QThread::msleep(100);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Released before the throw, so a failed copy does not leave the backup object open. The
    // message is built from the rc of the last step.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw Error(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errstr(rc))));
}

void checkSqlite(const QString &path)
{
    const SqliteFile file(path, SQLITE_OPEN_READONLY);
    const QString check = file.value("PRAGMA quick_check");
    // An intact database answers with the single row "ok"; otherwise the first row describes a
    // problem and goes into the message.
    if (check != u"ok")
        throw Error(QStringLiteral("Die Kopie „%1“ ist nicht in Ordnung: %2").arg(path, check));
}

void backupSqlite(const OfficeDb &db, const QString &target)
{
    if (!QFileInfo(db.name).isFile())
        throw Error(
            QStringLiteral("Die Datenbank „%1“ (Alias %2) gibt es nicht.").arg(db.name, db.alias));
    {
        // Write access lets SQLite set up the index file of a WAL database or roll back a journal
        // left by a crash. Without the create flag a missing source is an error, not a new empty
        // database.
        const SqliteFile from(db.name, SQLITE_OPEN_READWRITE);
        const SqliteFile to(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copySqlite(from, to,
                   QStringLiteral("Die Datenbank „%1“ lässt sich nicht sichern").arg(db.name));
        // The copy is one file, without a log beside it.
        to.value("PRAGMA journal_mode=DELETE");
    }
    // Stands after the block so that both connections are closed and the check reads the finished
    // file.
    checkSqlite(target);
}

// The process of a lock on [start, start + length) of a file, or 0 when nobody holds one.
pid_t lockHolder(const QString &path, off_t start, off_t length)
{
    // Closing any descriptor of a file drops all such locks that this process holds on it. Call
    // this only while the program has no SQLite connection to the file; restoreOffice() asks
    // before restoreSqlite() opens one. A file that cannot be opened counts as not held.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct flock lock
    {
    };
    // Only asks, without taking a lock. A write lock conflicts with read and write locks alike, so
    // asking for one finds holders of both; asking for a read lock would miss readers.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    pid_t holder = 0;
    if (::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
        holder = lock.l_pid > 0 ? lock.l_pid : -1;
    ::close(fd);
    return holder;
}

void restoreSqlite(const OfficeDb &db, const QString &source)
{
    const QFileInfo info(db.name);
    // Only the folder must exist; a missing database file is created by the open below.
    if (!info.absoluteDir().exists())
        throw Error(QStringLiteral("Den Ordner „%1“ gibt es nicht.").arg(info.absolutePath()));
    const SqliteFile from(source, SQLITE_OPEN_READONLY);
    // Into the database itself rather than over its file: a log left beside it by a program that
    // ended without closing it is read by SQLite first and then overwritten with the rest.
    const SqliteFile to(db.name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    copySqlite(from, to,
               QStringLiteral("Die Datenbank „%1“ lässt sich nicht wiederherstellen").arg(db.name));
    // If the target is in WAL mode, the copied pages may still sit in its log. This moves them
    // into the database file and cuts the log to zero length; in other journal modes it does
    // nothing.
    to.value("PRAGMA wal_checkpoint(TRUNCATE)");
}

QString postgresHolder(const OfficeDb &db)
{
    platform::db::Database conn(db.alias);
    conn.setDatabaseName(db.name);
    // Leaves out this query's own session and the server's background workers, which would
    // otherwise make the database look in use. Three sessions, two of them from one host, give the
    // count 3 and name that host once; a session over a local socket has no address and shows as
    // "lokal".
    QSqlQuery q = conn.run(QStringLiteral(
        "SELECT count(*), string_agg(DISTINCT coalesce(host(client_addr), 'lokal'), ', ') "
        "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
        "AND backend_type = 'client backend'"));
    if (!q.next() || q.value(0).toInt() == 0)
        return {};
    return QStringLiteral("%1 Verbindung(en), von %2")
        .arg(q.value(0).toInt())
        .arg(q.value(1).toString());
}

// Runs a PostgreSQL client program; its own message is the reason of a failure.
void runClient(const QString &program, const QStringList &arguments, const QString &what)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // In seconds, and only a default: a value the user has set in the environment wins.
    if (!env.contains(QStringLiteral("PGCONNECT_TIMEOUT")))
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(30000))
        throw Error(QStringLiteral("%1: das Programm %2 lässt sich nicht starten (%3); es kommt "
                                   "mit dem Paket postgresql-client.")
                        .arg(what, program, process.errorString()));
    // A large database takes its time; the server's own timeouts end a connection that hangs.
    while (!process.waitForFinished(60000)) {
        // The wait returns false after a minute, but also when the process has already ended;
        // without this test the second case would loop forever.
        if (process.state() == QProcess::NotRunning)
            break;
    }
    // The exit status is tested first because the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw Error(QStringLiteral("%1: %2").arg(
            what, reason.isEmpty() ? QStringLiteral("%1 ist gescheitert").arg(program) : reason));
    }
}

void backupPostgres(const OfficeDb &db, const QString &target)
{
    // The custom format is one that pg_restore can read. The message names db.shown, since db.name
    // may be a URI with a password.
    runClient(QStringLiteral("pg_dump"),
              {QStringLiteral("--format=custom"), QStringLiteral("--file=") + target,
               QStringLiteral("--dbname=") + db.name},
              QStringLiteral("Die Datenbank „%1“ lässt sich nicht sichern").arg(db.shown));
}

// --clean drops the objects named in the backup before making them again, and --if-exists keeps a
// missing one from being an error, at which --exit-on-error would stop. Objects that the backup
// does not know stay. With --no-owner the restored objects belong to the connecting user, so the
// roles of the old server need not exist.
void restorePostgres(const OfficeDb &db, const QString &source)
{
    // In one transaction: a restore that fails leaves the database as it was.
    runClient(QStringLiteral("pg_restore"),
              {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
               QStringLiteral("--no-owner"), QStringLiteral("--single-transaction"),
               QStringLiteral("--exit-on-error"), QStringLiteral("--dbname=") + db.name, source},
              QStringLiteral("Die Datenbank „%1“ lässt sich nicht wiederherstellen").arg(db.shown));
}

} // namespace

QString sqliteHolder(const QString &path)
{
    // Every connection to a database in WAL mode holds a read lock on the index file's lock
    // bytes for as long as it is open; one in a transaction also locks the database's own.
    pid_t pid = lockHolder(path + QStringLiteral("-shm"), 120, 16);
    // Asked second, for databases that are not in WAL mode or have no index file. The range starts
    // at 1 GiB and spans SQLite's pending byte, its reserved byte and 510 shared bytes, 512 in
    // all.
    if (pid == 0)
        pid = lockHolder(path, 0x40000000, 512);
    if (pid == 0)
        return {};
    // lockHolder() gives -1 for a holder whose process is not known here, which is reported as
    // another computer.
    return pid > 0 ? QStringLiteral("Prozess %1").arg(pid)
                   : QStringLiteral("auf einem anderen Rechner");
}

int backupOffice(const QString &office, const QString &folder, QTextStream &out, QTextStream &err)
{
    const QString target = QFileInfo(folder).absoluteFilePath();
    // Tells the catch block whether the folder is this call's own. One that existed before is
    // refused below and must not be deleted.
    bool made = false;
    try {
        // Read before anything is created, so an unusable kalvor.ini leaves no folder behind.
        const QList<OfficeDb> dbs = officeDatabases(office);
        if (QFileInfo::exists(target))
            throw Error(QStringLiteral("„%1“ gibt es schon; eine Sicherung kommt in einen neuen "
                                       "Ordner.")
                            .arg(target));
        if (!QDir().mkpath(target))
            throw Error(QStringLiteral("Der Ordner „%1“ lässt sich nicht anlegen.").arg(target));
        made = true;
        // The copy of the staff table holds password hashes: the backup is its owner's alone.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QString contents = QStringLiteral("[%1]\nZeit=%2\n")
                               .arg(kSection, QDateTime::currentDateTime().toString(Qt::ISODate));
        QHash<QString, QString> files;
        for (const OfficeDb &db : dbs) {
            // One shared SQLite database is saved as datenbank.db; two PostgreSQL ones become
            // velmaro.dump and angebot.dump. restoreOffice() tells the kind from the ending.
            const QString file = (dbs.size() == 1                    ? QStringLiteral("datenbank")
                                  : db.alias == data::velmaroAlias() ? QStringLiteral("velmaro")
                                                                     : QStringLiteral("angebot")) +
                                 (db.postgres ? QStringLiteral(".dump") : QStringLiteral(".db"));
            const QString path = QDir(target).filePath(file);
            if (db.postgres)
                backupPostgres(db, path);
            else
                backupSqlite(db, path);
            files.insert(db.alias, file);
        }
        // Both aliases are always written. With a shared database only the first is in files, so
        // the second falls back to it and both lines name the same file, from which a restore sees
        // that they belong together.
        for (const QString &alias : {data::velmaroAlias(), data::angebotAlias()})
            contents += QStringLiteral("%1=%2\n").arg(
                alias, files.value(alias, files.value(dbs.first().alias)));
        // Written after all copies: restoreOffice() refuses a folder without it, so a backup that
        // was cut off midway does not pass for a complete one.
        QFile manifest(QDir(target).filePath(kContents));
        // The flush brings a write error such as a full disk to light here, while it can still
        // fail the backup.
        if (!manifest.open(QIODevice::WriteOnly) || manifest.write(contents.toUtf8()) < 0 ||
            !manifest.flush())
            throw Error(QStringLiteral("„%1“ lässt sich nicht schreiben: %2")
                            .arg(manifest.fileName(), manifest.errorString()));
        for (const OfficeDb &db : dbs)
            out << QStringLiteral("kalvor-db: %1 gesichert: %2\n")
                       .arg(db.shown, QDir(target).filePath(files.value(db.alias)));
        out.flush();
        return 0;
    } catch (const Error &e) {
        // Takes away half-made copies too, so the same folder name can be used for the next try.
        if (made)
            QDir(target).removeRecursively();
        err << QStringLiteral("kalvor-db: ") << e.message() << Qt::endl;
        return 1;
    }
}

int restoreOffice(const QString &office, const QString &backup, QTextStream &out, QTextStream &err)
{
    try {
        const QList<OfficeDb> dbs = officeDatabases(office);
        const QDir from(QFileInfo(backup).absoluteFilePath());
        if (!QFileInfo::exists(from.filePath(kContents)))
            throw Error(QStringLiteral("„%1“ ist keine Sicherung von kalvor-setup backup (dort "
                                       "fehlt %2).")
                            .arg(from.absolutePath(), kContents));
        const platform::IniFile contents(from.filePath(kContents));
        QStringList files;
        for (const QString &alias : {data::velmaroAlias(), data::angebotAlias()})
            files.append(contents.readString(kSection, alias, QString()));
        // Two aliases on one file shrink to one entry, which makes the list comparable with dbs,
        // where a shared database also counts once.
        files.removeDuplicates();
        // A backup of one shared database does not fit an office with two, nor the other way
        // round. A missing alias still counts as an entry, an empty one, and is caught in the loop
        // below.
        if (files.size() != dbs.size())
            throw Error(QStringLiteral("Die Sicherung „%1“ hält die beiden Aliase in %2, das Büro "
                                       "in %3 Datenbank(en); sie passt nicht zu ihm.")
                            .arg(from.absolutePath())
                            .arg(files.size())
                            .arg(dbs.size()));
        // Every database is checked before the first is written.
        QList<std::pair<OfficeDb, QString>> work;
        for (const OfficeDb &db : dbs) {
            const QString file = contents.readString(kSection, db.alias, QString());
            const QString path = from.filePath(file);
            // A name with a slash is refused, so only files directly in the backup folder are
            // read.
            if (file.isEmpty() || file.contains(u'/') || !QFileInfo(path).isFile())
                throw Error(QStringLiteral("Die Sicherung „%1“ enthält die Datenbank %2 nicht.")
                                .arg(from.absolutePath(), db.alias));
            if (!db.postgres)
                checkSqlite(path);
            // Both sides are yes or no and must agree: for a PostgreSQL office, velmaro.db gives
            // false against true and is refused.
            if (file.endsWith(u".dump") != db.postgres)
                throw Error(QStringLiteral("Die Sicherung der Datenbank %1 ist %2, das Büro nutzt "
                                           "für sie %3; sie lässt sich nicht hineinschreiben.")
                                .arg(db.alias,
                                     db.postgres ? QStringLiteral("eine SQLite-Datei")
                                                 : QStringLiteral("eine PostgreSQL-Sicherung"),
                                     db.postgres ? QStringLiteral("PostgreSQL")
                                                 : QStringLiteral("eine SQLite-Datei")));
            // Shows who is connected at this moment; nothing keeps a program from opening the
            // database afterwards.
            const QString holder = db.postgres ? postgresHolder(db) : sqliteHolder(db.name);
            if (!holder.isEmpty())
                throw Error(QStringLiteral("Die Datenbank „%1“ (Alias %2) ist noch geöffnet (%3). "
                                           "Erst jedes kalvor schließen, das mit ihr arbeitet, "
                                           "dann wiederherstellen.")
                                .arg(db.shown, db.alias, holder));
            work.append({db, path});
        }
        // Each database is restored on its own: if the second one fails, the first keeps its
        // restored content, and the call still returns 1.
        for (const auto &[db, path] : work) {
            if (db.postgres)
                restorePostgres(db, path);
            else
                restoreSqlite(db, path);
            out << QStringLiteral("kalvor-db: %1 wiederhergestellt aus %2\n").arg(db.shown, path);
        }
        out.flush();
        return 0;
    } catch (const Error &e) {
        err << QStringLiteral("kalvor-db: ") << e.message() << Qt::endl;
        return 1;
    }
}

} // namespace officebackup
