#include "data/schema.h"

#include "platform/db/catalog.h"
#include "platform/db/query.h"
#include "platform/db/recordset.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"
#include "platform/db/sortkeyupkeep.h"
#include "platform/db/table.h"

namespace data {

using platform::db::Database;
using platform::db::DatabaseError;
using platform::db::FieldDef;
using platform::db::FieldType;

QString velmaroAlias()
{
    return QStringLiteral("VelmaroMDB");
}

QString angebotAlias()
{
    return QStringLiteral("Angebot");
}

const FieldDef *TableDef::field(const QString &fieldName) const
{
    for (const FieldDef &f : fields) {
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

namespace schema {

namespace {

FieldDef f(const char16_t *name, FieldType type, int size = 0)
{
    FieldDef def;
    def.name = QString::fromUtf16(name);
    def.type = type;
    def.size = size;
    return def;
}

FieldDef text(const char16_t *name, int size)
{
    return f(name, FieldType::String, size);
}

} // namespace

TableDef faxAdresse()
{
    return {QStringLiteral("FaxAdresse"),
            {
                f(u"id", FieldType::AutoInc),
                f(u"KDNr", FieldType::Integer),
                text(u"Name", 50),
                text(u"Vorname", 50),
                text(u"Name2", 50),
                text(u"Anrede", 50),
                text(u"Strasse", 50),
                text(u"PLZ", 8),
                text(u"Ort", 50),
                text(u"Telefon", 50),
                text(u"Telefax", 50),
                text(u"email", 50),
                f(u"aktiv", FieldType::Boolean),
                f(u"Bemerkung", FieldType::Memo),
                f(u"Marker", FieldType::Boolean),
                text(u"Laufzeit", 50),
                f(u"Preis", FieldType::Currency),
                f(u"Folgemonat", FieldType::Currency),
                text(u"Rubrik", 50),
                text(u"Vermittler", 50),
                f(u"angelegt", FieldType::DateTime),
                f(u"Interessent", FieldType::Boolean),
                text(u"Bearbeiter", 5),
                text(u"Laufzeit2", 20),
                f(u"Preis2", FieldType::Currency),
                f(u"Versandart", FieldType::SmallInt),
                text(u"Groesse", 50),
                text(u"Typ", 3),
                f(u"Gruppe", FieldType::Integer),
            },
            {QStringLiteral("Name"), QStringLiteral("KDNr")}};
}

TableDef gruppen()
{
    return {QStringLiteral("Gruppen"), {f(u"id", FieldType::AutoInc), text(u"Gruppe", 50)}, {}};
}

TableDef anzpreise()
{
    // The id is the row identity the record sets need; in the old database the list had none and
    // stood in the order of its rows, which the id keeps.
    return {QStringLiteral("Anzpreise"),
            {
                f(u"id", FieldType::AutoInc),
                f(u"Nr", FieldType::Float),
                text(u"Beschreibung", 50),
                text(u"Groesse", 50),
                text(u"Laufzeit", 20),
                f(u"Preis", FieldType::Currency),
                f(u"Folge", FieldType::Currency),
                text(u"Laufzeit2", 20),
                f(u"Preis2", FieldType::Currency),
            },
            {}};
}

TableDef rubriken()
{
    return {QStringLiteral("Rubriken"), {f(u"id", FieldType::AutoInc), text(u"Rubrik", 50)}, {}};
}

TableDef ma()
{
    return {QStringLiteral("MA"),
            {
                f(u"id", FieldType::AutoInc),
                text(u"Name", 50),
                text(u"Vorname", 50),
                f(u"Einstellung", FieldType::DateTime),
                f(u"Kuendigung", FieldType::DateTime),
                f(u"Provision", FieldType::Float),
                f(u"aktiv", FieldType::Boolean),
                f(u"Mindestlohn", FieldType::Currency),
                f(u"Mindestumsatz", FieldType::Currency),
                text(u"Kontonr", 50),
                text(u"Kontoinhaber", 50),
                text(u"Kontoblz", 50),
                text(u"Kontobank", 50),
            },
            {QStringLiteral("Name")}};
}

QVector<TableDef> tablesOf(OfficeDatabase which)
{
    if (which == OfficeDatabase::Angebot)
        return {faxAdresse(), gruppen()};
    return {anzpreise(), rubriken(), ma()};
}

QStringList existingTables(Database &db, const QVector<TableDef> &tables)
{
    QStringList found;
    for (const TableDef &t : tables) {
        if (platform::db::tableExists(db, t.name))
            found.append(t.name);
    }
    return found;
}

void dropTables(Database &db, const QVector<TableDef> &tables)
{
    for (const TableDef &t : tables)
        platform::db::dropTable(db, t.name);
}

namespace {

const char16_t kFaxSeparators[] = u" /-()";

void createExpressionIndex(Database &db, const QString &name, const QString &expression)
{
    db.run(
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON FaxAdresse ((%2))").arg(name, expression));
}

void createFaxDigitsIndex(Database &db)
{
    createExpressionIndex(db, faxDigitsIndexName(), faxDigitsSql());
}

void createMailIndex(Database &db)
{
    createExpressionIndex(db, mailIndexName(), mailSql());
}

// Makes the index unless the database has it, inside the write lock so that two workstations do
// not build it at once.
void ensureIndex(Database &db, const QString &name, const QString &lockName,
                 void (*create)(Database &))
{
    if (platform::db::indexExists(db, name))
        return;
    platform::db::WriteLock lock(db, lockName);
    create(db);
    lock.commit();
}

} // namespace

QString faxDigits(const QString &fax)
{
    QString out;
    out.reserve(fax.size());
    for (const QChar c : fax) {
        if (!QStringView(kFaxSeparators).contains(c))
            out += c;
    }
    return out;
}

QString faxDigitsSql()
{
    // Nested replace() is deterministic on SQLite and immutable on PostgreSQL, so both index it;
    // a query finds the index only when it writes this very expression.
    static const QString sql = [] {
        QString text = QStringLiteral("Telefax");
        for (const QChar c : QStringView(kFaxSeparators))
            text = QStringLiteral("replace(%1, '%2', '')").arg(text, QString(c));
        return text;
    }();
    return sql;
}

QString faxDigitsIndexName()
{
    return QStringLiteral("faxadresse_telefax_digits_idx");
}

bool hasFaxDigitsIndex(Database &db)
{
    return platform::db::indexExists(db, faxDigitsIndexName());
}

void ensureFaxDigitsIndex(Database &db)
{
    ensureIndex(db, faxDigitsIndexName(), QStringLiteral("FaxAdresse.Telefax"),
                createFaxDigitsIndex);
}

QString mailSql()
{
    // lower() is deterministic on SQLite and immutable on PostgreSQL: both index it. SQLite
    // lowers the letters A to Z only, PostgreSQL every letter; an address is ASCII either way.
    return QStringLiteral("lower(email)");
}

QString mailIndexName()
{
    return QStringLiteral("faxadresse_email_lower_idx");
}

bool hasMailIndex(Database &db)
{
    return platform::db::indexExists(db, mailIndexName());
}

void ensureMailIndex(Database &db)
{
    ensureIndex(db, mailIndexName(), QStringLiteral("FaxAdresse.email"), createMailIndex);
}

namespace {

// The table with the sort-key columns of its ordered text fields, without any index or trigger.
void createBareTable(Database &db, const TableDef &t)
{
    platform::db::createTable(db, t.name, t.fields);
    platform::db::SortKeyUpkeep keys(db, t.name,
                                     platform::db::readTableCatalog(db, t.name).keyColumn);
    for (const QString &field : t.indexFields) {
        const FieldDef *def = t.field(field);
        if (def && def->isText())
            keys.addColumn(def->name);
    }
}

void addIndexesOf(Database &db, const TableDef &t)
{
    platform::db::SortKeyUpkeep keys(db, t.name,
                                     platform::db::readTableCatalog(db, t.name).keyColumn);
    for (const QString &field : t.indexFields) {
        const FieldDef *def = t.field(field);
        if (def && def->isText()) {
            keys.watch(def->name);
            keys.addIndex(def->name);
        } else {
            platform::db::createIndex(db, t.name, field);
        }
    }
    if (t.name == faxAdresse().name) {
        createFaxDigitsIndex(db);
        createMailIndex(db);
    }
    // The first opening adds what the record sets keep beside the rows (the triggers that tell
    // other workstations of inserted and deleted rows) and fills the keys still missing.
    platform::db::Table table(&db, t.name);
    table.open();
    table.close();
}

void refuseExisting(Database &db, const QVector<TableDef> &tables)
{
    const QStringList existing = existingTables(db, tables);
    if (!existing.isEmpty())
        throw DatabaseError(QStringLiteral("Die Datenbank „%1“ enthält schon die Tabelle(n) %2.")
                                .arg(db.displayName(), existing.join(QStringLiteral(", "))));
}

// Runs make for each table; on a failure the tables made so far are taken back, since half a
// schema would make the next attempt refuse.
void forEachTable(Database &db, const QVector<TableDef> &tables,
                  void (*make)(Database &, const TableDef &))
{
    QVector<TableDef> made;
    try {
        for (const TableDef &t : tables) {
            made.append(t);
            make(db, t);
        }
    } catch (...) {
        try {
            dropTables(db, made);
        } catch (const DatabaseError &) {
        }
        throw;
    }
}

} // namespace

void createTables(Database &db, const QVector<TableDef> &tables)
{
    refuseExisting(db, tables);
    forEachTable(db, tables, [](Database &d, const TableDef &t) {
        createBareTable(d, t);
        addIndexesOf(d, t);
    });
}

void createTablesForLoad(Database &db, const QVector<TableDef> &tables)
{
    refuseExisting(db, tables);
    forEachTable(db, tables, createBareTable);
}

void addIndexes(Database &db, const TableDef &table)
{
    addIndexesOf(db, table);
}

void addGruppenName(platform::db::RecordSet &adresse, platform::db::RecordSet *gruppen)
{
    FieldDef def;
    def.name = QStringLiteral("GruppenName");
    def.type = FieldType::Lookup;
    def.size = kGruppenNameSize;
    def.keyField = QStringLiteral("Gruppe");
    def.lookupSource = gruppen;
    def.lookupKeyField = QStringLiteral("id");
    def.lookupResultField = QStringLiteral("Gruppe");
    adresse.addLookupField(def);
}

QString agentsSql()
{
    // Ordered by the German sort key that the record sets keep beside Name, so the list sorts as
    // the name order of every table does; rows another program wrote without a key come last.
    const QString key = platform::db::sortKeyColumn(QStringLiteral("Name"));
    return QStringLiteral("SELECT substr(trim(trim(coalesce(Name, '')) || ', ' || "
                          "coalesce(Vorname, '')), 1, 255) AS vermittler, Name, id\n"
                          "FROM MA WHERE aktiv = :aktiv\n"
                          "ORDER BY %1 IS NULL, %1, id")
        .arg(key);
}

namespace {

// Points the query, closed first, at a connection and a text; callers add their parameters.
void prepare(platform::db::Query &query, Database *db, const QString &sql)
{
    query.close();
    query.setDatabase(db);
    query.setSql(sql);
}

} // namespace

void prepareAgents(platform::db::Query &query, Database *velmaro)
{
    prepare(query, velmaro, agentsSql());
    query.setParam(QStringLiteral("aktiv"), true);
}

QString groupsSql()
{
    return QStringLiteral("select * from Gruppen");
}

void prepareGroups(platform::db::Query &query, Database *angebot)
{
    prepare(query, angebot, groupsSql());
}

} // namespace schema
} // namespace data
