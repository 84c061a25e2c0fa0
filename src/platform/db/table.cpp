#include "platform/db/table.h"

#include "platform/db/catalog.h"
#include "platform/db/engine.h"
#include "platform/db/orderkeys.h"
#include "platform/db/postgres.h"
#include "platform/db/sortkey.h"
#include "platform/db/sortkeyupkeep.h"
#include "platform/db/sqlitenative.h"

#include <algorithm>
#include <charconv>
#include <sqlite3.h>
#include <utility>

namespace platform::db {

namespace {

// Counts the table's own key upkeep, whose rolled-back transaction changes no row.
struct OwnWork
{
    explicit OwnWork(int &depth) : m_depth(depth) { ++m_depth; }
    ~OwnWork() { --m_depth; }
    int &m_depth;
};

} // namespace

void Table::setKeyBlockSizeForTesting(int rows)
{
    OrderKeys::setBlockSize(size_t(qMax(2, rows)));
}

Table::Table(QObject *parent) : RecordSet(parent)
{
    m_cache.setMaxCost(1024);
    m_texts.setMaxCost(1024);
}

Table::Table(Database *db, const QString &tableName, QObject *parent) : Table(parent)
{
    setDatabase(db);
    m_tableName = tableName;
}

Table::~Table() = default;

void Table::setTableName(const QString &name)
{
    if (isOpen())
        throw DatabaseError(
            QStringLiteral("Die Tabelle einer geöffneten Datenmenge kann nicht geändert werden."));
    m_tableName = name;
}

TableCatalog Table::readColumns()
{
    TableCatalog catalog = readTableCatalog(*database(), m_tableName);
    m_columns = catalog.columns;
    m_keyColumn = catalog.keyColumn;
    m_keyField = catalog.keyField;
    QVector<FieldDef> defs;
    m_hasSortKey = QVector<bool>(m_columns.size(), false);
    for (int i = 0; i < m_columns.size(); ++i) {
        defs.append(m_columns[i].def);
        for (const QString &k : catalog.sortKeyColumns) {
            if (k.compare(sortKeyColumn(m_columns[i].name), Qt::CaseInsensitive) == 0)
                m_hasSortKey[i] = m_columns[i].def.isText();
        }
    }
    setStoredFields(defs);
    QStringList select{m_keyColumn};
    for (const CatalogColumn &c : m_columns)
        select.append(c.name);
    m_selectList = select.join(QStringLiteral(", "));
    return catalog;
}

void Table::doOpen()
{
    if (!isIdentifier(m_tableName))
        throw DatabaseError(
            QStringLiteral("„%1“ ist kein zulässiger Tabellenname.").arg(m_tableName));
    m_cache.clear();
    dropTexts();
    m_textFields.clear();
    m_textSlot.clear();
    m_textSql.clear();
    m_fetch = QSqlQuery();
    m_justStored = -1;
    m_readBack = {};
    m_insertSql.clear();
    m_fetchByIdSql.clear();
    m_keysStale = false;
    const TableCatalog catalog = readColumns();
    ensureSortKeyTriggers(catalog.triggers);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_hasSortKey[i])
            fillSortKeys(i);
    }
    m_indexFields = resolveIndex(m_indexFieldNames);
    {
        OwnWork own(m_ownTransactions);
        RowChanges::watch(*database(), m_tableName, m_keyColumn, catalog.triggers);
    }
    m_ownInserts.clear();
    m_keys = readKeys(m_indexFields, catalog.rowEstimate);
    m_rollbackConnection =
        connect(database(), &Database::rolledBack, this, &Table::databaseRolledBack);
}

void Table::doClose()
{
    disconnect(m_rollbackConnection);
    m_keys.reset();
    m_ownInserts.clear();
    m_readBack = {};
    m_cache.clear();
    dropTexts();
    m_fetch = QSqlQuery();
    m_columns.clear();
    m_indexFields.clear();
}

QVector<int> Table::resolveIndex(const QString &names)
{
    QVector<int> fields;
    for (const QString &part : names.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const int index = requireField(name);
        if (index >= storedFieldCount())
            throw DatabaseError(
                QStringLiteral("Nach dem Feld „%1“ kann nicht sortiert werden.").arg(name));
        fields.append(index);
    }
    for (int f : fields) {
        if (fieldDef(f).isText())
            ensureSortKeyColumn(f);
    }
    return fields;
}

SortKeyUpkeep Table::upkeep()
{
    return SortKeyUpkeep(*database(), m_tableName, m_keyColumn);
}

void Table::ensureSortKeyColumn(int field)
{
    if (m_hasSortKey[field])
        return;
    const QString name = m_columns[field].name;
    SortKeyUpkeep keys = upkeep();
    keys.addColumn(name);
    m_hasSortKey[field] = true;
    keys.watch(name);
    fillSortKeys(field);
    keys.addIndex(name);
}

