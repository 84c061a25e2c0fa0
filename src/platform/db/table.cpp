#include "platform/db/table.h"

#include "platform/db/schema.h"
#include "platform/db/sortkey.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#ifdef ZZ_DB_SQLITE3
#include <sqlite3.h>
#endif

namespace platform::db {

enum class KeyKind
{
    Int,
    Real,
    Text
};

struct KeyPart
{
    qint64 i = std::numeric_limits<qint64>::min();
    double d = -std::numeric_limits<double>::infinity();
    QByteArray t;
};

// The ids and sort keys of the current order, in that order; nothing else of the rows. Texts are
// kept as UTF-8 bytes in one buffer per key field, so a million names take some ten megabytes.
// Rows sit in blocks of a few thousand, so that an insert or delete moves one block, not all.
class OrderKeys
{
public:
    explicit OrderKeys(std::vector<KeyKind> kinds) : m_kinds(std::move(kinds))
    {
        m_blobs.resize(m_kinds.size());
    }

    int size() const { return m_size; }
    KeyKind kind(int col) const { return m_kinds[size_t(col)]; }
    int parts() const { return int(m_kinds.size()); }

    qint64 id(int pos) const
    {
        const Loc l = locate(pos);
        return m_blocks[l.b].ids[l.i];
    }

    void reserve(size_t n)
    {
        for (std::string &blob : m_blobs)
            blob.reserve(n * 10);
    }

    // Loading appends rows in order: the id first, then each key part.
    void pushId(qint64 id)
    {
        if (m_blocks.empty() || m_blocks.back().ids.size() >= kBlock) {
            m_starts.push_back(m_size);
            m_blocks.emplace_back();
            m_blocks.back().cols.resize(m_kinds.size());
            m_blocks.back().ids.reserve(kBlock);
        }
        m_blocks.back().ids.push_back(id);
        ++m_size;
    }
    void pushInt(int col, qint64 v) { m_blocks.back().cols[size_t(col)].ints.push_back(v); }
    void pushReal(int col, double v) { m_blocks.back().cols[size_t(col)].reals.push_back(v); }
    void pushText(int col, const char *data, size_t len)
    {
        std::string &blob = m_blobs[size_t(col)];
        m_blocks.back().cols[size_t(col)].spans.push_back({quint32(blob.size()), quint32(len)});
        blob.append(data, len);
    }

    int compare(int pos, const std::vector<KeyPart> &key, int parts) const
    {
        const Loc l = locate(pos);
        for (int col = 0; col < parts; ++col) {
            if (const int r = comparePart(l, col, key[size_t(col)]))
                return r;
        }
        return 0;
    }

