#include "platform/db/database.h"

#include "platform/core/programfolder.h"
#include "platform/core/writeaccess.h"
#include "platform/db/postgres.h"
#include "platform/db/sqlitenative.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>
#include <sys/vfs.h>
#include <utility>

namespace platform::db {

namespace {

const QString kDatabaseNameKey = QStringLiteral("DATABASE NAME");

// A connection text in libpq's key=value form, which is not what the office writes: kalvor
// takes postgresql:// addresses.
bool isKeyValueConnection(const QString &name)
{
    static const QRegularExpression key(
        QStringLiteral("(^|\\s)(host|hostaddr|port|dbname|user|password|passfile|service|"
                       "sslmode)\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    return key.match(name).hasMatch();
}

// What keeps this user from writing a SQLite file and the logs that SQLite keeps beside it; empty
// when nothing does. Without it the first post fails with SQLite's own "readonly database".
QString sqliteWriteProblem(const QString &path)
{
    const QFileInfo info(path);
    QList<platform::WriteNeed> needs;
    if (info.exists())
        needs.append({path, false, QStringLiteral("die Datei „%1“")});
    needs.append({info.absolutePath(), true,
                  QStringLiteral("den Ordner „%1“ (für die Protokolldateien der Datenbank neben "
                                 "ihr)")});
    return platform::missingWriteRight(needs);
}

// Never show a password, even one that was refused: in the user part of an address, as its
// option, or as a key of a key=value text.
QString withoutPassword(const QString &name)
{
    QString shown = name;
    if (isPostgresName(name)) {
        const int start = shown.indexOf(QStringLiteral("://")) + 3;
        const int at = shown.indexOf(u'@', start);
        const int slash = shown.indexOf(u'/', start);
        if (at > 0 && (slash < 0 || at < slash)) {
            const int colon = shown.indexOf(u':', start);
            if (colon > 0 && colon < at)
                shown.replace(colon, at - colon, QStringLiteral(":***"));
        }
        static const QRegularExpression pw(QStringLiteral("([?&]password=)[^&]*"),
                                           QRegularExpression::CaseInsensitiveOption);
        shown.replace(pw, QStringLiteral("\\1***"));
        return shown;
    }
    static const QRegularExpression keyValue(
        QStringLiteral("((?:^|\\s)password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|\\S*)"),
        QRegularExpression::CaseInsensitiveOption);
    shown.replace(keyValue, QStringLiteral("\\1***"));
    return shown;
}

QString decode(const QString &part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

// libpq's quoting of a keyword value: single quotes, backslash before ' and \.
QString quoteConnValue(const QString &value)
{
    QString out = value;
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + out + u'\'';
}

QString driverReason(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text += QStringLiteral(" (") + driver + u')';
    return text.isEmpty() ? QStringLiteral("unbekannter Fehler") : text;
}

// A file on a network share (NFS, SMB, a FUSE mount) cannot hold a WAL: its index lives in
// memory that only one machine sees.
bool onNetworkShare(const QString &path)
{
    struct statfs fs;
    if (statfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs and the like)
    case 0x01021997UL: // 9P
    case 0x5346414FUL: // AFS
    case 0x73757245UL: // Coda
        return true;
    default:
        return false;
    }
}

} // namespace

bool isPostgresName(const QString &name)
{
    return name.startsWith(u"postgresql://", Qt::CaseInsensitive) ||
           name.startsWith(u"postgres://", Qt::CaseInsensitive);
}

QList<std::pair<QString, QString>> parsePostgresUri(const QString &uri)
{
    const auto bad = [&](const QString &why) -> DatabaseError {
        return DatabaseError(QStringLiteral("Die PostgreSQL-Adresse ist ungültig: %1").arg(why));
    };
    const int schemeEnd = uri.indexOf(QStringLiteral("://"));
    if (schemeEnd < 0 || !isPostgresName(uri))
        throw bad(QStringLiteral("sie beginnt nicht mit „postgresql://“."));
    QString rest = uri.mid(schemeEnd + 3);
    QString query;
    if (const int q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    QString path;
    if (const int s = rest.indexOf(u'/'); s >= 0) {
        path = rest.mid(s + 1);
        rest.truncate(s);
    }
    QList<std::pair<QString, QString>> out;
    QString hostList = rest;
    if (const int at = rest.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = rest.left(at);
        hostList = rest.mid(at + 1);
        if (userInfo.contains(u':'))
            throw bad(QStringLiteral("sie enthält ein Kennwort. Das Kennwort gehört in die "
                                     "Kennwortdatei von libpq (~/.pgpass) oder in PGPASSWORD."));
        if (!userInfo.isEmpty())
            out.append({QStringLiteral("user"), decode(userInfo)});
    }
    QStringList hosts, ports;
    bool anyPort = false;
    if (!hostList.isEmpty()) {
        for (const QString &entry : hostList.split(u',')) {
            QString host = entry;
            QString port;
            if (host.startsWith(u'[')) {
                const int close = host.indexOf(u']');
                if (close < 0)
                    throw bad(QStringLiteral("eine IPv6-Adresse ist nicht geschlossen."));
                port = host.mid(close + 1);
                host = host.mid(1, close - 1);
                if (!port.isEmpty() && !port.startsWith(u':'))
                    throw bad(QStringLiteral("nach einer IPv6-Adresse folgt kein Port."));
                port = port.mid(1);
            } else if (const int colon = host.indexOf(u':'); colon >= 0) {
                port = host.mid(colon + 1);
                host.truncate(colon);
            }
            hosts.append(decode(host));
            ports.append(port);
            anyPort = anyPort || !port.isEmpty();
        }
        out.append({QStringLiteral("host"), hosts.join(u',')});
        if (anyPort)
            out.append({QStringLiteral("port"), ports.join(u',')});
    }
    if (!path.isEmpty())
        out.append({QStringLiteral("dbname"), decode(path)});
    if (!query.isEmpty()) {
        for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
            const int eq = pair.indexOf(u'=');
            if (eq <= 0)
                throw bad(QStringLiteral("die Angabe „%1“ hat keinen Wert.").arg(pair));
            const QString key = decode(pair.left(eq));
            if (key.compare(u"password", Qt::CaseInsensitive) == 0)
                throw bad(
                    QStringLiteral("sie enthält ein Kennwort. Das Kennwort gehört in die "
                                   "Kennwortdatei von libpq (~/.pgpass) oder in PGPASSWORD."));
            out.append({key, decode(pair.mid(eq + 1))});
        }
    }
    for (const auto &[key, value] : out) {
        // Qt joins the options with ";" and turns every ";" into a blank.
        if (value.contains(u';') || key.contains(u';') || key.contains(u' '))
            throw bad(
                QStringLiteral("die Angabe „%1“ enthält ein Semikolon oder Leerzeichen.").arg(key));
    }
    return out;
}

namespace {

QString newConnectionName(const QString &alias)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("zz_%1_%2").arg(alias).arg(++counter);
}

} // namespace

Database::Database(const QString &alias, QObject *parent)
    : QObject(parent), m_alias(alias), m_connectionName(newConnectionName(alias))
{
}

Database::~Database()
{
    disconnect();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::clearParams()
{
    m_params.clear();
    m_backend.reset();
}

void Database::addParam(const QString &param)
{
    m_params.append(param);
    m_backend.reset();
}

QString Database::databaseName() const
{
    for (const QString &param : m_params) {
        const int eq = param.indexOf(u'=');
        if (eq > 0 && param.left(eq).trimmed().compare(kDatabaseNameKey, Qt::CaseInsensitive) == 0)
            return param.mid(eq + 1).trimmed();
    }
    return {};
}

void Database::setDatabaseName(const QString &name)
{
    for (qsizetype i = m_params.size() - 1; i >= 0; --i) {
        const int eq = m_params[i].indexOf(u'=');
        if (eq > 0 &&
            m_params[i].left(eq).trimmed().compare(kDatabaseNameKey, Qt::CaseInsensitive) == 0)
            m_params.removeAt(i);
    }
    m_params.append(kDatabaseNameKey + u'=' + name);
    m_backend.reset();
}

Backend Database::backend() const
{
    // Asked before every statement: kept until the parameters change.
    if (!m_backend) {
        const QString name = databaseName();
        m_backend = name.isEmpty()         ? Backend::None
                    : isPostgresName(name) ? Backend::Postgres
                                           : Backend::Sqlite;
    }
    return *m_backend;
}

QString Database::idListCondition(const QString &column, const QString &placeholder) const
{
    // PostgreSQL reads the list as an array, SQLite as a JSON array.
    return backend() == Backend::Postgres
               ? QStringLiteral("%1 = ANY(CAST(%2 AS bigint[]))").arg(column, placeholder)
               : QStringLiteral("%1 IN (SELECT value FROM json_each(%2))").arg(column, placeholder);
}

QString Database::idListValue(const QVector<qint64> &ids) const
{
    const bool postgres = backend() == Backend::Postgres;
    QByteArray text;
    text.reserve(ids.size() * 8 + 2);
    text += postgres ? '{' : '[';
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            text += ',';
        text += QByteArray::number(ids[i]);
    }
    text += postgres ? '}' : ']';
    return QString::fromLatin1(text);
}

QString Database::displayName() const
{
    return withoutPassword(databaseName());
}

void Database::failOpen(const QString &reason)
{
    throw DatabaseError(
        QStringLiteral("Die Datenbank „%1“ (Alias %2) kann nicht geöffnet werden: %3")
            .arg(displayName(), m_alias, reason));
}

void Database::open()
{
    if (m_connected)
        return;
    const QString name = databaseName();
    if (name.isEmpty())
        throw DatabaseError(
            QStringLiteral("Für den Alias %1 ist keine Datenbank angegeben.").arg(m_alias));
    const bool postgres = isPostgresName(name);
    if (!postgres && isKeyValueConnection(name))
        failOpen(QStringLiteral("Eine PostgreSQL-Datenbank wird als Adresse "
                                "postgresql://benutzer@server/datenbank angegeben, nicht in der "
                                "Form schlüssel=wert; das Kennwort gehört nicht hinein, sondern "
                                "in ~/.pgpass."));
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(driver, m_connectionName);
    if (db.driverName() != driver) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        db = QSqlDatabase::addDatabase(driver, m_connectionName);
    }
    if (!db.isValid())
        failOpen(QStringLiteral("Der Datenbanktreiber %1 ist nicht installiert.").arg(driver));
    if (postgres)
        openPostgres(db, name);
    else
        openSqlite(db, name);
    m_connected = true;
    ++m_generation;
}

void Database::openSqlite(QSqlDatabase &db, const QString &name)
{
    const QString path =
        QDir::isRelativePath(name) ? QDir(platform::programFolder()).filePath(name) : name;
    const QFileInfo info(path);
    if (info.isDir())
        failOpen(QStringLiteral("„%1“ ist ein Ordner.").arg(withoutPassword(path)));
    if (!info.exists() && !m_createIfMissing)
        failOpen(QStringLiteral("Die Datei „%1“ gibt es nicht.").arg(withoutPassword(path)));
    if (const QString missing = sqliteWriteProblem(path); !missing.isEmpty())
        failOpen(missing);
    db.setDatabaseName(path);
    // Several programs may use the file at once: wait for a lock instead of failing at once.
    // SQLite polls for it, so a busy writer can wait seconds behind the others before its turn.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWait().count()));
    if (!db.open())
        failOpen(driverReason(db.lastError()));
    // SQLite reads the file only on first use; a file that is no database fails here.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QString reason = driverReason(probe.lastError());
        probe = QSqlQuery();
        db.close();
        failOpen(reason);
    }
    // With a write-ahead log, readers and the one writer of a local file never wait for each
    // other; on a share it would not work at all. The mode stays with the file; a file that
    // another connection holds keeps the mode it has.
    probe.exec(onNetworkShare(path) ? QStringLiteral("PRAGMA journal_mode=DELETE")
                                    : QStringLiteral("PRAGMA journal_mode=WAL"));
}