void Table::ensureSortKeyTriggers(const QStringList &triggers)
{
    if (!m_hasSortKey.contains(true))
        return;
    SortKeyUpkeep keys = upkeep();
    const QStringList watched = keys.watchedFields(triggers);
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString name = m_columns[i].name;
        if (!m_hasSortKey[i] || watched.contains(name.toLower()))
            continue;
        // A table from before the trigger: its keys may be older than its texts.
        OwnWork own(m_ownTransactions);
        try {
            Transaction tx(*database());
            keys.watch(name);
            tx.commit();
        } catch (const DatabaseError &) {
            // A workstation without the right to change the table: its keys stay as they are,
            // and the first open by one with the right adds the trigger.
            continue;
        }
        keys.correct(name);
    }
}

void Table::fillSortKeys(int field)
{
    OwnWork own(m_ownTransactions);
    upkeep().fill(m_columns[field].name);
}

std::unique_ptr<OrderKeys> Table::readKeys(const QVector<int> &fields, qint64 rowEstimate)
{
    Database &db = *database();
    std::vector<KeyKind> kinds;
    std::vector<FieldType> types;
    QStringList order;
    QStringList select{m_keyColumn};
    for (int f : fields) {
        const FieldDef &def = fieldDef(f);
        kinds.push_back(keyKindOf(def.type));
        types.push_back(def.type);
        if (def.isText()) {
            const QString column = sortKeyColumn(m_columns[f].name);
            select.append(column);
            order.append(inByteOrder(db, column));
        } else {
            select.append(m_columns[f].name);
            order.append(m_columns[f].name);
        }
    }
    order.append(m_keyColumn);
    auto keys = std::make_unique<OrderKeys>(kinds);
    // Changes from here on are merged later; those the reading sees as well merge to nothing.
    const RowChanges::Mark mark = RowChanges::now(db, m_tableName);
    // Room for the sort keys of as many rows as were there before, or as the database guesses
    // (a guess only so far: a stale one must not take memory that is never used); beyond that
    // the buffers grow as they fill.
    if (m_keys)
        keys->reserve(size_t(m_keys->size()) + 16);
    else if (rowEstimate > 0)
        keys->reserve(size_t(qMin(rowEstimate, qint64(1) << 22)));
    {
        // On PostgreSQL the reading runs in a transaction of its own.
        OwnWork own(m_ownTransactions);
        readOrderKeys(db, KeySelect{select, m_tableName, order}, types, *keys);
    }
    if (!keys->isSorted())
        keys->sort();
    m_changes = mark;
    return keys;
}

int Table::storedCount() const
{
    return m_keys ? m_keys->size() : 0;
}

void Table::preparePageFetch()
{
    Database &db = *database();
    // Prepared when first needed: an open that shows one record never reads a page.
    if (m_fetchGeneration == db.generation() && db.isConnected() && !m_fetch.lastQuery().isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < PageSize; ++i)
        marks.append(QStringLiteral("?"));
    m_fetch = db.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
            .arg(m_selectList, m_tableName, m_keyColumn, marks.join(QStringLiteral(", "))));
    m_fetchGeneration = db.generation();
}