    // First position whose key (first `parts` parts) is not less than key.
    int lowerBound(const std::vector<KeyPart> &key, int parts) const
    {
        int lo = 0, hi = size();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (compare(mid, key, parts) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // First position not less than (key, id): where that row stands or would stand.
    int lowerBoundWithId(const std::vector<KeyPart> &key, qint64 id) const
    {
        int lo = 0, hi = size();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            int r = compare(mid, key, parts());
            if (r == 0) {
                const qint64 other = this->id(mid);
                r = other < id ? -1 : (other > id ? 1 : 0);
            }
            if (r < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    int findId(qint64 id) const
    {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const auto &ids = m_blocks[b].ids;
            const auto it = std::find(ids.begin(), ids.end(), id);
            if (it != ids.end())
                return m_starts[b] + int(it - ids.begin());
        }
        return -1;
    }

    void insertAt(int pos, qint64 id, const std::vector<KeyPart> &key)
    {
        if (m_blocks.empty() || pos >= m_size) {
            if (m_blocks.empty() || m_blocks.back().ids.size() >= 2 * kBlock)
                pushId(id);
            else {
                m_blocks.back().ids.push_back(id);
                ++m_size;
            }
            Block &block = m_blocks.back();
            for (size_t col = 0; col < m_kinds.size(); ++col)
                insertPart(block, col, block.ids.size() - 1, key[col]);
            return;
        }
        const Loc l = locate(pos);
        Block &block = m_blocks[l.b];
        block.ids.insert(block.ids.begin() + long(l.i), id);
        for (size_t col = 0; col < m_kinds.size(); ++col)
            insertPart(block, col, l.i, key[col]);
        ++m_size;
        if (block.ids.size() > 2 * kBlock)
            split(l.b);
        renumber(l.b);
    }

    void eraseAt(int pos)
    {
        const Loc l = locate(pos);
        Block &block = m_blocks[l.b];
        block.ids.erase(block.ids.begin() + long(l.i));
        for (size_t col = 0; col < m_kinds.size(); ++col) {
            Column &c = block.cols[col];
            switch (m_kinds[col]) {
            case KeyKind::Int:
                c.ints.erase(c.ints.begin() + long(l.i));
                break;
            case KeyKind::Real:
                c.reals.erase(c.reals.begin() + long(l.i));
                break;
            case KeyKind::Text:
                c.spans.erase(c.spans.begin() + long(l.i));
                break;
            }
        }
        --m_size;
        if (block.ids.empty()) {
            m_blocks.erase(m_blocks.begin() + long(l.b));
            m_starts.erase(m_starts.begin() + long(l.b));
        }
        renumber(l.b);
    }

    bool isSorted() const
    {
        bool havePrev = false;
        Loc prev{0, 0};
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            for (size_t i = 0; i < m_blocks[b].ids.size(); ++i) {
                const Loc here{b, i};
                if (havePrev && compareRows(prev, here) > 0)
                    return false;
                prev = here;
                havePrev = true;
            }
        }
        return true;
    }

    // Puts the rows into (key, id) order; needed only when a database returned another order
    // (PostgreSQL places nulls last, SQLite first).
    void sort()
    {
        std::vector<Loc> locs;
        locs.reserve(size_t(m_size));
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            for (size_t i = 0; i < m_blocks[b].ids.size(); ++i)
                locs.push_back({b, i});
        }
        std::stable_sort(locs.begin(), locs.end(),
                         [this](const Loc &a, const Loc &b) { return compareRows(a, b) < 0; });
        OrderKeys sorted(m_kinds);
        for (const Loc &l : locs) {
            sorted.pushId(m_blocks[l.b].ids[l.i]);
            for (size_t col = 0; col < m_kinds.size(); ++col) {
                const Column &c = m_blocks[l.b].cols[col];
                switch (m_kinds[col]) {
                case KeyKind::Int:
                    sorted.pushInt(int(col), c.ints[l.i]);
                    break;
                case KeyKind::Real:
                    sorted.pushReal(int(col), c.reals[l.i]);
                    break;
                case KeyKind::Text: {
                    const auto [off, len] = c.spans[l.i];
                    sorted.pushText(int(col), m_blobs[col].data() + off, len);
                    break;
                }
                }
            }
        }
        *this = std::move(sorted);
    }

    static size_t kBlock;

private:
    struct Loc
    {
        size_t b;
        size_t i;
    };
    struct Column
    {
        std::vector<qint64> ints;
        std::vector<double> reals;
        std::vector<std::pair<quint32, quint32>> spans;
    };
    struct Block
    {
        std::vector<qint64> ids;
        std::vector<Column> cols;
    };

    Loc locate(int pos) const
    {
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), pos);
        const size_t b = size_t(it - m_starts.begin()) - 1;
        return {b, size_t(pos - m_starts[b])};
    }

    static int compareBytes(const char *a, size_t la, const char *b, size_t lb)
    {
        const int r = std::memcmp(a, b, std::min(la, lb));
        if (r)
            return r < 0 ? -1 : 1;
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }

    int comparePart(const Loc &l, int col, const KeyPart &k) const
    {
        const Column &c = m_blocks[l.b].cols[size_t(col)];
        switch (m_kinds[size_t(col)]) {
        case KeyKind::Int: {
            const qint64 a = c.ints[l.i];
            return a < k.i ? -1 : (a > k.i ? 1 : 0);
        }
        case KeyKind::Real: {
            const double a = c.reals[l.i];
            return a < k.d ? -1 : (a > k.d ? 1 : 0);
        }
        case KeyKind::Text: {
            const auto [off, len] = c.spans[l.i];
            return compareBytes(m_blobs[size_t(col)].data() + off, len, k.t.constData(),
                                size_t(k.t.size()));
        }
        }
        return 0;
    }

