/*
 * Reads what an open needs to know of a table into one TableCatalog. readTableCatalog branches by
 * backend: Postgres answers with a single statement, SQLite with one query for the columns and one
 * for the triggers, which leaves the row estimate untouched. Both readers set the sort key columns
 * aside and mark a primary key only when it has a single column. The shared end then refuses a
 * table without columns, checks the column names and settles the key column.
 */
#include "platform/db/catalog.h"

#include "platform/db/postgres.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"

#include <QRegularExpression>
#include <cstdlib>

namespace platform::db {

namespace {

// Maps a type name as format_type spells it to a field type. Only the two character types carry a
// size, and a type not listed here is handled as Memo.
FieldDef postgresField(const QString &name, const QString &dataType, int length, bool identity,
                       const QString &columnDefault)
{
    FieldDef def;
    def.name = name;
    // An identity column and one fed by a sequence both number themselves; this matters only for
    // the three integer types below.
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

// One statement for everything an open needs to know of the table: its columns as the
// information schema would list them to this user (domains by their base type), the primary key,
// the table's own triggers and the planner's estimate of its rows. Rows of part 0 are columns in
// table order, rows of part 1 triggers. %1 is the table's name (a checked identifier) in lower
// case: without a value to bind, the statement is planned once per connection and table.
const char *const kPostgresCatalogSql =
    "WITH c AS (SELECT oid, relowner, reltuples FROM pg_class WHERE relname = '%1' "
    "AND relkind IN ('r', 'v', 'f', 'p') "
    "AND relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())) "
    "SELECT 0, a.attnum, a.attname, "
    "format_type(CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END, NULL), "
    "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END, "
    "a.attidentity <> '', "
    "CASE WHEN a.attgenerated = '' THEN pg_get_expr(d.adbin, d.adrelid) END, "
    "COALESCE(a.attnum = ANY(i.indkey), false), i.indnatts, c.reltuples "
    "FROM c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
    "JOIN pg_type t ON t.oid = a.atttypid "
    "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
    "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary "
    "WHERE pg_has_role(c.relowner, 'USAGE') "
    "OR has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES') "
    "UNION ALL "
    "SELECT 1, 0, tg.tgname, NULL, NULL, NULL, NULL, NULL, NULL, NULL "
    "FROM c JOIN pg_trigger tg ON tg.tgrelid = c.oid AND NOT tg.tgisinternal "
    "ORDER BY 1, 2";

void readPostgresCatalog(Database &db, const QString &table, TableCatalog *catalog)
{
    // The name is pasted into the statement as text instead of being bound, so it must pass this
    // check first.
    if (!isIdentifier(table))
        throw DatabaseError(QStringLiteral("„%1“ ist kein zulässiger Tabellenname.").arg(table));
    const pg::Result result = pg::execPrepared(
        db, QString::fromLatin1(kPostgresCatalogSql).arg(table.toLower()).toUtf8());
    // The values read below point into the result, which therefore has to outlive the loop.
    PGresult *r = result.get();
    const auto text = [r](int row, int col) {
        return QString::fromUtf8(PQgetvalue(r, row, col), PQgetlength(r, row, col));
    };
    // libpq returns an empty string for NULL, so a NULL flag reads as false.
    const auto flag = [r](int row, int col) { return *PQgetvalue(r, row, col) == 't'; };
    int keyParts = 0;
    QString keyName;
    for (int row = 0, n = PQntuples(r); row < n; ++row) {
        const QString name = text(row, 2);
        // Trigger rows carry NULL in the columns after the name, so they leave the loop before
        // anything else is read.
        if (*PQgetvalue(r, row, 0) == '1') {
            catalog->triggers.append(name);
            continue;
        }
        // The estimate is a float that can arrive as 1.2e+06: strtod makes 1200000 of it, where an
        // integer parse would stop at 1.
        if (!PQgetisnull(r, row, 9))
            catalog->rowEstimate = qint64(std::strtod(PQgetvalue(r, row, 9), nullptr));
        if (!PQgetisnull(r, row, 8))
            keyParts = std::atoi(PQgetvalue(r, row, 8));
        // Noted before the sort key columns are skipped; with a key of several columns the last
        // one stays here, and keyParts rules it out below.
        if (flag(row, 7))
            keyName = name;
        if (isSortKeyColumn(name)) {
            catalog->sortKeyColumns.append(name);
            continue;
        }
        // A sized text's modifier is its length plus four.
        const int mod = PQgetisnull(r, row, 4) ? -1 : std::atoi(PQgetvalue(r, row, 4));
        CatalogColumn c;
        c.name = name;
        // For example, varchar(30) has modifier 34 and gives size 30; a varchar without a length
        // has -1 and gives 0.
        c.def =
            postgresField(name, text(row, 3), mod > 4 ? mod - 4 : 0, flag(row, 5), text(row, 6));
        catalog->columns.append(c);
    }
    // A key of several columns marks none of them, since no single one identifies a row.
    if (keyParts == 1) {
        for (CatalogColumn &c : catalog->columns)
            c.primaryKey = c.name == keyName;
    }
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
        // pk is 0 outside the key and otherwise the column's position in it, counted from 1.
        // Whether the key is a lone column is known only after the last row, hence the second
        // loop.
        if (q.value(2).toInt() > 0) {
            ++pkCount;
            pkName = q.value(0).toString();
        }
    }
    QVector<CatalogColumn> columns;
    for (const auto &[name, type] : raw) {
        // Listed apart and left out of the columns, so indexes into columns count without them.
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

} // namespace

bool isIdentifier(const QString &name)
{
    // The first character is mandatory and no digit: an empty name and "2fach" both fail. The
    // pattern is compiled once.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

TableCatalog readTableCatalog(Database &db, const QString &table)
{
    TableCatalog catalog;
    if (db.backend() == Backend::Postgres) {
        readPostgresCatalog(db, table, &catalog);
    } else {
        catalog.columns = sqliteColumns(db, table, &catalog.sortKeyColumns);
        QSqlQuery q = db.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                            "'trigger' AND lower(tbl_name) = lower(?)"),
                             {table});
        while (q.next())
            catalog.triggers.append(q.value(0).toString());
    }
    // Neither backend reports an unknown table as an error; the query just returns no columns. On
    // Postgres the same happens when the user has no right to any of them.
    if (catalog.columns.isEmpty())
        throw DatabaseError(QStringLiteral("Die Tabelle „%1“ gibt es in der Datenbank „%2“ "
                                           "(Alias %3) nicht.")
                                .arg(table, db.displayName(), db.alias()));
    // Runs for both backends. The readers mark at most one column as primary key, so the key is
    // set at most once.
    for (int i = 0; i < catalog.columns.size(); ++i) {
        const CatalogColumn &c = catalog.columns[i];
        if (!isIdentifier(c.name))
            throw DatabaseError(
                QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ hat einen unzulässigen Namen.")
                    .arg(c.name, table));
        const FieldType t = c.def.type;
        // Only an integer key counts; a text key on Postgres ends in the error below.
        if (c.primaryKey && (t == FieldType::AutoInc || t == FieldType::Integer ||
                             t == FieldType::LargeInt || t == FieldType::SmallInt)) {
            catalog.keyColumn = c.name;
            // The position within columns, that is, after the sort key columns were taken out.
            catalog.keyField = i;
        }
    }
    // SQLite can fall back on its built-in rowid, for example with a text key or a key of two
    // columns. keyField is not set then, as rowid is not among the columns. Postgres has no such
    // substitute, so the open is refused.
    if (catalog.keyColumn.isEmpty()) {
        if (db.backend() != Backend::Sqlite)
            throw DatabaseError(QStringLiteral("Die Tabelle „%1“ hat keinen ganzzahligen "
                                               "Primärschlüssel.")
                                    .arg(table));
        catalog.keyColumn = QStringLiteral("rowid");
    }
    return catalog;
}

} // namespace platform::db
