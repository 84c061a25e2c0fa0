#include "platform/db/sqlitenative.h"

#include "platform/db/orderkeys.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <atomic>
#include <memory>
#include <new>
#include <sqlite3.h>
#include <utility>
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
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return qlonglong(sqlite3_value_int64(v));
    }
}

// The statements of one connection by their text. Few texts run again and again (a check, a
// number, a page); a text beyond the bound pushes out the one used longest ago.
//
// The cache lives as long as the handle it was made on. Every cache has a serial of its own,
// never given twice in the process; a statement remembers the serial of the cache it came from
// and touches its sqlite3_stmt only while that cache is still its database's. So a statement
// held by a reader while the cache goes (the connection closed, or a new handle of Qt's that
// replaced the cache) is never used after the cache finalized it.
class StatementCache : public Database::ConnectionCache
{
public:
    static constexpr int kBound = 64;

    struct Entry
    {
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
        quint64 lastUse = 0;
        Statement::Columns columns;
    };

    StatementCache(sqlite3 *handle, const QSqlDatabase &connection)
        : m_handle(handle), m_connection(connection), m_serial(++s_serials)
    {
        // A statement of the cache's own for as long as it lives: while one is prepared, SQLite
        // keeps the handle, whether Qt closes it underneath with sqlite3_close (refused, the
        // handle stays open) or sqlite3_close_v2 (kept until its last statement goes). The
        // handle is then certainly there when the cache closes it below.
        if (sqlite3_prepare_v2(m_handle, "SELECT 1", -1, &m_anchor, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_anchor);
            m_anchor = nullptr;
        }
    }

    ~StatementCache() override
    {
        // Closed by Qt while the cache held it, the handle stayed open without Qt (with
        // whatever transaction it held): it is closed here, the transaction with it. Closed
        // before its statements are finalized, it goes with the last of them (a handle that Qt
        // closed the same way refuses the second close, harmlessly).
        if (m_anchor && qtHandle(m_connection) != m_handle)
            sqlite3_close_v2(m_handle);
        for (const auto &e : std::as_const(m_entries))
            sqlite3_finalize(e->stmt);
        for (sqlite3_stmt *stmt : std::as_const(m_loose))
            sqlite3_finalize(stmt);
        sqlite3_finalize(m_anchor);
    }

    static sqlite3 *qtHandle(const QSqlDatabase &connection)
    {
        const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return nullptr;
        return *static_cast<sqlite3 *const *>(handle.constData());
    }

    sqlite3 *handle() const { return m_handle; }
    quint64 serial() const { return m_serial; }

    // db's cache if it is still the one of serial, else null.
    static StatementCache *of(const Database &db, quint64 serial)
    {
        auto *cache = static_cast<StatementCache *>(db.connectionCache());
        return cache && cache->m_serial == serial ? cache : nullptr;
    }

    // A statement beside the cached ones, finalized when dropped or with the cache.
    void addLoose(sqlite3_stmt *stmt) { m_loose.insert(stmt); }
    void dropLoose(sqlite3_stmt *stmt)
    {
        if (m_loose.remove(stmt))
            sqlite3_finalize(stmt);
    }

    // The cached entry of text, marked in use; null when there is none or it is in use.
    Entry *take(const QByteArray &text)
    {
        const auto it = m_entries.constFind(text);
        if (it == m_entries.cend() || (*it)->inUse)
            return nullptr;
        Entry *e = it->get();
        e->inUse = true;
        e->lastUse = ++m_uses;
        return e;
    }

    // Keeps stmt for text, in use; null when text has a statement already (a second reader's)
    // or every place is in use.
    Entry *add(const QByteArray &text, sqlite3_stmt *stmt)
    {
        if (m_entries.contains(text))
            return nullptr;
        if (m_entries.size() >= kBound) {
            auto oldest = m_entries.end();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (!(*it)->inUse &&
                    (oldest == m_entries.end() || (*it)->lastUse < (*oldest)->lastUse))
                    oldest = it;
            }
            if (oldest == m_entries.end())
                return nullptr;
            sqlite3_finalize((*oldest)->stmt);
            m_entries.erase(oldest);
        }
        auto entry = std::make_shared<Entry>();
        entry->stmt = stmt;
        entry->inUse = true;
        entry->lastUse = ++m_uses;
        m_entries.insert(text, entry);
        return entry.get();
    }

    void giveBack(Entry *entry) { entry->inUse = false; }

    void drop(Entry *entry)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->get() == entry) {
                sqlite3_finalize(entry->stmt);
                m_entries.erase(it);
                return;
            }
        }
    }

