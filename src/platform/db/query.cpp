#include "platform/db/query.h"

#include "platform/db/catalog.h"
#include "platform/db/postgres.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"
#include "platform/db/sqlitenative.h"

#include <QSqlError>
#include <atomic>
#include <sqlite3.h>

namespace platform::db {

namespace {

// sql with $1, $2 ... for its parameters, and their values in that order (null for a name that
// was given none).
QString positionalText(const QString &sql, const QList<std::pair<QString, QVariant>> &params,
                       QVector<QVariant> *values)
{
    QStringList names;
    const QString text = pg::positionalSql(sql, &names);
    for (const QString &name : names) {
        QVariant value;
        for (const auto &param : params) {
            if (param.first == name)
                value = param.second;
        }
        values->append(value);
    }
    return text;
}

} // namespace

// Reads one open result forward; engine by engine below.
class Query::Reader
{
public:
    virtual ~Reader() = default;
    // Appends up to n rows; false once the result has ended. The first call sets fields.
    virtual bool fetch(QVector<QVector<QVariant>> &rows, int n) = 0;
    // Frees the statement or cursor; tellServer is false when the connection is already going.
    virtual void release(bool tellServer) noexcept = 0;

    QVector<FieldDef> fields;

protected:
    void requireUsable() const
    {
        if (m_released)
            throw DatabaseError(QStringLiteral("Die Verbindung der Abfrage wurde geschlossen; "
                                               "die Abfrage muss neu geöffnet werden."));
    }
    bool m_released = false;
};

namespace {

// SQLite steps a prepared statement one row at a time: reading stops where the caller stops.
// The statement comes from the connection's cache, so that a text that runs again is parsed
// once per connection.
class SqliteReader : public Query::Reader
{
public:
    SqliteReader(Database &db, const QString &sql,
                 const QList<std::pair<QString, QVariant>> &params)
        : m_db(db)
    {
        m_stmt = sqlite::statement(db, sql);
        sqlite3_stmt *stmt = m_stmt.get();
        // Each name of the text takes its value; a name given none is null, as on PostgreSQL.
        const int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count; ++i) {
            const char *name = sqlite3_bind_parameter_name(stmt, i);
            QVariant value;
            if (name) {
                const QLatin1StringView wanted(name);
                for (const auto &param : params) {
                    if (param.first == wanted)
                        value = param.second;
                }
            }
            if (!sqlite::bindValue(stmt, i, value)) {
                m_stmt.discard();
                sqlite::failStep(db);
            }
        }
        step();
        // The columns as the statement has them after its first step, which prepares it anew
        // when the schema changed since it was cached. Dates, amounts and sized texts by their
        // declared types, as in a Table and on PostgreSQL; a computed column by its first value.
        // What the declarations say is kept with the cached statement until SQLite prepares it
        // anew.
        sqlite::Statement::Columns own;
        sqlite::Statement::Columns *columns = m_stmt.columns();
        if (!columns)
            columns = &own;
        const int reprepares = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (columns->reprepares != reprepares) {
            columns->fields.clear();
            columns->guessed.clear();
            const int count = sqlite3_column_count(stmt);
            for (int i = 0; i < count; ++i) {
                const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
                const char *declared = sqlite3_column_decltype(stmt, i);
                const bool known = declared && *declared;
                FieldDef def;
                if (known) {
                    def = sqliteFieldDef(name, QString::fromUtf8(declared), false);
                } else {
                    def.name = name;
                    def.type = FieldType::String;
                }
                columns->fields.append(def);
                columns->guessed.append(!known);
            }
            columns->reprepares = reprepares;
        }
        fields = columns->fields;
        for (int i = 0; i < fields.size(); ++i) {
            if (!columns->guessed[i])
                continue;
            const int kind = m_row ? sqlite3_column_type(stmt, i) : SQLITE_NULL;
            fields[i].type = kind == SQLITE_INTEGER ? FieldType::LargeInt
                             : kind == SQLITE_FLOAT ? FieldType::Float
                                                    : FieldType::String;
        }
    }