    int compareRows(const Loc &a, const Loc &b) const
    {
        for (size_t col = 0; col < m_kinds.size(); ++col) {
            const Column &ca = m_blocks[a.b].cols[col];
            const Column &cb = m_blocks[b.b].cols[col];
            int r = 0;
            switch (m_kinds[col]) {
            case KeyKind::Int:
                r = ca.ints[a.i] < cb.ints[b.i] ? -1 : (ca.ints[a.i] > cb.ints[b.i] ? 1 : 0);
                break;
            case KeyKind::Real:
                r = ca.reals[a.i] < cb.reals[b.i] ? -1 : (ca.reals[a.i] > cb.reals[b.i] ? 1 : 0);
                break;
            case KeyKind::Text: {
                const auto [oa, la] = ca.spans[a.i];
                const auto [ob, lb] = cb.spans[b.i];
                r = compareBytes(m_blobs[col].data() + oa, la, m_blobs[col].data() + ob, lb);
                break;
            }
            }
            if (r)
                return r;
        }
        const qint64 ia = m_blocks[a.b].ids[a.i], ib = m_blocks[b.b].ids[b.i];
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    }

    void insertPart(Block &block, size_t col, size_t i, const KeyPart &k)
    {
        Column &c = block.cols[col];
        switch (m_kinds[col]) {
        case KeyKind::Int:
            c.ints.insert(c.ints.begin() + long(i), k.i);
            break;
        case KeyKind::Real:
            c.reals.insert(c.reals.begin() + long(i), k.d);
            break;
        case KeyKind::Text: {
            // The old text of a moved row stays in the buffer until the next load.
            std::string &blob = m_blobs[col];
            c.spans.insert(c.spans.begin() + long(i), {quint32(blob.size()), quint32(k.t.size())});
            blob.append(k.t.constData(), size_t(k.t.size()));
            break;
        }
        }
    }

    void split(size_t b)
    {
        Block &full = m_blocks[b];
        const size_t half = full.ids.size() / 2;
        Block tail;
        tail.ids.assign(full.ids.begin() + long(half), full.ids.end());
        full.ids.resize(half);
        tail.cols.resize(m_kinds.size());
        for (size_t col = 0; col < m_kinds.size(); ++col) {
            Column &from = full.cols[col];
            Column &to = tail.cols[col];
            to.ints.assign(from.ints.begin() + long(std::min(half, from.ints.size())),
                           from.ints.end());
            to.reals.assign(from.reals.begin() + long(std::min(half, from.reals.size())),
                            from.reals.end());
            to.spans.assign(from.spans.begin() + long(std::min(half, from.spans.size())),
                            from.spans.end());
            from.ints.resize(std::min(half, from.ints.size()));
            from.reals.resize(std::min(half, from.reals.size()));
            from.spans.resize(std::min(half, from.spans.size()));
        }
        m_blocks.insert(m_blocks.begin() + long(b) + 1, std::move(tail));
        m_starts.insert(m_starts.begin() + long(b) + 1, 0);
    }

    void renumber(size_t from)
    {
        int start = from == 0 ? 0 : m_starts[from - 1] + int(m_blocks[from - 1].ids.size());
        for (size_t b = from; b < m_blocks.size(); ++b) {
            m_starts[b] = start;
            start += int(m_blocks[b].ids.size());
        }
    }

    std::vector<KeyKind> m_kinds;
    std::vector<std::string> m_blobs; // per key field
    std::vector<Block> m_blocks;
    std::vector<int> m_starts; // position of each block's first row
    int m_size = 0;
};

size_t OrderKeys::kBlock = 4096;

void Table::setKeyBlockSizeForTesting(int rows)
{
    OrderKeys::kBlock = size_t(qMax(2, rows));
}

namespace {

bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

KeyKind kindOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return KeyKind::Text;
    case FieldType::Float:
        return KeyKind::Real;
    default:
        return KeyKind::Int;
    }
}

// The key part of a held value.
KeyPart partOfHeld(FieldType type, const QVariant &held)
{
    KeyPart part;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        part.t = germanSortKeyUtf8(held.toString());
        break;
    case FieldType::Float:
        if (held.isValid())
            part.d = held.toDouble();
        break;
    case FieldType::Boolean:
        if (held.isValid())
            part.i = held.toBool() ? 1 : 0;
        break;
    case FieldType::DateTime:
        if (held.isValid())
            part.i = held.toDateTime().toMSecsSinceEpoch();
        break;
    default:
        if (held.isValid())
            part.i = held.toLongLong();
        break;
    }
    return part;
}