private:
    static inline std::atomic<quint64> s_serials = 0;
    sqlite3 *m_handle;
    QSqlDatabase m_connection;
    const quint64 m_serial;
    sqlite3_stmt *m_anchor = nullptr;
    QHash<QByteArray, std::shared_ptr<StatementCache::Entry>> m_entries;
    QSet<sqlite3_stmt *> m_loose;
    quint64 m_uses = 0;
};

// The cache of the handle Qt holds now; the cache of an earlier handle goes, finalizing its
// statements.
StatementCache &cacheOf(Database &db, sqlite3 *handle)
{
    auto *cache = static_cast<StatementCache *>(db.connectionCache());
    if (!cache || cache->handle() != handle) {
        auto made = std::make_unique<StatementCache>(handle, db.resultConnection());
        cache = made.get();
        db.setConnectionCache(std::move(made));
    }
    return *cache;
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

Statement::Statement(Statement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_cache(other.m_cache), m_entry(std::exchange(other.m_entry, nullptr))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        release();
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_cache = other.m_cache;
        m_entry = std::exchange(other.m_entry, nullptr);
    }
    return *this;
}

Statement::Columns *Statement::columns() const
{
    return m_entry && m_db && StatementCache::of(*m_db, m_cache)
               ? &static_cast<StatementCache::Entry *>(m_entry)->columns
               : nullptr;
}