QVector<QVariant> Table::readRow(const QSqlQuery &query, int offset) const
{
    QVector<QVariant> row(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        row[i] = value::fromDb(m_columns[i].def.type, query.value(i + offset));
    return row;
}

void Table::fetchPage(int row)
{
    const int count = storedCount();
    // The page runs down from the asked row, as a grid draws its screen from the top.
    const int start = row;
    QVector<qint64> wanted;
    for (int r = start; r < count && r < start + PageSize; ++r) {
        if (!m_cache.contains(m_keys->id(r)))
            wanted.append(m_keys->id(r));
    }
    if (!m_cache.contains(m_keys->id(row)) && !wanted.contains(m_keys->id(row)))
        wanted.prepend(m_keys->id(row));
    while (wanted.size() > PageSize)
        wanted.removeLast();
    preparePageFetch();
    for (int i = 0; i < PageSize; ++i)
        m_fetch.bindValue(i, i < wanted.size() ? QVariant(qlonglong(wanted[i]))
                                               : QVariant(QMetaType::fromType<qlonglong>()));
    database()->exec(m_fetch);
    while (m_fetch.next()) {
        const qint64 id = m_fetch.value(0).toLongLong();
        m_cache.insert(id, new QVector<QVariant>(readRow(m_fetch, 1)));
        dropText(id);
    }
    m_fetch.finish();
}

bool Table::storedText(int row, int field, QString *text)
{
    if (!m_keys || row < 0 || row >= storedCount() || field < 0 || field >= m_columns.size())
        return false;
    if (m_textSlot.size() != m_columns.size())
        m_textSlot = QVector<int>(m_columns.size(), -1);
    if (m_textSlot.at(field) < 0) {
        // A new column of the grid: the texts read so far lack it.
        m_textFields.append(field);
        std::sort(m_textFields.begin(), m_textFields.end());
        for (int i = 0; i < m_textFields.size(); ++i)
            m_textSlot[m_textFields[i]] = i;
        dropTexts();
        m_textSql.clear();
    }
    const qint64 id = m_keys->id(row);
    // A grid asks for the cells of a row one after another.
    const int slot = m_textSlot.at(field);
    if (m_lastTexts && id == m_lastTextId) {
        *text = m_lastTexts->at(slot);
        return true;
    }
    if (const QVector<QString> *texts = m_texts.object(id)) {
        m_lastTextId = id;
        m_lastTexts = texts;
        *text = texts->at(slot);
        return true;
    }
    if (const QVector<QVariant> *cached = m_cache.object(id)) {
        *text = heldText(field, cached->value(field));
        return true;
    }
    fetchTexts(row);
    const QVector<QString> *texts = m_texts.object(id);
    if (texts) {
        m_lastTextId = id;
        m_lastTexts = texts;
    }
    // Deleted by another workstation since the keys were read: an empty record until refresh.
    *text = texts ? texts->at(slot) : heldText(field, QVariant());
    return true;
}

void Table::fetchTexts(int row)
{
    Database &db = *database();
    const int count = storedCount();
    QVector<qint64> wanted;
    wanted.reserve(PageSize);
    for (int r = row; r < count && r < row + PageSize; ++r) {
        const qint64 id = m_keys->id(r);
        if (!m_texts.contains(id) && !m_cache.contains(id))
            wanted.append(id);
    }
    const bool postgres = db.backend() == Backend::Postgres;
    if (m_textSql.isEmpty()) {
        QStringList select{m_keyColumn};
        for (int f : std::as_const(m_textFields))
            select.append(m_columns[f].name);
        QStringList marks;
        for (int i = 0; i < PageSize; ++i)
            marks.append(postgres ? u'$' + QString::number(i + 1) : QStringLiteral("?"));
        // One text per set of columns, prepared once per connection; the ids of a short page
        // are filled up with nulls.
        m_textSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                        .arg(select.join(QStringLiteral(", ")), m_tableName, m_keyColumn,
                             marks.join(QStringLiteral(", ")))
                        .toUtf8();
    }
    const QByteArray &sql = m_textSql;
    const int fields = int(m_textFields.size());
    // Texts and whole numbers as the engine hands them over are their own texts; the rest goes
    // the way of every value (dates, amounts, numbers stored as text).
    const auto isText = [this](int f) {
        const FieldType t = m_columns.at(f).def.type;
        return t == FieldType::String || t == FieldType::Memo || t == FieldType::Lookup;
    };
    const auto isWhole = [this](int f) {
        const FieldType t = m_columns.at(f).def.type;
        return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt ||
               t == FieldType::AutoInc;
    };
    if (postgres) {
        // The ids as the texts the server reads, written in place.
        char digits[PageSize][24];
        const char *params[PageSize];
        for (int i = 0; i < PageSize; ++i) {
            params[i] = nullptr;
            if (i < wanted.size()) {
                const auto [end, error] = std::to_chars(digits[i], digits[i] + 23, wanted[i]);
                Q_UNUSED(error); // 23 places hold every qint64
                *end = '\0';
                params[i] = digits[i];
            }
        }
        // A whole number in the server's text form; false for anything else.
        const auto wholeOf = [](const char *text, int size, qint64 *number) {
            const auto [end, error] = std::from_chars(text, text + size, *number);
            return error == std::errc() && end == text + size;
        };
        db.connection(); // a result still being read ends first, as before any statement
        const pg::Result result = pg::execPrepared(db, sql, PageSize, params);
        const PGresult *r = result.get();
        for (int n = 0; n < PQntuples(r); ++n) {
            qint64 id = 0;
            if (!wholeOf(PQgetvalue(r, n, 0), PQgetlength(r, n, 0), &id))
                continue;
            auto *texts = new QVector<QString>(fields);
            QString *out = texts->data();
            for (int i = 0; i < fields; ++i) {
                const int f = m_textFields.at(i);
                qint64 number = 0;
                const char *text = PQgetvalue(r, n, i + 1);
                const int size = PQgetlength(r, n, i + 1);
                if (PQgetisnull(r, n, i + 1))
                    out[i] = heldText(f, QVariant());
                else if (isText(f))
                    out[i] = QString::fromUtf8(text, size);
                else if (isWhole(f) && wholeOf(text, size, &number))
                    out[i] = value::wholeText(number);
                else
                    out[i] = heldText(f, pg::heldValue(r, n, i + 1, m_columns.at(f).def.type));
            }
            m_lastTexts = nullptr;
            m_texts.insert(id, texts);
        }
        return;
    }
    sqlite::Statement statement = sqlite::statement(db, sql);
    sqlite3_stmt *stmt = statement.get();
    for (int i = 0; i < PageSize; ++i) {
        const bool bound = i < wanted.size()
                               ? sqlite3_bind_int64(stmt, i + 1, wanted[i]) == SQLITE_OK
                               : sqlite3_bind_null(stmt, i + 1) == SQLITE_OK;
        if (!bound)
            sqlite::failStep(db);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto *texts = new QVector<QString>(fields);
        QString *out = texts->data();
        for (int i = 0; i < fields; ++i) {
            const int f = m_textFields.at(i);
            const int kind = sqlite3_column_type(stmt, i + 1);
            if (kind == SQLITE_TEXT && isText(f))
                out[i] = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, i + 1)),
                    sqlite3_column_bytes(stmt, i + 1));
            else if (kind == SQLITE_INTEGER && isWhole(f))
                out[i] = value::wholeText(sqlite3_column_int64(stmt, i + 1));
            else
                out[i] = heldText(
                    f, value::fromDb(m_columns.at(f).def.type, sqlite::columnValue(stmt, i + 1)));
        }
        m_lastTexts = nullptr;
        m_texts.insert(sqlite3_column_int64(stmt, 0), texts);
    }
    if (rc != SQLITE_DONE) {
        try {
            sqlite::failStep(db);
        } catch (...) {
            statement.discard();
            throw;
        }
    }
}