FieldDef postgresField(const QString &name, const QString &dataType, int length, bool identity,
                       const QString &columnDefault)
{
    FieldDef def;
    def.name = name;
    const bool serial = identity || columnDefault.startsWith(u"nextval(");
    if (dataType == u"character varying" || dataType == u"character") {
        def.type = FieldType::String;
        def.size = length;
    } else if (dataType == u"text") {
        def.type = FieldType::Memo;
    } else if (dataType == u"smallint") {
        def.type = serial ? FieldType::AutoInc : FieldType::SmallInt;
    } else if (dataType == u"integer") {
        def.type = serial ? FieldType::AutoInc : FieldType::Integer;
    } else if (dataType == u"bigint") {
        def.type = serial ? FieldType::AutoInc : FieldType::LargeInt;
    } else if (dataType == u"numeric" || dataType == u"money") {
        def.type = FieldType::Currency;
    } else if (dataType == u"double precision" || dataType == u"real") {
        def.type = FieldType::Float;
    } else if (dataType == u"boolean") {
        def.type = FieldType::Boolean;
    } else if (dataType.startsWith(u"timestamp") || dataType == u"date") {
        def.type = FieldType::DateTime;
    } else {
        def.type = FieldType::Memo;
    }
    return def;
}

} // namespace

Table::Table(QObject *parent) : RecordSet(parent)
{
    m_cache.setMaxCost(1024);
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

void Table::readColumns()
{
    Database &db = *database();
    m_columns.clear();
    QStringList sortKeyColumns;
    QVector<Column> columns;
    if (db.backend() == Backend::Postgres) {
        QSqlQuery q = db.run(
            QStringLiteral("SELECT column_name, data_type, character_maximum_length, is_identity, "
                           "column_default FROM information_schema.columns WHERE table_schema = "
                           "current_schema() AND table_name = ? ORDER BY ordinal_position"),
            {m_tableName.toLower()});
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (isSortKeyColumn(name)) {
                sortKeyColumns.append(name);
                continue;
            }
            Column c;
            c.name = name;
            c.def = postgresField(name, q.value(1).toString(), q.value(2).toInt(),
                                  q.value(3).toString() == u"YES", q.value(4).toString());
            columns.append(c);
        }
        if (!columns.isEmpty()) {
            QSqlQuery pk =
                db.run(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON "
                                      "a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) WHERE "
                                      "i.indrelid = to_regclass(?) AND i.indisprimary"),
                       {m_tableName.toLower()});
            QStringList keys;
            while (pk.next())
                keys.append(pk.value(0).toString());
            if (keys.size() == 1) {
                for (Column &c : columns)
                    c.primaryKey = c.name == keys.first();
            }
        }
    } else {
        QSqlQuery q = db.run(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"),
                             {m_tableName});
        QVector<std::pair<QString, QString>> raw;
        int pkCount = 0;
        QString pkName;
        while (q.next()) {
            raw.append({q.value(0).toString(), q.value(1).toString()});
            if (q.value(2).toInt() > 0) {
                ++pkCount;
                pkName = q.value(0).toString();
            }
        }
        for (const auto &[name, type] : raw) {
            if (isSortKeyColumn(name)) {
                sortKeyColumns.append(name);
                continue;
            }
            Column c;
            c.name = name;
            // Only a lone INTEGER PRIMARY KEY is the rowid itself.
            c.primaryKey = pkCount == 1 && name == pkName && type.trimmed().toUpper() == u"INTEGER";
            c.def = sqliteFieldDef(name, type, c.primaryKey);
            columns.append(c);
        }
    }
    if (columns.isEmpty())
        throw DatabaseError(QStringLiteral("Die Tabelle „%1“ gibt es in der Datenbank „%2“ "
                                           "(Alias %3) nicht.")
                                .arg(m_tableName, db.displayName(), db.alias()));
    m_columns = columns;
    m_keyColumn.clear();
    m_keyField = -1;
    QVector<FieldDef> defs;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!isIdentifier(m_columns[i].name))
            throw DatabaseError(
                QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ hat einen unzulässigen Namen.")
                    .arg(m_columns[i].name, m_tableName));
        if (m_columns[i].primaryKey) {
            const FieldType t = m_columns[i].def.type;
            if (t == FieldType::AutoInc || t == FieldType::Integer || t == FieldType::LargeInt ||
                t == FieldType::SmallInt) {
                m_keyColumn = m_columns[i].name;
                m_keyField = i;
            }
        }
        defs.append(m_columns[i].def);
    }
    if (m_keyColumn.isEmpty()) {
        if (db.backend() != Backend::Sqlite)
            throw DatabaseError(QStringLiteral("Die Tabelle „%1“ hat keinen ganzzahligen "
                                               "Primärschlüssel.")
                                    .arg(m_tableName));
        m_keyColumn = QStringLiteral("rowid");
    }
    m_hasSortKey = QVector<bool>(m_columns.size(), false);
    for (int i = 0; i < m_columns.size(); ++i) {
        for (const QString &k : sortKeyColumns) {
            if (k.compare(sortKeyColumn(m_columns[i].name), Qt::CaseInsensitive) == 0)
                m_hasSortKey[i] = m_columns[i].def.isText();
        }
    }
    setStoredFields(defs);
    QStringList select{m_keyColumn};
    for (const Column &c : m_columns)
        select.append(c.name);
    m_selectList = select.join(QStringLiteral(", "));
}

