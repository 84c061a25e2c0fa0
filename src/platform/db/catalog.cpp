#include "platform/db/catalog.h"

#include "platform/db/schema.h"
#include "platform/db/sortkey.h"
#include "platform/db/sqlitenative.h"

#include <QRegularExpression>
#include <QSqlField>

namespace platform::db {

namespace {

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

QVector<CatalogColumn> postgresColumns(Database &db, const QString &table, QStringList *sortKeys)
{
    QVector<CatalogColumn> columns;
    QSqlQuery q = db.run(
        QStringLiteral("SELECT column_name, data_type, character_maximum_length, is_identity, "
                       "column_default FROM information_schema.columns WHERE table_schema = "
                       "current_schema() AND table_name = ? ORDER BY ordinal_position"),
        {table.toLower()});
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (isSortKeyColumn(name)) {
            sortKeys->append(name);
            continue;
        }
        CatalogColumn c;
        c.name = name;
        c.def = postgresField(name, q.value(1).toString(), q.value(2).toInt(),
                              q.value(3).toString() == u"YES", q.value(4).toString());
        columns.append(c);
    }
    if (columns.isEmpty())
        return columns;
    QSqlQuery pk = db.run(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON "
                                         "a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                                         "WHERE i.indrelid = to_regclass(?) AND i.indisprimary"),
                          {table.toLower()});
    QStringList keys;
    while (pk.next())
        keys.append(pk.value(0).toString());
    if (keys.size() == 1) {
        for (CatalogColumn &c : columns)
            c.primaryKey = c.name == keys.first();
    }
    return columns;
}

QVector<CatalogColumn> sqliteColumns(Database &db, const QString &table, QStringList *sortKeys)
{
    QSqlQuery q =
        db.run(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table});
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
    QVector<CatalogColumn> columns;
    for (const auto &[name, type] : raw) {
        if (isSortKeyColumn(name)) {
            sortKeys->append(name);
            continue;
        }
        CatalogColumn c;
        c.name = name;
        // Only a lone INTEGER PRIMARY KEY is the rowid itself.
        c.primaryKey = pkCount == 1 && name == pkName && type.trimmed().toUpper() == u"INTEGER";
        c.def = sqliteFieldDef(name, type, c.primaryKey);
        columns.append(c);
    }
    return columns;
}

FieldDef driverField(const QSqlField &f, Backend backend)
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

} // namespace

bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

TableCatalog readTableCatalog(Database &db, const QString &table)
{
    TableCatalog catalog;
    catalog.columns = db.backend() == Backend::Postgres
                          ? postgresColumns(db, table, &catalog.sortKeyColumns)
                          : sqliteColumns(db, table, &catalog.sortKeyColumns);
    if (catalog.columns.isEmpty())
        throw DatabaseError(QStringLiteral("Die Tabelle „%1“ gibt es in der Datenbank „%2“ "
                                           "(Alias %3) nicht.")
                                .arg(table, db.displayName(), db.alias()));
    for (int i = 0; i < catalog.columns.size(); ++i) {
        const CatalogColumn &c = catalog.columns[i];
        if (!isIdentifier(c.name))
            throw DatabaseError(
                QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ hat einen unzulässigen Namen.")
                    .arg(c.name, table));
        const FieldType t = c.def.type;
        if (c.primaryKey && (t == FieldType::AutoInc || t == FieldType::Integer ||
                             t == FieldType::LargeInt || t == FieldType::SmallInt)) {
            catalog.keyColumn = c.name;
            catalog.keyField = i;
        }
    }
    if (catalog.keyColumn.isEmpty()) {
        if (db.backend() != Backend::Sqlite)
            throw DatabaseError(QStringLiteral("Die Tabelle „%1“ hat keinen ganzzahligen "
                                               "Primärschlüssel.")
                                    .arg(table));
        catalog.keyColumn = QStringLiteral("rowid");
    }
    return catalog;
}

QVector<FieldDef> resultFieldDefs(Database &db, const QString &sql, const QSqlRecord &record,
                                  QVector<bool> *guessed)
{
    const Backend backend = db.backend();
    const QStringList declared =
        backend == Backend::Sqlite ? sqlite::declaredTypes(db, sql) : QStringList();
    QVector<FieldDef> defs;
    for (int i = 0; i < record.count(); ++i) {
        const bool known = declared.size() == record.count() && !declared[i].isEmpty();
        defs.append(known ? sqliteFieldDef(record.fieldName(i), declared[i], false)
                          : driverField(record.field(i), backend));
        if (guessed)
            guessed->append(!known);
    }
    return defs;
}

} // namespace platform::db