void Database::openPostgres(QSqlDatabase &db, const QString &uri)
{
    QList<std::pair<QString, QString>> options;
    try {
        options = parsePostgresUri(uri);
    } catch (const DatabaseError &e) {
        failOpen(e.message());
    }
    QStringList parts;
    bool timeout = false, serverOptions = false;
    for (const auto &[key, value] : options) {
        parts.append(key + u'=' + quoteConnValue(value));
        timeout = timeout || key == u"connect_timeout";
        serverOptions = serverOptions || key == u"options";
    }
    // The server's notices ("table does not exist, skipping") are no news for the office.
    if (!serverOptions)
        parts.append(QStringLiteral("options='-c client_min_messages=warning'"));
    // An unreachable host must give a message, not a frozen window.
    if (!timeout)
        parts.append(QStringLiteral("connect_timeout='10'"));
    db.setDatabaseName(QString());
    db.setConnectOptions(parts.join(u';'));
    if (!db.open())
        failOpen(driverReason(db.lastError()));
}

void Database::disconnect()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    // Statements go before their connection.
    const QList<OpenResult *> results = std::exchange(m_results, {});
    for (OpenResult *result : results)
        result->connectionClosing();
    m_cursorTx = false;
    m_prepared.clear();
    m_preparedNames = 0;
    // Native statements go before the handle they were made on.
    m_connectionCache.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    // The next connection gets a driver of its own. Statements prepared on this one die with
    // their driver: freed later, they would send their DEALLOCATE over the new connection,
    // where the unknown name fails and spoils the transaction it runs in.
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName = newConnectionName(m_alias);
    m_connected = false;
    // A transaction does not outlive its connection.
    if (m_depth > 0) {
        m_depth = 0;
        emit rolledBack();
    }
}