void Table::doOpen()
{
    if (!isIdentifier(m_tableName))
        throw DatabaseError(
            QStringLiteral("„%1“ ist kein zulässiger Tabellenname.").arg(m_tableName));
    m_cache.clear();
    m_fetch = QSqlQuery();
    m_fetchOne = QSqlQuery();
    m_justStored = -1;
    m_keysStale = false;
    readColumns();
    ensureSortKeyTriggers();
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_hasSortKey[i])
            fillSortKeys(i);
    }
    m_indexFields = resolveIndex(m_indexFieldNames);
    m_keys = readKeys(m_indexFields);
    m_rollbackConnection =
        connect(database(), &Database::rolledBack, this, &Table::databaseRolledBack);
}

void Table::doClose()
{
    disconnect(m_rollbackConnection);
    m_keys.reset();
    m_cache.clear();
    m_fetch = QSqlQuery();
    m_fetchOne = QSqlQuery();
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

void Table::ensureSortKeyColumn(int field)
{
    if (m_hasSortKey[field])
        return;
    Database &db = *database();
    const QString column = sortKeyColumn(m_columns[field].name);
    const bool pg = db.backend() == Backend::Postgres;
    db.run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
               .arg(m_tableName, column,
                    pg ? QStringLiteral("text COLLATE \"C\"") : QStringLiteral("TEXT")));
    m_hasSortKey[field] = true;
    createSortKeyTrigger(field);
    fillSortKeys(field);
    db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2_idx ON %1 (%2%3)")
               .arg(m_tableName, column,
                    m_keyColumn == u"rowid" ? QString() : QStringLiteral(", ") + m_keyColumn));
}

void Table::ensureSortKeyTriggers()
{
    if (!m_hasSortKey.contains(true))
        return;
    Database &db = *database();
    QStringList present;
    {
        QSqlQuery q =
            db.backend() == Backend::Postgres
                ? db.run(QStringLiteral("SELECT tgname FROM pg_trigger WHERE tgrelid = "
                                        "to_regclass(?) AND NOT tgisinternal"),
                         {m_tableName.toLower()})
                : db.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                        "AND lower(tbl_name) = lower(?)"),
                         {m_tableName});
        while (q.next())
            present.append(q.value(0).toString().toLower());
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_hasSortKey[i] ||
            present.contains(sortKeyTriggerName(m_tableName, m_columns[i].name).toLower()))
            continue;
        // A table from before the trigger: its keys may be older than its texts.
        createSortKeyTrigger(i);
        correctSortKeys(i);
    }
}

void Table::createSortKeyTrigger(int field)
{
    Database &db = *database();
    const QString text = m_columns[field].name;
    const QString key = sortKeyColumn(text);
    const QString name = sortKeyTriggerName(m_tableName, text);
    // Empties the key when a statement changes the text without it; the next open fills it.
    if (db.backend() == Backend::Postgres) {
        db.run(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql "
                              "AS $$BEGIN IF NEW.%2 IS DISTINCT FROM OLD.%2 AND NEW.%3 IS NOT "
                              "DISTINCT FROM OLD.%3 THEN NEW.%3 := NULL; END IF; RETURN NEW; "
                              "END$$")
                   .arg(name, text, key));
        db.run(QStringLiteral("CREATE OR REPLACE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 FOR EACH "
                              "ROW EXECUTE FUNCTION %1()")
                   .arg(name, text, m_tableName));
    } else {
        db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 WHEN "
                              "NEW.%2 IS NOT OLD.%2 AND NEW.%4 IS OLD.%4 BEGIN UPDATE %3 SET %4 = "
                              "NULL WHERE %5 = NEW.%5; END")
                   .arg(name, text, m_tableName, key, m_keyColumn));
    }
}