    bool fetch(QVector<QVector<QVariant>> &rows, int n) override
    {
        requireUsable();
        if (m_row && !m_stmt.onCurrentConnection())
            m_db.failStatement(QStringLiteral("Die Verbindung ist geschlossen."));
        for (int k = 0; k < n; ++k) {
            if (!m_row)
                return false;
            if (!m_stepped)
                step();
            if (!m_row)
                return false;
            m_stepped = false;
            sqlite3_stmt *stmt = m_stmt.get();
            QVector<QVariant> row(fields.size());
            for (int i = 0; i < fields.size(); ++i)
                row[i] = value::fromDb(fields[i].type, sqlite::columnValue(stmt, i));
            rows.append(row);
        }
        if (!m_stepped)
            step();
        return m_row;
    }

    void release(bool) noexcept override
    {
        // A statement left unfinished would hold the file's read lock.
        m_stmt.release();
        m_row = false;
        m_released = true;
    }

private:
    void step()
    {
        const int rc = sqlite3_step(m_stmt.get());
        m_stepped = true;
        m_row = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_row = false;
            // The message first: discarding the statement would replace it.
            try {
                sqlite::failStep(m_db);
            } catch (...) {
                m_stmt.discard();
                throw;
            }
        }
    }

    Database &m_db;
    sqlite::Statement m_stmt;
    bool m_row = false;     // the statement stands on a row
    bool m_stepped = false; // ... which no fetch took yet
};

// PostgreSQL, for a query that reads its first row only: the statement prepared once per
// connection, one round trip.
class PostgresFirstRow : public Query::Reader
{
public:
    PostgresFirstRow(Database &db, const QString &sql,
                     const QList<std::pair<QString, QVariant>> &params)
    {
        QVector<QVariant> values;
        const QString text = positionalText(sql, params, &values);
        m_result = pg::firstRow(db, text.toUtf8(), values);
        const PGresult *r = m_result.get();
        for (int c = 0; c < PQnfields(r); ++c)
            fields.append(pg::fieldDef(r, c));
    }

    bool fetch(QVector<QVector<QVariant>> &rows, int n) override
    {
        requireUsable();
        const PGresult *r = m_result.get();
        if (n > 0 && r && PQntuples(r) > 0) {
            QVector<QVariant> values(fields.size());
            for (int c = 0; c < fields.size(); ++c)
                values[c] = pg::heldValue(r, 0, c, fields[c].type);
            rows.append(values);
        }
        m_result.reset();
        return false;
    }

    void release(bool) noexcept override
    {
        m_result.reset();
        m_released = true;
    }

private:
    pg::Result m_result;
};

// PostgreSQL: a server-side cursor fetched a page at a time. The cursor's transaction (when it
// has one of its own), its declaration and its first page go in one round trip; a cursor whose
// transaction ends with it is closed by the COMMIT.
class PostgresCursor : public Query::Reader
{
public:
    PostgresCursor(Database &db, const QString &sql,
                   const QList<std::pair<QString, QVariant>> &params, bool begin,
                   const OpenResult *owner)
        : m_db(db), m_begin(begin), m_owner(owner)
    {
        static std::atomic<quint64> counter{0};
        m_name = QStringLiteral("zz_cursor_%1").arg(++counter);
        const QString text = positionalText(sql, params, &m_values);
        m_declare =
            (QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(m_name) + text).toUtf8();
    }

    bool fetch(QVector<QVector<QVariant>> &rows, int n) override
    {
        requireUsable();
        const QByteArray fetchSql = QStringLiteral("FETCH %1 FROM %2").arg(n).arg(m_name).toUtf8();
        pg::Result result;
        if (!m_declared) {
            QList<QByteArray> sqls;
            QList<QVector<QVariant>> values;
            if (m_begin) {
                sqls.append(QByteArrayLiteral("BEGIN"));
                values.append(QVector<QVariant>());
            }
            sqls.append(m_declare);
            values.append(m_values);
            sqls.append(fetchSql);
            values.append(QVector<QVariant>());
            // Once sent, the cursor may stand: it is closed however the reading ends.
            m_declared = true;
            result = pg::execPipelined(m_db, sqls, values);
        } else {
            result = pg::exec(m_db, QString::fromUtf8(fetchSql));
        }
        const PGresult *r = result.get();
        if (m_first) {
            for (int c = 0; c < PQnfields(r); ++c)
                fields.append(pg::fieldDef(r, c));
            m_first = false;
        }
        const int got = PQntuples(r);
        for (int row = 0; row < got; ++row) {
            QVector<QVariant> values(fields.size());
            for (int c = 0; c < fields.size(); ++c)
                values[c] = pg::heldValue(r, row, c, fields[c].type);
            rows.append(values);
        }
        return got == n;
    }