QByteArray Database::notePrepared(const QByteArray &sql)
{
    const QByteArray name = "zz_layer_" + QByteArray::number(++m_preparedNames);
    m_prepared.insert(sql, name);
    return name;
}

void Database::close()
{
    disconnect();
}

void Database::acquire()
{
    open();
    ++m_users;
}

void Database::release()
{
    if (m_users > 0)
        --m_users;
    closeIfUnused();
}

QSqlDatabase Database::connection()
{
    open();
    if (m_cursorTx)
        settleResults();
    return QSqlDatabase::database(m_connectionName, false);
}

QSqlDatabase Database::resultConnection()
{
    open();
    return QSqlDatabase::database(m_connectionName, false);
}

void Database::addOpenResult(OpenResult *result)
{
    if (!m_results.contains(result))
        m_results.append(result);
}

void Database::removeOpenResult(OpenResult *result)
{
    m_results.removeOne(result);
    if (m_results.isEmpty())
        endCursorTransaction();
}

void Database::settleResults()
{
    while (!m_results.isEmpty())
        m_results.takeFirst()->readToEnd();
    endCursorTransaction();
}

bool Database::beginCursorTransaction()
{
    if (m_depth > 0)
        return false;
    // One result at a time holds the cursor transaction.
    settleResults();
    open();
    m_cursorTx = true;
    return true;
}