void Table::correctSortKeys(int field)
{
    Database &db = *database();
    const QString column = sortKeyColumn(m_columns[field].name);
    QVector<std::pair<qint64, QString>> wrong;
    {
        QSqlQuery q = db.run(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %3 IS NOT NULL")
                                 .arg(m_keyColumn, m_columns[field].name, column, m_tableName));
        while (q.next()) {
            const QString key = germanSortKey(q.value(1).toString());
            if (key != q.value(2).toString())
                wrong.append({q.value(0).toLongLong(), key});
        }
    }
    writeSortKeys(field, wrong);
}

void Table::writeSortKeys(int field, const QVector<std::pair<qint64, QString>> &keys)
{
    if (keys.isEmpty())
        return;
    Database &db = *database();
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                               .arg(m_tableName, sortKeyColumn(m_columns[field].name), m_keyColumn);
    ++m_ownTransactions;
    try {
        Transaction tx(db);
        QSqlQuery u = db.prepare(update);
        for (const auto &[id, key] : keys) {
            u.bindValue(0, key);
            u.bindValue(1, qlonglong(id));
            db.exec(u);
        }
        u = QSqlQuery();
        tx.commit();
    } catch (...) {
        --m_ownTransactions;
        throw;
    }
    --m_ownTransactions;
}

void Table::fillSortKeys(int field)
{
    Database &db = *database();
    const QString column = sortKeyColumn(m_columns[field].name);
    const QString select = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 IS NULL LIMIT 5000")
                               .arg(m_keyColumn, m_columns[field].name, m_tableName, column);
    qint64 lastFirst = std::numeric_limits<qint64>::min();
    for (;;) {
        QVector<std::pair<qint64, QString>> batch;
        {
            QSqlQuery q = db.run(select);
            while (q.next())
                batch.append({q.value(0).toLongLong(), germanSortKey(q.value(1).toString())});
        }
        if (batch.isEmpty())
            return;
        // The same rows again would mean the database does not keep what we write.
        if (batch.first().first == lastFirst)
            throw DatabaseError(QStringLiteral("Die Sortierschlüssel der Tabelle „%1“ lassen "
                                               "sich nicht speichern.")
                                    .arg(m_tableName));
        lastFirst = batch.first().first;
        writeSortKeys(field, batch);
    }
}

std::unique_ptr<OrderKeys> Table::readKeys(const QVector<int> &fields)
{
    Database &db = *database();
    std::vector<KeyKind> kinds;
    QStringList order;
    QStringList select{m_keyColumn};
    const bool pg = db.backend() == Backend::Postgres;
    for (int f : fields) {
        const FieldDef &def = fieldDef(f);
        kinds.push_back(kindOf(def.type));
        if (def.isText()) {
            const QString column = sortKeyColumn(m_columns[f].name);
            select.append(column);
            order.append(pg ? column + QStringLiteral(" COLLATE \"C\"") : column);
        } else {
            select.append(m_columns[f].name);
            order.append(m_columns[f].name);
        }
    }
    order.append(m_keyColumn);
    auto keys = std::make_unique<OrderKeys>(kinds);
    if (m_keys) {
        keys->reserve(size_t(m_keys->size()) + 16);
    } else {
        QSqlQuery count = db.run(QStringLiteral("SELECT count(*) FROM %1").arg(m_tableName));
        if (count.next())
            keys->reserve(size_t(count.value(0).toLongLong()));
    }
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
            .arg(select.join(QStringLiteral(", ")), m_tableName, order.join(QStringLiteral(", ")));
    const int parts = int(kinds.size());
#ifdef ZZ_DB_SQLITE3
    if (readKeysNative(sql, fields, *keys)) {
        if (!keys->isSorted())
            keys->sort();
        return keys;
    }
#endif
    QSqlQuery q = db.run(sql);
    while (q.next()) {
        keys->pushId(q.value(0).toLongLong());
        for (int c = 0; c < parts; ++c) {
            const QVariant raw = q.value(c + 1);
            switch (kinds[size_t(c)]) {
            case KeyKind::Text: {
                const QByteArray utf8 = raw.toString().toUtf8();
                keys->pushText(c, utf8.constData(), size_t(utf8.size()));
                break;
            }
            case KeyKind::Real:
                keys->pushReal(c, raw.isNull() ? -std::numeric_limits<double>::infinity()
                                               : raw.toDouble());
                break;
            case KeyKind::Int: {
                const FieldType type = fieldDef(fields[c]).type;
                if (raw.isNull())
                    keys->pushInt(c, std::numeric_limits<qint64>::min());
                else if (type == FieldType::SmallInt || type == FieldType::Integer ||
                         type == FieldType::LargeInt || type == FieldType::AutoInc)
                    keys->pushInt(c, raw.toLongLong());
                else
                    keys->pushInt(c, partOfHeld(type, value::fromDb(type, raw)).i);
                break;
            }
            }
        }
    }
    q = QSqlQuery();
    if (!keys->isSorted())
        keys->sort();
    return keys;
}