void Statement::release() noexcept
{
    sqlite3_stmt *stmt = std::exchange(m_stmt, nullptr);
    auto *entry = static_cast<StatementCache::Entry *>(std::exchange(m_entry, nullptr));
    StatementCache *cache = stmt && m_db ? StatementCache::of(*m_db, m_cache) : nullptr;
    if (!cache)
        return; // gone with its cache
    if (!entry) {
        cache->dropLoose(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    cache->giveBack(entry);
}

void Statement::discard() noexcept
{
    sqlite3_stmt *stmt = std::exchange(m_stmt, nullptr);
    auto *entry = static_cast<StatementCache::Entry *>(std::exchange(m_entry, nullptr));
    StatementCache *cache = stmt && m_db ? StatementCache::of(*m_db, m_cache) : nullptr;
    if (!cache)
        return;
    if (entry)
        cache->drop(entry);
    else
        cache->dropLoose(stmt);
}

bool Statement::onCurrentConnection() const
{
    const StatementCache *cache = m_stmt && m_db ? StatementCache::of(*m_db, m_cache) : nullptr;
    return cache && m_db->isConnected() && cache->handle() == handleOf(*m_db);
}

[[noreturn]] void failStep(Database &db)
{
    sqlite3 *h = handleOf(db);
    const QString error =
        h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("unbekannter Fehler");
    db.failStatement(error);
}

Statement statement(Database &db, const QByteArray &text)
{
    Statement result;
    if (db.backend() != Backend::Sqlite)
        return result;
    sqlite3 *h = handleOf(db);
    if (!h)
        db.failStatement(QStringLiteral("Die Verbindung ist geschlossen."));
    StatementCache &cache = cacheOf(db, h);
    result.m_db = &db;
    result.m_cache = cache.serial();
    if (StatementCache::Entry *entry = cache.take(text)) {
        result.m_stmt = entry->stmt;
        result.m_entry = entry;
        return result;
    }
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(stmt);
        db.failStatement(error);
    }
    // One text is one statement: whatever follows the first must be empty.
    const QByteArray rest = tail ? QByteArray(tail).trimmed() : QByteArray();
    if (!stmt || !rest.isEmpty()) {
        sqlite3_finalize(stmt);
        db.failStatement(stmt ? QStringLiteral("Der SQL-Text enthält mehr als eine Anweisung.")
                              : QStringLiteral("Der SQL-Text enthält keine Anweisung."));
    }
    result.m_stmt = stmt;
    result.m_entry = cache.add(text, stmt);
    if (!result.m_entry)
        cache.addLoose(stmt);
    return result;
}

bool bindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return sqlite3_bind_int64(stmt, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QDateTime: {
        const QByteArray text = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int col)
{
    // The statement is read on its connection's thread only.
    return rawValue(sqlite3_column_value(stmt, col));
}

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
        if (m_reads.size() == 1)
            m_one = m_reads[0];
    }

    int parts() const { return int(m_reads.size()); }

    // values: the id, then the parts. Whole numbers and floating-point numbers as SQLite holds
    // them, texts from its buffer; what needs decoding (dates, flags, currency, a value of
    // another kind than its column's) as the driver would give it, decoded in one place for
    // both ways.
    void take(sqlite3_value *const *values)
    {
        // The number and name orders, a million rows at a time: one whole number or one sort
        // key beside the id.
        if (m_one == Read::Whole && sqlite3_value_type(values[1]) == SQLITE_INTEGER) {
            m_keys.pushId(sqlite3_value_int64(values[0]));
            m_keys.pushInt(0, sqlite3_value_int64(values[1]));
            return;
        }
        if (m_one == Read::Text) {
            m_keys.pushId(sqlite3_value_int64(values[0]));
            const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(values[1]));
            m_keys.pushText(0, data ? data : "", size_t(sqlite3_value_bytes(values[1])));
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
    Read m_one = Read::Decoded; // how the only part is read, Decoded for several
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
    if (taker) {
        // The reading ends with SQLite's error, and readKeys reports it.
        if (argc != taker->parts() + 1) {
            sqlite3_result_error(context, "zz_take_key: wrong number of key columns", -1);
            return;
        }
        try {
            taker->take(argv);
        } catch (const std::bad_alloc &) {
            sqlite3_result_error_nomem(context);
            return;
        } catch (const std::exception &e) {
            sqlite3_result_error(context, e.what(), -1);
            return;
        } catch (...) {
            sqlite3_result_error(context, "zz_take_key: a key could not be read", -1);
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

BulkStatement::BulkStatement(Database &db, const QString &sql) : m_db(db), m_handle(handleOf(db))
{
    if (!m_handle)
        return;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_stmt, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return;
    }
    StatementCache &cache = cacheOf(db, m_handle);
    cache.addLoose(m_stmt);
    m_cache = cache.serial();
}

BulkStatement::~BulkStatement()
{
    if (StatementCache *cache = m_stmt ? StatementCache::of(m_db, m_cache) : nullptr)
        cache->dropLoose(m_stmt);
}

bool BulkStatement::live() const
{
    return m_stmt && StatementCache::of(m_db, m_cache);
}

void BulkStatement::bindNull(int i)
{
    if (live())
        sqlite3_bind_null(m_stmt, i + 1);
}

void BulkStatement::bindInteger(int i, qint64 value)
{
    if (live())
        sqlite3_bind_int64(m_stmt, i + 1, value);
}

void BulkStatement::bindFloat(int i, double value)
{
    if (live())
        sqlite3_bind_double(m_stmt, i + 1, value);
}

void BulkStatement::bindText(int i, QByteArrayView utf8)
{
    // A non-null pointer even for an empty text, which SQLite would take as NULL otherwise.
    if (live())
        sqlite3_bind_text(m_stmt, i + 1, utf8.isEmpty() ? "" : utf8.data(), int(utf8.size()),
                          SQLITE_TRANSIENT);
}

void BulkStatement::bindValue(int i, const QVariant &value)
{
    if (live() && !sqlite::bindValue(m_stmt, i + 1, value))
        failStep(m_db);
}

void BulkStatement::run()
{
    if (!live())
        throw DatabaseError(QStringLiteral("Fehler in der Datenbank „%1“ (Alias %2): Die "
                                           "Verbindung wurde während des Ladens geschlossen.")
                                .arg(m_db.displayName(), m_db.alias()));
    const int rc = sqlite3_step(m_stmt);
    const QString error =
        rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_handle));
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("Fehler in der Datenbank „%1“ (Alias %2): %3")
                                .arg(m_db.displayName(), m_db.alias(), error));
}

qint64 totalChanges(Database &db)
{
    sqlite3 *handle = handleOf(db);
    return handle ? qint64(sqlite3_total_changes64(handle)) : -1;
}

} // namespace platform::db::sqlite