QVector<QVariant> Table::storedRow(int row)
{
    if (!m_keys || row < 0 || row >= storedCount())
        return QVector<QVariant>(m_columns.size());
    const qint64 id = m_keys->id(row);
    if (const QVector<QVariant> *cached = m_cache.object(id))
        return *cached;
    fetchPage(row);
    if (const QVector<QVariant> *cached = m_cache.object(id))
        return *cached;
    // Deleted by another workstation since the keys were read: an empty record until refresh.
    return QVector<QVariant>(m_columns.size());
}

QVector<QVariant> Table::fetchById(qint64 id)
{
    Database &db = *database();
    const bool postgres = db.backend() == Backend::Postgres;
    // The statement's text, made once per open.
    if (m_fetchByIdSql.isEmpty())
        m_fetchByIdSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                             .arg(m_selectList, m_tableName, m_keyColumn,
                                  postgres ? QStringLiteral("$1") : QStringLiteral("?"))
                             .toUtf8();
    const QByteArray &sql = m_fetchByIdSql;
    if (postgres) {
        // Read at every record change: through libpq, prepared once per connection, the
        // values taken from the result's texts without a QVariant per column on the way.
        // A result of a query still being read ends first, as before any statement.
        db.connection();
        const pg::Result result = pg::execPrepared(db, sql, {qlonglong(id)});
        const PGresult *r = result.get();
        QVector<QVariant> row;
        if (PQntuples(r) > 0) {
            row.resize(m_columns.size());
            for (int i = 0; i < m_columns.size(); ++i)
                row[i] = pg::heldValue(r, 0, i + 1, m_columns[i].def.type);
            m_cache.insert(id, new QVector<QVariant>(row));
            dropText(id);
        }
        return row;
    }
    // On SQLite through its own interface, from the connection's cache of statements: each
    // value as the engine holds it, without the driver's record of the row on the way.
    sqlite::Statement statement = sqlite::statement(db, sql);
    sqlite3_stmt *stmt = statement.get();
    if (sqlite3_bind_int64(stmt, 1, id) != SQLITE_OK)
        sqlite::failStep(db);
    QVector<QVariant> row;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        row.resize(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            row[i] = value::fromDb(m_columns.at(i).def.type, sqlite::columnValue(stmt, i + 1));
        m_cache.insert(id, new QVector<QVariant>(row));
        dropText(id);
    } else if (rc != SQLITE_DONE) {
        try {
            sqlite::failStep(db);
        } catch (...) {
            statement.discard();
            throw;
        }
    }
    return row;
}

QVector<QVariant> Table::currentRow(int *row)
{
    const qint64 justStored = std::exchange(m_justStored, -1);
    // The current record shows what is stored now, not what a page read some time ago; one
    // record by its key, not a page around it.
    while (m_keys && *row >= 0 && *row < storedCount()) {
        const qint64 id = m_keys->id(*row);
        if (id == justStored) {
            if (const QVector<QVariant> *cached = m_cache.object(id))
                return *cached;
        }
        QVector<QVariant> values = fetchById(id);
        if (!values.isEmpty())
            return values;
        // Deleted by another workstation: it leaves the order, and the next record is current.
        m_cache.remove(id);
        dropText(id);
        m_keys->eraseAt(*row);
        noteRowsChanged();
        if (*row >= storedCount())
            *row = storedCount() - 1;
    }
    return QVector<QVariant>(m_columns.size());
}

void Table::databaseRolledBack()
{
    if (!isOpen() || m_ownTransactions > 0)
        return;
    m_cache.clear();
    dropTexts();
    m_keysStale = true;
    forgetCatchUp();
    // After a lost connection the keys are read with the next use, not from inside its failure.
    if (!database() || !database()->isConnected())
        return;
    try {
        catchUp();
    } catch (const DatabaseError &) {
        // Still stale: the next operation reads the keys again and reports the failure.
    }
}

void Table::catchUp()
{
    if (!m_keys)
        return;
    if (!m_keysStale) {
        QVector<qint64> ids;
        if (RowChanges::since(*database(), m_tableName, &m_changes, &ids)) {
            if (ids.isEmpty())
                return;
            // A few rows are merged one by one; many read all keys again sooner.
            if (ids.size() <= 500) {
                mergeChanges(ids);
                return;
            }
        }
    }
    rereadKeys();
}

