#include "platform/db/sqlitenative.h"

#include "platform/db/orderkeys.h"

#include <QSqlDriver>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace platform::db::sqlite {

namespace {

sqlite3 *handleOf(Database &db)
{
    if (db.backend() != Backend::Sqlite)
        return nullptr;
    const QVariant handle = db.connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A column's value as Qt's driver would have handed it over.
QVariant rawValue(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                                 sqlite3_column_bytes(stmt, col));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, col);
    default:
        return qlonglong(sqlite3_column_int64(stmt, col));
    }
}

// A row of a stepped statement, its values taken once per row. The connection's mutex is held
// while the rows are read (forEachRow), so the values may be read directly and every call is
// one without a lock of its own.
class StatementRow : public RawRow
{
public:
    sqlite3_stmt *stmt = nullptr;
    std::vector<sqlite3_value *> values;

    void take()
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = sqlite3_column_value(stmt, int(i));
    }

    RawKind kind(int col) const override
    {
        switch (sqlite3_value_type(values[size_t(col)])) {
        case SQLITE_NULL:
            return RawKind::Null;
        case SQLITE_INTEGER:
            return RawKind::Integer;
        case SQLITE_FLOAT:
            return RawKind::Float;
        default:
            return RawKind::Text;
        }
    }
    QByteArrayView text(int col) const override
    {
        sqlite3_value *v = values[size_t(col)];
        const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return data ? QByteArrayView(data, sqlite3_value_bytes(v)) : QByteArrayView();
    }
    qint64 integer(int col) const override { return sqlite3_value_int64(values[size_t(col)]); }
    QVariant raw(int col) const override { return rawValue(stmt, col); }
};

// Holds a connection's mutex for a scope (it is recursive: the statements inside take it again).
class HeldMutex
{
public:
    explicit HeldMutex(sqlite3 *h) : m_mutex(sqlite3_db_mutex(h))
    {
        if (m_mutex)
            sqlite3_mutex_enter(m_mutex);
    }
    ~HeldMutex()
    {
        if (m_mutex)
            sqlite3_mutex_leave(m_mutex);
    }
    HeldMutex(const HeldMutex &) = delete;
    HeldMutex &operator=(const HeldMutex &) = delete;

private:
    sqlite3_mutex *m_mutex;
};

struct Finalizer
{
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};

} // namespace

bool forEachRow(Database &db, const QString &sql, const QVariantList &values,
                const std::function<void(const RawRow &)> &each, qint64 *count)
{
    sqlite3 *h = handleOf(db);
    if (!h)
        return false;
    sqlite3_stmt *prepared = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &prepared, nullptr) !=
            SQLITE_OK ||
        !prepared) {
        sqlite3_finalize(prepared);
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, Finalizer> stmt(prepared);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(prepared, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                   v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(prepared, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(prepared, i + 1, v.toDouble());
        } else {
            const QByteArray bound = v.toString().toUtf8();
            rc = sqlite3_bind_text(prepared, i + 1, bound.constData(), int(bound.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return false;
    }
    StatementRow row;
    row.stmt = prepared;
    row.values.resize(size_t(sqlite3_column_count(prepared)));
    *count = 0;
    int rc;
    QString error;
    {
        const HeldMutex held(h);
        while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
            row.take();
            each(row);
            ++*count;
        }
        if (rc != SQLITE_DONE)
            error = QString::fromUtf8(sqlite3_errmsg(h));
    }
    if (rc != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("Fehler in der Datenbank „%1“ (Alias %2): %3")
                                .arg(db.displayName(), db.alias(), error));
    return true;
}

bool readKeys(Database &db, const QString &sql, const std::vector<FieldType> &types,
              OrderKeys &keys)
{
    sqlite3 *h = handleOf(db);
    if (!h)
        return false;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false; // the driver reports the error in its words
    }
    const int parts = keys.parts();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        keys.pushId(sqlite3_column_int64(stmt, 0));
        for (int c = 0; c < parts; ++c) {
            const int col = c + 1;
            // Texts straight from SQLite's buffer; the rest as the driver would give them,
            // decoded in one place for both ways.
            if (keys.kind(c) == KeyKind::Text) {
                const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
                keys.pushText(c, data ? data : "", size_t(sqlite3_column_bytes(stmt, col)));
            } else {
                keys.pushPart(c, keyPartOfStored(types[size_t(c)], rawValue(stmt, col)));
            }
        }
    }
    const QString error = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("Fehler in der Datenbank „%1“ (Alias %2): %3")
                                .arg(db.displayName(), db.alias(), error));
    return true;
}

QStringList declaredTypes(Database &db, const QString &sql)
{
    sqlite3 *h = handleOf(db);
    if (!h)
        return {};
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    QStringList types;
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, nullptr) == SQLITE_OK &&
        stmt) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const char *declared = sqlite3_column_decltype(stmt, i);
            types.append(declared ? QString::fromUtf8(declared) : QString());
        }
    }
    sqlite3_finalize(stmt);
    return types;
}

BulkStatement::BulkStatement(Database &db, const QString &sql) : m_db(db), m_handle(handleOf(db))
{
    if (!m_handle)
        return;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_stmt, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

BulkStatement::~BulkStatement()
{
    sqlite3_finalize(m_stmt);
}

void BulkStatement::bindNull(int i)
{
    sqlite3_bind_null(m_stmt, i + 1);
}

void BulkStatement::bindInteger(int i, qint64 value)
{
    sqlite3_bind_int64(m_stmt, i + 1, value);
}

void BulkStatement::bindFloat(int i, double value)
{
    sqlite3_bind_double(m_stmt, i + 1, value);
}

void BulkStatement::bindText(int i, QByteArrayView utf8)
{
    // A non-null pointer even for an empty text, which SQLite would take as NULL otherwise.
    sqlite3_bind_text(m_stmt, i + 1, utf8.isEmpty() ? "" : utf8.data(), int(utf8.size()),
                      SQLITE_TRANSIENT);
}

void BulkStatement::bindValue(int i, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        bindNull(i);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        bindInteger(i, value.toLongLong());
        return;
    case QMetaType::Double:
        bindFloat(i, value.toDouble());
        return;
    default:
        bindText(i, value.toString().toUtf8());
    }
}

void BulkStatement::run()
{
    const int rc = sqlite3_step(m_stmt);
    const QString error =
        rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_handle));
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("Fehler in der Datenbank „%1“ (Alias %2): %3")
                                .arg(m_db.displayName(), m_db.alias(), error));
}

} // namespace platform::db::sqlite