#ifdef ZZ_DB_SQLITE3
// A million keys pass through Qt's driver at a third of SQLite's own speed; on SQLite they are
// read straight from the connection's handle.
bool Table::readKeysNative(const QString &sql, const QVector<int> &fields, OrderKeys &keys)
{
    Database &db = *database();
    if (db.backend() != Backend::Sqlite)
        return false;
    const QVariant handle = db.connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    if (!h)
        return false;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false; // the Qt path reports the error in its words
    }
    const int parts = keys.parts();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        keys.pushId(sqlite3_column_int64(stmt, 0));
        for (int c = 0; c < parts; ++c) {
            const bool null = sqlite3_column_type(stmt, c + 1) == SQLITE_NULL;
            switch (keys.kind(c)) {
            case KeyKind::Text: {
                const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c + 1));
                keys.pushText(c, data ? data : "", size_t(sqlite3_column_bytes(stmt, c + 1)));
                break;
            }
            case KeyKind::Real:
                keys.pushReal(c, null ? -std::numeric_limits<double>::infinity()
                                      : sqlite3_column_double(stmt, c + 1));
                break;
            case KeyKind::Int: {
                const FieldType type = fieldDef(fields[c]).type;
                if (null) {
                    keys.pushInt(c, std::numeric_limits<qint64>::min());
                } else if (type == FieldType::SmallInt || type == FieldType::Integer ||
                           type == FieldType::LargeInt || type == FieldType::AutoInc) {
                    keys.pushInt(c, sqlite3_column_int64(stmt, c + 1));
                } else {
                    QVariant raw;
                    if (sqlite3_column_type(stmt, c + 1) == SQLITE_TEXT)
                        raw = QString::fromUtf8(
                            reinterpret_cast<const char *>(sqlite3_column_text(stmt, c + 1)));
                    else if (sqlite3_column_type(stmt, c + 1) == SQLITE_FLOAT)
                        raw = sqlite3_column_double(stmt, c + 1);
                    else
                        raw = qlonglong(sqlite3_column_int64(stmt, c + 1));
                    keys.pushInt(c, partOfHeld(type, value::fromDb(type, raw)).i);
                }
                break;
            }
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
#endif

int Table::storedCount() const
{
    return m_keys ? m_keys->size() : 0;
}

void Table::prepareFetch()
{
    Database &db = *database();
    if (m_fetchGeneration == db.generation() && db.isConnected() && !m_fetch.lastQuery().isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < PageSize; ++i)
        marks.append(QStringLiteral("?"));
    m_fetch = db.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
            .arg(m_selectList, m_tableName, m_keyColumn, marks.join(QStringLiteral(", "))));
    m_fetchOne = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(m_selectList, m_tableName, m_keyColumn));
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
    prepareFetch();
    for (int i = 0; i < PageSize; ++i)
        m_fetch.bindValue(i, i < wanted.size() ? QVariant(qlonglong(wanted[i]))
                                               : QVariant(QMetaType::fromType<qlonglong>()));
    database()->exec(m_fetch);
    while (m_fetch.next())
        m_cache.insert(m_fetch.value(0).toLongLong(), new QVector<QVariant>(readRow(m_fetch, 1)));
    m_fetch.finish();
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
    prepareFetch();
    m_fetchOne.bindValue(0, qlonglong(id));
    database()->exec(m_fetchOne);
    QVector<QVariant> row;
    if (m_fetchOne.next()) {
        row = readRow(m_fetchOne, 1);
        m_cache.insert(id, new QVector<QVariant>(row));
    }
    m_fetchOne.finish();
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
        m_keys->eraseAt(*row);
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
    m_keysStale = true;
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
    if (!m_keysStale || !m_keys)
        return;
    const int current = recNo();
    const qint64 id = state() != State::Insert && current >= 0 && current < storedCount()
                          ? m_keys->id(current)
                          : -1;
    m_cache.clear();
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