void Table::rereadKeys()
{
    const int current = recNo();
    const qint64 id = state() != State::Insert && current >= 0 && current < storedCount()
                          ? m_keys->id(current)
                          : -1;
    m_cache.clear();
    dropTexts();
    m_ownInserts.clear();
    m_keys = readKeys(m_indexFields);
    m_keysStale = false;
    int pos = current;
    bool stored = false;
    if (id >= 0) {
        const QVector<QVariant> row = fetchById(id);
        const int found = row.isEmpty() ? -1 : positionOf(keyOf(row), id);
        if (found >= 0) {
            pos = found;
            stored = true;
        }
    }
    reseat(pos, stored);
}

bool Table::mergeChanges(const QVector<qint64> &ids)
{
    const int current = recNo();
    const qint64 currentId = state() != State::Insert && current >= 0 && current < storedCount()
                                 ? m_keys->id(current)
                                 : -1;
    // Each row once, however often it came and went; how often tells whether anything but this
    // table's own insert happened to it.
    QHash<qint64, int> times;
    QVector<qint64> rows;
    for (qint64 id : ids) {
        if (times[id]++ == 0)
            rows.append(id);
    }
    bool changed = false;
    for (qint64 id : std::as_const(rows)) {
        // This table's own insert, read back as it was stored, and nothing else about the row
        // in the log: it is held already. A row that another workstation deleted since shows
        // twice and is read.
        if (m_ownInserts.remove(id) && times.value(id) == 1 && m_cache.contains(id))
            continue;
        m_cache.remove(id);
        dropText(id);
        const QVector<QVariant> row = fetchById(id);
        if (row.isEmpty()) {
            // Deleted: a record in edit keeps its place until its post is refused.
            if (id == currentId && state() == State::Edit)
                continue;
            const int at = m_keys->findId(id);
            if (at >= 0) {
                m_keys->eraseAt(at);
                changed = true;
            }
            continue;
        }
        const std::vector<KeyPart> key = keyOf(row);
        int pos = m_keys->lowerBoundWithId(key, id);
        if (pos < m_keys->size() && m_keys->id(pos) == id)
            continue; // held already (this table's own insert, or read with the keys)
        const int at = m_keys->findId(id);
        if (at >= 0)
            m_keys->eraseAt(at);
        pos = m_keys->lowerBoundWithId(key, id);
        m_keys->insertAt(pos, id, key);
        changed = true;
    }
    if (!changed)
        return false;
    int pos = current;
    bool stored = currentId < 0;
    if (currentId >= 0) {
        const QVector<QVariant> *row = m_cache.object(currentId);
        const int found = row ? positionOf(keyOf(*row), currentId) : m_keys->findId(currentId);
        if (found >= 0) {
            pos = found;
            stored = true;
        }
    }
    reseat(pos, stored);
    return true;
}

bool Table::readBackStands(qint64 id) const
{
    const Database *db = database();
    return id >= 0 && id == m_readBack.id && db && db->isConnected() && db->inTransaction() &&
           db->generation() == m_readBack.generation &&
           db->statementsSent() == m_readBack.statements &&
           sqlite::totalChanges(*database()) == m_readBack.changes;
}

QVector<QVariant> Table::freshRow(int row)
{
    if (!m_keys || row < 0 || row >= storedCount())
        return QVector<QVariant>(m_columns.size());
    const qint64 id = m_keys->id(row);
    // Read back by this table's insert in the transaction that is still open, and nothing sent
    // or written on the connection since: what is stored now is what the insert returned.
    if (readBackStands(id)) {
        if (const QVector<QVariant> *held = m_cache.object(id))
            return *held;
    }
    m_cache.remove(id);
    dropText(id);
    QVector<QVariant> values = fetchById(id);
    if (values.isEmpty())
        throw DatabaseError(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen "
                                           "Arbeitsplatz gelöscht."));
    return values;
}

std::vector<KeyPart> Table::keyOf(const QVector<QVariant> &row) const
{
    std::vector<KeyPart> key;
    key.reserve(size_t(m_indexFields.size()));
    for (int f : m_indexFields)
        key.push_back(keyPartOfHeld(fieldDef(f).type, row.value(f)));
    return key;
}

int Table::positionOf(const std::vector<KeyPart> &key, qint64 id) const
{
    if (!m_keys)
        return -1;
    const int pos = m_keys->lowerBoundWithId(key, id);
    if (pos < m_keys->size() && m_keys->id(pos) == id)
        return pos;
    // The key in memory is older than the row (changed elsewhere): find the id itself.
    return m_keys->findId(id);
}

