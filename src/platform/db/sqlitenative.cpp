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

// A value as Qt's driver would have handed it over.
QVariant rawValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    default:
        return qlonglong(sqlite3_value_int64(v));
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
    QVariant raw(int col) const override { return rawValue(values[size_t(col)]); }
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

namespace {

// Takes the keys of one row after another into an OrderKeys as SQLite hands them over.
class KeyTaker
{
public:
    KeyTaker(OrderKeys &keys, const std::vector<FieldType> &types)
        : m_keys(keys), m_types(types), m_reads(types.size(), Read::Decoded)
    {
        for (size_t c = 0; c < types.size(); ++c) {
            const FieldType type = types[c];
            if (keys.kind(int(c)) == KeyKind::Text)
                m_reads[c] = Read::Text;
            else if (type == FieldType::Float)
                m_reads[c] = Read::Real;
            else if (type == FieldType::SmallInt || type == FieldType::Integer ||
                     type == FieldType::LargeInt || type == FieldType::AutoInc)
                m_reads[c] = Read::Whole;
        }
    }

    int parts() const { return int(m_reads.size()); }

    // values: the id, then the parts. Whole numbers and floating-point numbers as SQLite holds
    // them, texts from its buffer; what needs decoding (dates, flags, currency, a value of
    // another kind than its column's) as the driver would give it, decoded in one place for
    // both ways.
    void take(sqlite3_value *const *values)
    {
        // The number orders, a million rows at a time: one whole number beside the id.
        if (m_reads.size() == 1 && m_reads[0] == Read::Whole &&
            sqlite3_value_type(values[1]) == SQLITE_INTEGER) {
            m_keys.pushId(sqlite3_value_int64(values[0]));
            m_keys.pushInt(0, sqlite3_value_int64(values[1]));
            return;
        }
        m_keys.pushId(sqlite3_value_int64(values[0]));
        for (int c = 0; c < parts(); ++c) {
            sqlite3_value *v = values[c + 1];
            const int type = sqlite3_value_type(v);
            switch (m_reads[size_t(c)]) {
            case Read::Whole:
                if (type == SQLITE_INTEGER) {
                    m_keys.pushInt(c, sqlite3_value_int64(v));
                    continue;
                }
                break;
            case Read::Real:
                if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
                    m_keys.pushReal(c, sqlite3_value_double(v));
                    continue;
                }
                break;
            case Read::Text: {
                const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(v));
                m_keys.pushText(c, data ? data : "", size_t(sqlite3_value_bytes(v)));
                continue;
            }
            case Read::Decoded:
                break;
            }
            if (type == SQLITE_NULL)
                m_keys.pushNull(c);
            else
                m_keys.pushPart(c, keyPartOfStored(m_types[size_t(c)], rawValue(v)));
        }
    }

private:
    enum class Read
    {
        Whole,
        Real,
        Text,
        Decoded
    };
    OrderKeys &m_keys;
    const std::vector<FieldType> &m_types;
    std::vector<Read> m_reads;
};

constexpr const char *kTakeFunction = "zz_take_key";

// The taker of the key reading running on this thread, if any.
thread_local KeyTaker *t_taker = nullptr;

// Called by the scan for every row in turn, in the order's index order: the row's keys go
// straight into the taker of the reading, and the row is left out of the result. Without a
// result row per row (and its return from sqlite3_step), SQLite reads a million keys a tenth or
// more faster than stepping through them. Called outside a reading, it does nothing.
void takeKey(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    KeyTaker *taker = t_taker;
    if (taker && argc == taker->parts() + 1) {
        try {
            taker->take(argv);
        } catch (...) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

// Makes a taker the one of this thread's reading while it lives.
class Taking
{
public:
    explicit Taking(KeyTaker &taker) : m_previous(t_taker) { t_taker = &taker; }
    ~Taking() { t_taker = m_previous; }
    Taking(const Taking &) = delete;
    Taking &operator=(const Taking &) = delete;

private:
    KeyTaker *m_previous;
};

// Whether the statement of text sorts its rows itself (no index gives the order): then the rows
// pass the condition in the table's order, not the statement's.
bool sortsItself(sqlite3 *h, const QByteArray &text)
{
    const QByteArray explain = "EXPLAIN " + text;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, explain.constData(), int(explain.size()), &stmt, nullptr) !=
            SQLITE_OK ||
        !stmt) {
        sqlite3_finalize(stmt);
        return true;
    }
    bool sorts = false;
    while (!sorts && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto *opcode = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
        sorts = opcode && qstrcmp(opcode, "SorterOpen") == 0;
    }
    sqlite3_finalize(stmt);
    return sorts;
}

// The statement that hands every row of select to takeKey in the order's index order, prepared;
// null when SQLite refuses it or has no index for the order. The function is made known to a
// connection the first time it is missing there (never while a statement of the connection
// might use it).
sqlite3_stmt *prepareTaking(sqlite3 *h, const KeySelect &select)
{
    const QByteArray text =
        QStringLiteral("SELECT 1 FROM %1 WHERE %2(%3) ORDER BY %4")
            .arg(select.table, QLatin1String(kTakeFunction),
                 select.columns.join(QStringLiteral(", ")), select.order.join(QStringLiteral(", ")))
            .toUtf8();
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, nullptr) ==
                SQLITE_OK &&
            stmt) {
            if (!sortsItself(h, text))
                return stmt;
            sqlite3_finalize(stmt);
            return nullptr;
        }
        sqlite3_finalize(stmt);
        // Only from statements of the program itself, never from a trigger or view of the file.
        if (attempt > 0 ||
            sqlite3_create_function_v2(h, kTakeFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                       nullptr, takeKey, nullptr, nullptr, nullptr) != SQLITE_OK)
            break;
    }
    return nullptr;
}

} // namespace

bool readKeys(Database &db, const KeySelect &select, const std::vector<FieldType> &types,
              OrderKeys &keys)
{
    sqlite3 *h = handleOf(db);
    if (!h)
        return false;
    KeyTaker taker(keys, types);
    sqlite3_stmt *stmt = prepareTaking(h, select);
    const bool taking = stmt != nullptr;
    if (!taking) {
        // Without the function: row by row through the statement itself.
        const QByteArray text = select.sql().toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, nullptr) !=
                SQLITE_OK ||
            !stmt) {
            sqlite3_finalize(stmt);
            return false; // the driver reports the error in its words
        }
    }
    int rc;
    if (taking) {
        const Taking during(taker);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    } else {
        std::vector<sqlite3_value *> values(size_t(taker.parts() + 1));
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = sqlite3_column_value(stmt, int(i));
            taker.take(values.data());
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

} // namespace platform::db::sqlite