void Database::endCursorTransaction()
{
    if (!m_cursorTx)
        return;
    m_cursorTx = false;
    // It only read; a failure here leaves nothing behind that a later statement would miss.
    noteStatement();
    QSqlQuery(QSqlDatabase::database(m_connectionName, false)).exec(QStringLiteral("COMMIT"));
}

QSqlQuery Database::newQuery()
{
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return query;
}

QSqlQuery Database::prepare(const QString &sql)
{
    noteStatement(); // Qt's PostgreSQL driver prepares on the server
    QSqlQuery query = newQuery();
    if (!query.prepare(sql))
        failQuery(query);
    return query;
}

void Database::exec(QSqlQuery &query)
{
    if (m_cursorTx)
        settleResults();
    noteStatement();
    if (!query.exec())
        failQuery(query);
}

QSqlQuery Database::run(const QString &sql, const QVariantList &values)
{
    if (values.isEmpty()) {
        // PostgreSQL prepares no DDL; a text without values is run as it stands.
        QSqlQuery query = newQuery();
        noteStatement();
        if (!query.exec(sql))
            failQuery(query);
        return query;
    }
    QSqlQuery query = prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    exec(query);
    return query;
}

void Database::failQuery(const QSqlQuery &query)
{
    failStatement(driverReason(query.lastError()));
}