int Table::doInsert(const QVector<QVariant> &values)
{
    Database &db = *database();
    const bool postgres = db.backend() == Backend::Postgres;
    QVariantList binds;
    binds.reserve(m_columns.size() * 2);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].def.type == FieldType::AutoInc)
            continue;
        binds.append(value::toDb(m_columns[i].def.type, values[i], db.backend()));
        if (m_hasSortKey[i])
            binds.append(germanSortKey(values[i].toString()));
    }
    // The row comes back as stored (defaults, what triggers before the insert set), read in the
    // same round trip; the text is the same for every insert into the table while its sort keys
    // stay, made once and prepared once per connection.
    if (m_insertSql.isEmpty() || m_insertSqlKeys != m_hasSortKey) {
        QStringList columns, marks;
        const auto mark = [&] {
            marks.append(postgres ? u'$' + QString::number(marks.size() + 1) : QStringLiteral("?"));
        };
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].def.type == FieldType::AutoInc)
                continue;
            columns.append(m_columns[i].name);
            mark();
            if (m_hasSortKey[i]) {
                columns.append(sortKeyColumn(m_columns[i].name));
                mark();
            }
        }
        m_insertSql =
            (columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                                     .arg(m_tableName, m_selectList)
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                     .arg(m_tableName, columns.join(QStringLiteral(", ")),
                                          marks.join(QStringLiteral(", ")), m_selectList))
                .toUtf8();
        m_insertSqlKeys = m_hasSortKey;
    }
    const QByteArray &sql = m_insertSql;
    const QString noNumber =
        QStringLiteral("Der neue Datensatz der Tabelle „%1“ hat keine Nummer erhalten.")
            .arg(m_tableName);
    qint64 id = 0;
    QVector<QVariant> row(m_columns.size());
    if (postgres) {
        db.connection(); // a result still being read ends first, as before any statement
        const pg::Result result = pg::execPrepared(db, sql, binds);
        const PGresult *r = result.get();
        if (PQntuples(r) < 1)
            throw DatabaseError(noNumber);
        id = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        for (int i = 0; i < m_columns.size(); ++i)
            row[i] = pg::heldValue(r, 0, i + 1, m_columns[i].def.type);
    } else {
        sqlite::Statement statement = sqlite::statement(db, sql);
        sqlite3_stmt *stmt = statement.get();
        for (int i = 0; i < binds.size(); ++i) {
            if (!sqlite::bindValue(stmt, i + 1, binds[i]))
                sqlite::failStep(db);
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            try {
                sqlite::failStep(db);
            } catch (...) {
                statement.discard();
                throw;
            }
        }
        if (rc != SQLITE_ROW)
            throw DatabaseError(noNumber);
        id = sqlite3_column_int64(stmt, 0);
        for (int i = 0; i < m_columns.size(); ++i)
            row[i] = value::fromDb(m_columns[i].def.type, sqlite::columnValue(stmt, i + 1));
        // RETURNING hands its rows over as the statement runs: the step to its end finishes the
        // insert, and may still fail there (a constraint checked at the end, a busy file).
        int end;
        while ((end = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (end != SQLITE_DONE) {
            try {
                sqlite::failStep(db);
            } catch (...) {
                statement.discard();
                throw;
            }
        }
    }
    m_cache.insert(id, new QVector<QVariant>(row));
    dropText(id);
    m_readBack = {};
    if (db.inTransaction())
        m_readBack = {id, db.generation(), db.statementsSent(), sqlite::totalChanges(db)};
    const std::vector<KeyPart> key = keyOf(row);
    const int pos = m_keys->lowerBoundWithId(key, id);
    m_keys->insertAt(pos, id, key);
    m_justStored = id;
    // Kept until the log reports them; where no log comes, a bound keeps the set small (an id
    // dropped from it is merely read once more).
    if (m_ownInserts.size() >= 1000)
        m_ownInserts.clear();
    m_ownInserts.insert(id);
    return pos;
}

namespace {

bool sameValue(FieldType type, const QVariant &a, const QVariant &b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || value::compare(type, a, b) == 0);
}

} // namespace

bool Table::lockRow(qint64 id)
{
    Database &db = *database();
    return db::lockRow(db, m_tableName, m_keyColumn, id);
}

int Table::doUpdate(int row, const QVector<QVariant> &values, const QVector<QVariant> &original,
                    const QVector<bool> &modified)
{
    Database &db = *database();
    const qint64 id = m_keys->id(row);
    const QString deletedText = QStringLiteral("Der Datensatz wurde inzwischen von einem anderen "
                                               "Arbeitsplatz gelöscht.");
    bool any = false;
    for (int i = 0; i < m_columns.size(); ++i)
        any = any || (modified[i] && m_columns[i].def.type != FieldType::AutoInc);
    if (!any)
        return row;
    {
        // A refused post changes nothing: the keys in memory stay as they are.
        OwnWork own(m_ownTransactions);
        Transaction tx(db);
        if (!lockRow(id))
            throw DatabaseError(deletedText);
        m_cache.remove(id);
        dropText(id);
        const QVector<QVariant> now = fetchById(id);
        if (now.isEmpty())
            throw DatabaseError(deletedText);
        QStringList sets, sameKeys;
        QVariantList binds, sameKeyBinds;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (!modified[i] || m_columns[i].def.type == FieldType::AutoInc)
                continue;
            const FieldType type = m_columns[i].def.type;
            // Written elsewhere since this edit read it, and not to the same value: the later
            // post would undo that change unseen.
            if (!sameValue(type, now[i], original.value(i)) && !sameValue(type, now[i], values[i]))
                throw DatabaseError(QStringLiteral("Der Datensatz wurde inzwischen von einem "
                                                   "anderen Arbeitsplatz geändert."));
            sets.append(m_columns[i].name + QStringLiteral(" = ?"));
            binds.append(value::toDb(type, values[i], db.backend()));
            if (m_hasSortKey[i]) {
                const QString key = germanSortKey(values[i].toString());
                sets.append(sortKeyColumn(m_columns[i].name) + QStringLiteral(" = ?"));
                binds.append(key);
                // A new text with the old key ("Müller" to "MÜLLER") looks to the trigger like a
                // change made without the key, which it empties: written again below.
                if (germanSortKey(now[i].toString()) == key) {
                    sameKeys.append(sortKeyColumn(m_columns[i].name) + QStringLiteral(" = ?"));
                    sameKeyBinds.append(key);
                }
            }
        }
        binds.append(qlonglong(id));
        QSqlQuery q = db.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                 .arg(m_tableName, sets.join(QStringLiteral(", ")), m_keyColumn),
                             binds);
        if (q.numRowsAffected() == 0)
            throw DatabaseError(deletedText);
        q = QSqlQuery();
        if (!sameKeys.isEmpty()) {
            sameKeyBinds.append(qlonglong(id));
            db.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                       .arg(m_tableName, sameKeys.join(QStringLiteral(", ")), m_keyColumn),
                   sameKeyBinds);
        }
        tx.commit();
    }
    m_cache.remove(id);
    dropText(id);
    const QVector<QVariant> stored = fetchById(id);
    const std::vector<KeyPart> key = keyOf(stored.isEmpty() ? values : stored);
    m_keys->eraseAt(row);
    const int pos = m_keys->lowerBoundWithId(key, id);
    m_keys->insertAt(pos, id, key);
    if (!stored.isEmpty())
        m_justStored = id;
    return pos;
}

