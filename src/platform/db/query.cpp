#include "platform/db/query.h"

#include "platform/db/catalog.h"
#include "platform/db/postgres.h"
#include "platform/db/sortkey.h"

#include <QSqlError>
#include <QSqlRecord>
#include <atomic>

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
class SqliteReader : public Query::Reader
{
public:
    SqliteReader(Database &db, const QString &sql,
                 const QList<std::pair<QString, QVariant>> &params)
        : m_db(db)
    {
        m_query = db.prepare(sql);
        for (const auto &[name, value] : params)
            m_query.bindValue(name, value);
        db.exec(m_query);
        // Qt's driver hands dates, amounts and sized texts over as plain text: the declared
        // types make them the same as in a Table and on PostgreSQL.
        fields = resultFieldDefs(db, sql, m_query.record(), &m_guessed);
    }

    bool fetch(QVector<QVector<QVariant>> &rows, int n) override
    {
        requireUsable();
        for (int k = 0; k < n; ++k) {
            if (!m_query.next()) {
                if (m_query.lastError().type() != QSqlError::NoError)
                    m_db.failQuery(m_query);
                return false;
            }
            QVector<QVariant> row(fields.size());
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant raw = m_query.value(i);
                // SQLite names no type for computed columns: take the first value's kind.
                if (m_first && m_guessed[i] && fields[i].type == FieldType::String &&
                    raw.isValid() && !raw.isNull()) {
                    if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int)
                        fields[i].type = FieldType::LargeInt;
                    else if (raw.typeId() == QMetaType::Double)
                        fields[i].type = FieldType::Float;
                }
                row[i] = value::fromDb(fields[i].type, raw);
            }
            m_first = false;
            rows.append(row);
        }
        return true;
    }

    void release(bool) noexcept override
    {
        // A statement left unfinished would hold the file's read lock.
        m_query.finish();
        m_query = QSqlQuery();
        m_released = true;
    }

private:
    Database &m_db;
    QSqlQuery m_query;
    QVector<bool> m_guessed;
    bool m_first = true;
};

// PostgreSQL: a server-side cursor fetched a page at a time.
class PostgresCursor : public Query::Reader
{
public:
    PostgresCursor(Database &db, const QString &sql,
                   const QList<std::pair<QString, QVariant>> &params)
        : m_db(db)
    {
        static std::atomic<quint64> counter{0};
        m_name = QStringLiteral("zz_cursor_%1").arg(++counter);
        QVector<QVariant> values;
        const QString text = positionalText(sql, params, &values);
        pg::exec(db, QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(m_name) + text, values);
        m_declared = true;
    }

    bool fetch(QVector<QVector<QVariant>> &rows, int n) override
    {
        requireUsable();
        const pg::Result result =
            pg::exec(m_db, QStringLiteral("FETCH %1 FROM %2").arg(n).arg(m_name));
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
        if (m_declared && tellServer && m_db.isConnected()) {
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
    if (postgres)
        db.beginCursorTransaction();
    db.addOpenResult(this);
    try {
        if (postgres)
            m_reader = std::make_unique<PostgresCursor>(db, m_sql, params);
        else
            m_reader = std::make_unique<SqliteReader>(db, m_sql, params);
        const bool more = m_reader->fetch(m_rows, kPageRows);
        setStoredFields(m_reader->fields);
        if (!more)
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