    void release(bool tellServer) noexcept override
    {
        // The COMMIT that ends the cursor's own transaction closes it with the transaction.
        if (m_declared && tellServer && m_db.isConnected() &&
            !m_db.cursorTransactionEndsWith(m_owner)) {
            try {
                // Refused only in an aborted transaction, whose end drops the cursor anyway.
                PQclear(PQexec(pg::connectionOf(m_db),
                               QStringLiteral("CLOSE %1").arg(m_name).toUtf8().constData()));
            } catch (...) {
            }
        }
        m_declared = false;
        m_released = true;
    }

private:
    Database &m_db;
    QString m_name;
    QByteArray m_declare;
    QVector<QVariant> m_values;
    bool m_begin;
    const OpenResult *m_owner;
    bool m_declared = false;
    bool m_first = true;
};

} // namespace

Query::Query(QObject *parent) : RecordSet(parent) {}

Query::Query(Database *db, const QString &sql, QObject *parent) : RecordSet(parent), m_sql(sql)
{
    setDatabase(db);
}

Query::~Query()
{
    finish(true);
}

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    m_params.clear();
}

void Query::setFirstRowOnly(bool on)
{
    if (on == m_firstRowOnly)
        return;
    close();
    m_firstRowOnly = on;
}

void Query::setParam(const QString &name, const QVariant &value)
{
    const QString key = name.startsWith(u':') ? name : u':' + name;
    for (auto &param : m_params) {
        if (param.first == key) {
            param.second = value;
            return;
        }
    }
    m_params.append({key, value});
}