void Database::failStatement(const QString &reason)
{
    bool lost = !m_connected;
    if (!lost) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        QSqlQuery probe(db);
        noteStatement();
        lost = !db.isOpen() || !probe.exec(QStringLiteral("SELECT 1"));
        // An aborted PostgreSQL transaction refuses the probe too (state 25P02, whatever the
        // server's language), but the line still stands.
        if (lost && db.isOpen() && probe.lastError().nativeErrorCode() == u"25P02")
            lost = false;
    }
    if (lost) {
        disconnect();
        emit connectionLost();
        throw DatabaseError(
            QStringLiteral("Die Verbindung zur Datenbank „%1“ (Alias %2) ist unterbrochen: %3")
                .arg(displayName(), m_alias, reason));
    }
    failWith(reason);
}

void Database::failWith(const QString &reason)
{
    throw DatabaseError(QStringLiteral("Fehler in der Datenbank „%1“ (Alias %2): %3")
                            .arg(displayName(), m_alias, reason));
}

void Database::execPlain(const QString &sql)
{
    if (backend() == Backend::Sqlite) {
        // A transaction's begin and end: SQLite's own statement, prepared once per connection,
        // where Qt's driver would prepare the text anew each time.
        if (m_cursorTx)
            settleResults();
        noteStatement();
        sqlite::Statement statement = sqlite::statement(*this, sql.toUtf8());
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            try {
                sqlite::failStep(*this);
            } catch (...) {
                statement.discard();
                throw;
            }
        }
        return;
    }
    QSqlQuery query(connection());
    noteStatement();
    if (!query.exec(sql))
        failQuery(query);
}

void Database::closeIfUnused()
{
    // An open transaction holds the connection: closing it would drop the work unseen.
    if (m_users == 0 && !m_keepConnection && m_depth == 0)
        disconnect();
}

void Database::transaction()
{
    noteStatement();
    if (m_depth == 0)
        settleResults();
    execPlain(m_depth > 0 ? QStringLiteral("SAVEPOINT zz_%1").arg(m_depth)
                          : QStringLiteral("BEGIN"));
    ++m_depth;
}

void Database::beginWriteLock(const QString &lockName)
{
    if (m_depth > 0)
        failWith(QStringLiteral("Die Schreibsperre kann nicht innerhalb einer "
                                "anderen Transaktion beginnen."));
    settleResults();
    noteStatement();
    try {
        if (backend() == Backend::Sqlite) {
            // IMMEDIATE takes the write lock at once, waiting under the connection's busy
            // timeout.
            execPlain(QStringLiteral("BEGIN IMMEDIATE"));
            m_depth = 1;
            return;
        }
        // Read committed, so that every statement after the lock sees what the previous holder
        // stored, whatever the server's default; a holder that never ends gives an error, not a
        // frozen window, after the time SQLite waits too.
        // The three go in one round trip; the lock's name is quoted as a literal by libpq.
        PGconn *conn = pg::connectionOf(*this);
        const QByteArray key = (QStringLiteral("zazevor:") + lockName.toLower()).toUtf8();
        char *quoted = PQescapeLiteral(conn, key.constData(), size_t(key.size()));
        if (!quoted)
            failStatement(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        const QByteArray script =
            "BEGIN ISOLATION LEVEL READ COMMITTED; SET LOCAL lock_timeout = " +
            QByteArray::number(qint64(lockWait().count())) +
            "; SELECT pg_advisory_xact_lock(hashtext(" + QByteArray(quoted) + "))";
        PQfreemem(quoted);
        pg::execScript(*this, script);
        m_depth = 1;
    } catch (const DatabaseError &e) {
        // Nothing was done inside yet: no record set has anything to forget.
        bool began = m_depth > 0;
        m_depth = 0;
        if (!m_connected)
            throw;
        // The script may have failed after its BEGIN (the lock not given in time).
        if (!began && backend() == Backend::Postgres)
            began = PQtransactionStatus(pg::connectionOf(*this)) != PQTRANS_IDLE;
        if (began) {
            noteStatement();
            QSqlQuery(connection()).exec(QStringLiteral("ROLLBACK"));
        }
        closeIfUnused();
        throw DatabaseError(QStringLiteral("Die Schreibsperre „%1“ ist nicht frei geworden; "
                                           "ein anderer Arbeitsplatz hält sie noch. Bitte noch "
                                           "einmal versuchen.\n%2")
                                .arg(lockName, e.message()));
    }
}

void Database::setLockWait(std::chrono::milliseconds wait)
{
    m_lockWait = std::max(wait, std::chrono::milliseconds(1));
    if (m_connected && backend() == Backend::Sqlite)
        execPlain(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_lockWait->count()));
}