QVector<QVariant> Table::freshRow(int row)
{
    if (!m_keys || row < 0 || row >= storedCount())
        return QVector<QVariant>(m_columns.size());
    const qint64 id = m_keys->id(row);
    m_cache.remove(id);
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
        key.push_back(partOfHeld(fieldDef(f).type, row.value(f)));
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
    QStringList columns, marks;
    QVariantList binds;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].def.type == FieldType::AutoInc)
            continue;
        columns.append(m_columns[i].name);
        marks.append(QStringLiteral("?"));
        binds.append(value::toDb(m_columns[i].def.type, values[i], db.backend()));
        if (m_hasSortKey[i]) {
            columns.append(sortKeyColumn(m_columns[i].name));
            marks.append(QStringLiteral("?"));
            binds.append(germanSortKey(values[i].toString()));
        }
    }
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                                  .arg(m_tableName, m_keyColumn)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                  .arg(m_tableName, columns.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", ")), m_keyColumn);
    qint64 id = 0;
    {
        QSqlQuery q = db.run(sql, binds);
        if (!q.next())
            throw DatabaseError(
                QStringLiteral("Der neue Datensatz der Tabelle „%1“ hat keine Nummer erhalten.")
                    .arg(m_tableName));
        id = q.value(0).toLongLong();
        q.finish();
    }
    const QVector<QVariant> row = fetchById(id);
    const std::vector<KeyPart> key = keyOf(row);
    const int pos = m_keys->lowerBoundWithId(key, id);
    m_keys->insertAt(pos, id, key);
    m_justStored = id;
    return pos;
}

int Table::doUpdate(int row, const QVector<QVariant> &values, const QVector<bool> &modified)
{
    Database &db = *database();
    const qint64 id = m_keys->id(row);
    const QVector<QVariant> *before = m_cache.object(id);
    QStringList sets, sameKeys;
    QVariantList binds, sameKeyBinds;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!modified[i] || m_columns[i].def.type == FieldType::AutoInc)
            continue;
        sets.append(m_columns[i].name + QStringLiteral(" = ?"));
        binds.append(value::toDb(m_columns[i].def.type, values[i], db.backend()));
        if (m_hasSortKey[i]) {
            const QString key = germanSortKey(values[i].toString());
            sets.append(sortKeyColumn(m_columns[i].name) + QStringLiteral(" = ?"));
            binds.append(key);
            // A new text with the old key ("Müller" to "MÜLLER") looks to the trigger like a
            // change made without the key, which it empties: written again below.
            if (!before || germanSortKey(before->value(i).toString()) == key) {
                sameKeys.append(sortKeyColumn(m_columns[i].name) + QStringLiteral(" = ?"));
                sameKeyBinds.append(key);
            }
        }
    }
    if (sets.isEmpty())
        return row;
    binds.append(qlonglong(id));
    QSqlQuery q = db.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                             .arg(m_tableName, sets.join(QStringLiteral(", ")), m_keyColumn),
                         binds);
    if (q.numRowsAffected() == 0)
        throw DatabaseError(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen "
                                           "Arbeitsplatz gelöscht."));
    q = QSqlQuery();
    if (!sameKeys.isEmpty()) {
        sameKeyBinds.append(qlonglong(id));
        db.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                   .arg(m_tableName, sameKeys.join(QStringLiteral(", ")), m_keyColumn),
               sameKeyBinds);
    }
    m_cache.remove(id);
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
    m_keys->eraseAt(row);
}

int Table::doRefresh(int currentRow)
{
    const qint64 id = currentRow >= 0 && currentRow < storedCount() ? m_keys->id(currentRow) : -1;
    m_cache.clear();
    // Rows that other programs wrote since opening have no sort key yet.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_hasSortKey[i])
            fillSortKeys(i);
    }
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
            key.push_back(partOfHeld(def.type, value::fromAny(def, values[i])));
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
            const QString keyColumn =
                sortKeyColumn(column) +
                (be == Backend::Postgres ? QStringLiteral(" COLLATE \"C\"") : QString());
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