void Table::doDelete(int row)
{
    const qint64 id = m_keys->id(row);
    database()->run(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_tableName, m_keyColumn),
                    {qlonglong(id)});
    m_cache.remove(id);
    dropText(id);
    m_keys->eraseAt(row);
}

int Table::doRefresh(int currentRow)
{
    const qint64 id = currentRow >= 0 && currentRow < storedCount() ? m_keys->id(currentRow) : -1;
    m_cache.clear();
    dropTexts();
    // Rows that other programs wrote since opening have no sort key yet.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_hasSortKey[i])
            fillSortKeys(i);
    }
    m_ownInserts.clear();
    m_keys = readKeys(m_indexFields);
    m_keysStale = false;
    if (id < 0)
        return 0;
    const QVector<QVariant> row = fetchById(id);
    if (row.isEmpty())
        return currentRow;
    const int pos = positionOf(keyOf(row), id);
    return pos < 0 ? currentRow : pos;
}

int Table::doRefreshValues(int currentRow, const QStringList &changedFields)
{
    for (int f : std::as_const(m_indexFields)) {
        if (changedFields.contains(fieldDef(f).name, Qt::CaseInsensitive))
            return doRefresh(currentRow);
    }
    // The keys stand as they are; the rows are read again as they are asked for, the current
    // one at once.
    m_cache.clear();
    dropTexts();
    return currentRow;
}

void Table::setIndexFieldNames(const QString &names)
{
    if (!isOpen()) {
        m_indexFieldNames = names;
        return;
    }
    requireOpen();
    checkBrowseMode();
    const int current = recNo();
    qint64 id = -1;
    QVector<QVariant> row;
    if (current >= 0 && current < storedCount()) {
        id = m_keys->id(current);
        row = storedRow(current);
    }
    // Fields, names and keys change together once the new keys are read, or not at all.
    const QVector<int> fields = resolveIndex(names);
    std::unique_ptr<OrderKeys> keys = readKeys(fields);
    m_indexFields = fields;
    m_indexFieldNames = names;
    m_keys = std::move(keys);
    int pos = storedCount() > 0 ? 0 : -1;
    if (id >= 0) {
        const int found = positionOf(keyOf(row), id);
        if (found >= 0)
            pos = found;
    }
    resetTo(pos);
}

std::vector<KeyPart> Table::keyFromValues(const QVariantList &values, int *parts) const
{
    if (values.size() > qMax(1, int(m_indexFields.size())))
        throw DatabaseError(QStringLiteral("Es sind mehr Suchwerte als Indexfelder angegeben."));
    std::vector<KeyPart> key;
    if (m_indexFields.isEmpty()) {
        // Primary-key order: the value is an id.
        FieldDef def;
        def.type = FieldType::LargeInt;
        const QVariant id = values.isEmpty() ? QVariant() : value::fromAny(def, values.first());
        KeyPart part;
        if (id.isValid())
            part.i = id.toLongLong();
        key.push_back(part);
        *parts = 1;
        return key;
    }
    for (int i = 0; i < values.size(); ++i) {
        const FieldDef &def = fieldDef(m_indexFields[i]);
        if (def.isText()) {
            KeyPart part;
            part.t = germanSortKeyUtf8(values[i].toString());
            key.push_back(part);
        } else {
            key.push_back(keyPartOfHeld(def.type, value::fromAny(def, values[i])));
        }
    }
    *parts = int(values.size());
    return key;
}