std::chrono::milliseconds Database::lockWait() const
{
    using namespace std::chrono_literals;
    if (m_lockWait)
        return *m_lockWait;
    return backend() == Backend::Postgres ? 5000ms : 30000ms;
}

void Database::commit()
{
    if (m_depth <= 0)
        failWith(QStringLiteral("Es ist keine Transaktion offen."));
    noteStatement();
    if (m_depth > 1) {
        execPlain(QStringLiteral("RELEASE SAVEPOINT zz_%1").arg(m_depth - 1));
        --m_depth;
        return;
    }
    settleResults();
    try {
        if (backend() == Backend::Postgres) {
            // The server ends a transaction that an earlier error aborted with a ROLLBACK, though
            // asked to COMMIT: none of its work is stored. One message, as the lock began it.
            const pg::Result result = pg::execScript(*this, QByteArrayLiteral("COMMIT"));
            if (qstrcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
                failWith(QStringLiteral("Die Transaktion wurde nach einem früheren Fehler "
                                        "zurückgenommen; nichts davon ist gespeichert."));
        } else {
            execPlain(QStringLiteral("COMMIT"));
        }
    } catch (const DatabaseError &) {
        // A refused COMMIT ends the transaction: PostgreSQL has rolled it back already, SQLite
        // would keep it open. A lost connection has been reset and told about on its way out.
        if (m_depth > 0) {
            m_depth = 0;
            noteStatement();
            if (backend() == Backend::Sqlite)
                QSqlQuery(QSqlDatabase::database(m_connectionName, false))
                    .exec(QStringLiteral("ROLLBACK"));
            emit rolledBack();
            closeIfUnused();
        }
        throw;
    }
    m_depth = 0;
    closeIfUnused();
}

void Database::rollback()
{
    if (m_depth <= 0)
        return;
    noteStatement();
    if (!m_connected) {
        m_depth = 0;
        emit rolledBack();
        return;
    }
    // A result that cannot read to its end any more fails on its own next read.
    try {
        settleResults();
    } catch (const DatabaseError &) {
    }
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    noteStatement();
    if (m_depth > 1) {
        const QString name = QStringLiteral("zz_%1").arg(m_depth - 1);
        --m_depth;
        if (query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name))
            query.exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
        return;
    }
    m_depth = 0;
    query.exec(QStringLiteral("ROLLBACK"));
    emit rolledBack();
    closeIfUnused();
}

Transaction::Transaction(Database &db) : m_db(db)
{
    m_db.transaction();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

WriteLock::WriteLock(Database &db, const QString &lockName) : m_db(db)
{
    QElapsedTimer timer;
    timer.start();
    m_db.beginWriteLock(lockName);
    m_waitedMs = timer.elapsed();
}

WriteLock::~WriteLock()
{
    if (!m_done)
        m_db.rollback();
}

void WriteLock::commit()
{
    m_db.commit();
    m_done = true;
}

} // namespace platform::db
