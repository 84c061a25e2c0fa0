#include "platform/db/query.h"

#include "platform/db/schema.h"
#include "platform/db/sortkey.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>

#ifdef ZZ_DB_SQLITE3
#include <sqlite3.h>
#endif

namespace platform::db {

namespace {

FieldDef fieldOf(const QSqlField &f, Backend backend)
{
    FieldDef def;
    def.name = f.name();
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        def.type = FieldType::Integer;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        def.type = FieldType::LargeInt;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // PostgreSQL reports numeric(19,4) with its four places: the office's currency.
        def.type = backend == Backend::Postgres && f.precision() == 4 ? FieldType::Currency
                                                                      : FieldType::Float;
        break;
    case QMetaType::Bool:
        def.type = FieldType::Boolean;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        def.type = FieldType::DateTime;
        break;
    default:
        def.type = FieldType::String;
        def.size = f.length() > 0 ? f.length() : 0;
        break;
    }
    return def;
}

// The declared types of the result columns of sql, as SQLite reports them (empty for a computed
// column). Qt's driver knows only integer, real and boolean columns and hands dates, amounts and
// sized texts over as plain text; read so, they would differ from a Table and from PostgreSQL.
QStringList sqliteDeclaredTypes(Database &db, const QString &sql)
{
#ifdef ZZ_DB_SQLITE3
    const QVariant handle = db.connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return {};
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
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
#else
    Q_UNUSED(db);
    Q_UNUSED(sql);
    return {};
#endif
}

} // namespace

Query::Query(QObject *parent) : RecordSet(parent) {}

Query::Query(Database *db, const QString &sql, QObject *parent) : RecordSet(parent), m_sql(sql)
{
    setDatabase(db);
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

QSqlQuery Query::run()
{
    if (m_sql.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Die Abfrage hat keinen SQL-Text."));
    Database &db = *database();
    if (m_params.isEmpty())
        return db.run(m_sql);
    QSqlQuery q = db.prepare(m_sql);
    for (const auto &[name, value] : m_params) {
        QVariant bound = value;
        if (value.typeId() == QMetaType::QDateTime)
            bound = value::toDb(FieldType::DateTime, value, db.backend());
        else if (value.typeId() == QMetaType::Bool)
            bound = value::toDb(FieldType::Boolean, value, db.backend());
        q.bindValue(name, bound);
    }
    db.exec(q);
    return q;
}

void Query::readResult(QSqlQuery &q)
{
    const QSqlRecord record = q.record();
    const Backend backend = database()->backend();
    const QStringList declared =
        backend == Backend::Sqlite ? sqliteDeclaredTypes(*database(), m_sql) : QStringList();
    QVector<FieldDef> defs;
    QVector<bool> guessed;
    for (int i = 0; i < record.count(); ++i) {
        const bool known = declared.size() == record.count() && !declared[i].isEmpty();
        defs.append(known ? sqliteFieldDef(record.fieldName(i), declared[i], false)
                          : fieldOf(record.field(i), backend));
        guessed.append(!known);
    }
    m_rows.clear();
    while (q.next()) {
        QVector<QVariant> row(defs.size());
        for (int i = 0; i < defs.size(); ++i) {
            const QVariant raw = q.value(i);
            // SQLite names no type for computed columns: take the first value's kind.
            if (m_rows.isEmpty() && guessed[i] && defs[i].type == FieldType::String &&
                raw.isValid() && !raw.isNull()) {
                if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int)
                    defs[i].type = FieldType::LargeInt;
                else if (raw.typeId() == QMetaType::Double)
                    defs[i].type = FieldType::Float;
            }
            row[i] = value::fromDb(defs[i].type, raw);
        }
        m_rows.append(row);
    }
    setStoredFields(defs);
}

void Query::doOpen()
{
    QSqlQuery q = run();
    readResult(q);
}

void Query::doClose()
{
    m_rows.clear();
}

QVector<QVariant> Query::storedRow(int row)
{
    return m_rows.value(row, QVector<QVariant>(storedFieldCount()));
}

int Query::doRefresh(int currentRow)
{
    QSqlQuery q = run();
    readResult(q);
    return currentRow;
}

int Query::execSql()
{
    if (!database())
        throw DatabaseError(QStringLiteral("Der Datenmenge ist keine Datenbank zugeordnet."));
    database()->acquire();
    struct Release
    {
        Database *db;
        ~Release() { db->release(); }
    } release{database()};
    QSqlQuery q = run();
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
        for (int row = qMax(0, from + 1); row < m_rows.size(); ++row) {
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