int Table::seekKey(const QVariantList &values, std::vector<KeyPart> *key, int *parts)
{
    requireOpen();
    *key = keyFromValues(values, parts);
    checkBrowseMode();
    if (storedCount() == 0)
        return -1;
    if (m_indexFields.isEmpty())
        return m_keys->lowerBoundWithId({}, key->front().i);
    return m_keys->lowerBound(*key, *parts);
}

void Table::findNearest(const QVariantList &values)
{
    std::vector<KeyPart> key;
    int parts = 0;
    const int pos = seekKey(values, &key, &parts);
    if (pos < 0)
        return;
    const int count = storedCount();
    moveTo(pos >= count ? count - 1 : pos);
}

bool Table::findKey(const QVariantList &values)
{
    std::vector<KeyPart> key;
    int parts = 0;
    const int pos = seekKey(values, &key, &parts);
    if (pos < 0 || pos >= storedCount())
        return false;
    const bool found = m_indexFields.isEmpty() ? m_keys->id(pos) == key.front().i
                                               : m_keys->compare(pos, key, parts) == 0;
    if (!found)
        return false;
    moveTo(pos);
    return true;
}

QString Table::whereClause(const Filter &filter, QVariantList *binds) const
{
    const Backend be = database()->backend();
    QStringList parts;
    for (const Condition &c : filter) {
        const int index = requireField(c.field);
        if (index >= storedFieldCount())
            throw DatabaseError(
                QStringLiteral("Nach dem Feld „%1“ kann nicht gesucht werden.").arg(c.field));
        const FieldDef &def = fieldDef(index);
        const QString column = m_columns[index].name;
        const QVariant v = searchValue(def, c);
        switch (c.op) {
        case Condition::IsNull:
            parts.append(column + QStringLiteral(" IS NULL"));
            continue;
        case Condition::NotNull:
            parts.append(column + QStringLiteral(" IS NOT NULL"));
            continue;
        case Condition::Equal:
            if (!v.isValid()) {
                parts.append(column + QStringLiteral(" IS NULL"));
            } else {
                parts.append(column + QStringLiteral(" = ?"));
                binds->append(value::toDb(def.type, v, be));
            }
            continue;
        case Condition::NotEqual:
            if (!v.isValid()) {
                parts.append(column + QStringLiteral(" IS NOT NULL"));
            } else {
                parts.append(QStringLiteral("(%1 IS NULL OR %1 <> ?)").arg(column));
                binds->append(value::toDb(def.type, v, be));
            }
            continue;
        default:
            break;
        }
        static const char *const ops[] = {"", "", "<", "<=", ">", ">="};
        const QString op = QLatin1String(ops[c.op]);
        if (!v.isValid()) {
            parts.append(QStringLiteral("1 = 0"));
            continue;
        }
        if (def.isText()) {
            // Texts compare in name order, the same on every database.
            if (!m_hasSortKey[index])
                throw DatabaseError(
                    QStringLiteral("Das Feld „%1“ kann nur auf Gleichheit verglichen werden.")
                        .arg(def.name));
            const QString keyColumn = inByteOrder(*database(), sortKeyColumn(column));
            parts.append(QStringLiteral("(%1 IS NOT NULL AND %2 %3 ?)").arg(column, keyColumn, op));
            binds->append(germanSortKey(v.toString()));
        } else {
            parts.append(QStringLiteral("%1 %2 ?").arg(column, op));
            binds->append(value::toDb(def.type, v, be));
        }
    }
    return parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
}

int Table::findMatch(const Filter &filter, int from, bool forward)
{
    QVariantList binds;
    const QString where = whereClause(filter, &binds);
    QStringList select{m_keyColumn};
    for (int f : m_indexFields)
        select.append(m_columns[f].name);
    QSqlQuery q = database()->run(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                      .arg(select.join(QStringLiteral(", ")), m_tableName, where),
                                  binds);
    int best = -1;
    QVector<QVariant> row(m_columns.size());
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        for (int i = 0; i < m_indexFields.size(); ++i)
            row[m_indexFields[i]] = value::fromDb(fieldDef(m_indexFields[i]).type, q.value(i + 1));
        const int pos = positionOf(keyOf(row), id);
        if (pos < 0)
            continue;
        if (forward && pos > from && (best < 0 || pos < best))
            best = pos;
        if (!forward && pos < from && pos > best)
            best = pos;
    }
    return best;
}

QVariant Table::lookup(const QString &keyField, const QVariant &key, const QString &resultField)
{
    if (!isOpen())
        return {};
    const int k = requireField(keyField);
    const int r = requireField(resultField);
    if (k >= storedFieldCount() || r >= storedFieldCount())
        return {};
    const QVariant wanted = value::fromAny(fieldDef(k), key);
    if (!wanted.isValid())
        return {};
    QSqlQuery q =
        database()->run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4 LIMIT 1")
                            .arg(m_columns[r].name, m_tableName, m_columns[k].name, m_keyColumn),
                        {value::toDb(fieldDef(k).type, wanted, database()->backend())});
    if (!q.next())
        return {};
    return value::toPublic(fieldDef(r).type, value::fromDb(fieldDef(r).type, q.value(0)));
}

} // namespace platform::db