QList<std::pair<QString, QVariant>> Query::boundParams() const
{
    if (m_sql.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Die Abfrage hat keinen SQL-Text."));
    const Backend backend = database()->backend();
    QList<std::pair<QString, QVariant>> bound;
    for (const auto &[name, value] : m_params) {
        if (value.typeId() == QMetaType::QDateTime)
            bound.append({name, value::toDb(FieldType::DateTime, value, backend)});
        else if (value.typeId() == QMetaType::Bool)
            bound.append({name, value::toDb(FieldType::Boolean, value, backend)});
        else
            bound.append({name, value});
    }
    return bound;
}

void Query::start()
{
    Database &db = *database();
    const QList<std::pair<QString, QVariant>> params = boundParams();
    const bool postgres = db.backend() == Backend::Postgres;
    const bool cursor = postgres && !m_firstRowOnly;
    const bool begin = cursor && db.beginCursorTransaction();
    db.addOpenResult(this);
    try {
        if (postgres && m_firstRowOnly)
            m_reader = std::make_unique<PostgresFirstRow>(db, m_sql, params);
        else if (postgres)
            m_reader = std::make_unique<PostgresCursor>(db, m_sql, params, begin,
                                                        static_cast<const OpenResult *>(this));
        else
            m_reader = std::make_unique<SqliteReader>(db, m_sql, params);
        // A query of its first row only lets go of its statement after that row.
        const bool more = m_reader->fetch(m_rows, m_firstRowOnly ? 1 : kPageRows);
        setStoredFields(m_reader->fields);
        if (!more || m_firstRowOnly)
            finish(true);
    } catch (...) {
        finish(true);
        throw;
    }
}

void Query::finish(bool tellServer)
{
    if (m_reader) {
        m_reader->release(tellServer);
        m_reader.reset();
    }
    if (Database *db = database())
        db->removeOpenResult(this);
}

bool Query::readPage(int rows)
{
    if (!m_reader)
        return false;
    bool more = false;
    try {
        more = m_reader->fetch(m_rows, rows);
    } catch (const DatabaseError &e) {
        // The rows read so far stay; the rest cannot be known.
        m_broken = e.message();
        finish(true);
        throw;
    }
    if (!more)
        finish(true);
    return more;
}

bool Query::hasRow(int row) const
{
    if (row < 0)
        return false;
    auto *self = const_cast<Query *>(this);
    while (row >= m_rows.size()) {
        if (!m_reader) {
            if (!m_broken.isEmpty())
                throw DatabaseError(m_broken);
            return false;
        }
        self->readPage(kPageRows);
    }
    return true;
}

int Query::storedCount() const
{
    auto *self = const_cast<Query *>(this);
    while (self->readPage(kBulkRows)) {
    }
    if (!m_broken.isEmpty())
        throw DatabaseError(m_broken);
    return int(m_rows.size());
}

void Query::readToEnd()
{
    while (readPage(kBulkRows)) {
    }
}

void Query::connectionClosing()
{
    // The reader stays, refusing to read on, until the query closes.
    if (m_reader)
        m_reader->release(false);
}

void Query::doOpen()
{
    start();
}

void Query::doClose()
{
    finish(true);
    m_rows.clear();
    m_broken.clear();
}

QVector<QVariant> Query::storedRow(int row)
{
    return hasRow(row) ? m_rows[row] : QVector<QVariant>(storedFieldCount());
}

int Query::doRefresh(int currentRow)
{
    doClose();
    start();
    return currentRow;
}

int Query::execSql()
{
    if (!database())
        throw DatabaseError(QStringLiteral("Der Datenmenge ist keine Datenbank zugeordnet."));
    Database &db = *database();
    db.acquire();
    struct Release
    {
        Database *db;
        ~Release() { db->release(); }
    } release{&db};
    const QList<std::pair<QString, QVariant>> params = boundParams();
    if (db.backend() == Backend::Postgres) {
        db.connection(); // other results leave the connection first
        QVector<QVariant> values;
        const QString text = positionalText(m_sql, params, &values);
        const pg::Result result = pg::exec(db, text, values);
        return QByteArray(PQcmdTuples(result.get())).toInt();
    }
    QSqlQuery q = db.prepare(m_sql);
    for (const auto &[name, value] : params)
        q.bindValue(name, value);
    db.exec(q);
    return q.numRowsAffected();
}

int Query::findMatch(const Filter &filter, int from, bool forward)
{
    struct Check
    {
        int field;
        Condition::Op op;
        QVariant value;
    };
    QVector<Check> checks;
    for (const Condition &c : filter) {
        const int index = requireField(c.field);
        checks.append({index, c.op, searchValue(fieldDef(index), c)});
    }
    const auto matches = [&](const QVector<QVariant> &row) {
        for (const Check &c : checks) {
            const FieldDef &def = fieldDef(c.field);
            const QVariant &have = row[c.field];
            switch (c.op) {
            case Condition::IsNull:
                if (have.isValid())
                    return false;
                continue;
            case Condition::NotNull:
                if (!have.isValid())
                    return false;
                continue;
            case Condition::Equal:
                if (have.isValid() != c.value.isValid() ||
                    (have.isValid() && value::compare(def.type, have, c.value) != 0))
                    return false;
                continue;
            case Condition::NotEqual:
                if (have.isValid() == c.value.isValid() &&
                    (!have.isValid() || value::compare(def.type, have, c.value) == 0))
                    return false;
                continue;
            default:
                break;
            }
            if (!have.isValid() || !c.value.isValid())
                return false;
            const int r = def.isText() ? germanSortKeyUtf8(have.toString())
                                             .compare(germanSortKeyUtf8(c.value.toString()))
                                       : value::compare(def.type, have, c.value);
            const bool ok = (c.op == Condition::Less && r < 0) ||
                            (c.op == Condition::LessEqual && r <= 0) ||
                            (c.op == Condition::Greater && r > 0) ||
                            (c.op == Condition::GreaterEqual && r >= 0);
            if (!ok)
                return false;
        }
        return true;
    };
    if (forward) {
        for (int row = qMax(0, from + 1); hasRow(row); ++row) {
            if (matches(m_rows[row]))
                return row;
        }
    } else {
        for (int row = qMin(int(m_rows.size()), from) - 1; row >= 0; --row) {
            if (matches(m_rows[row]))
                return row;
        }
    }
    return -1;
}

} // namespace platform::db
