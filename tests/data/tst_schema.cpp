#include "tst_schema.h"

#include "data/schema.h"
#include "data/setup.h"
#include "platform/db/query.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"
#include "platform/db/table.h"
#include "platform/text/ansitext.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace platform::db;
using data::OfficeDatabase;
using data::TableDef;

namespace {

QString typeName(FieldType t)
{
    switch (t) {
    case FieldType::String:
        return QStringLiteral("String");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::SmallInt:
        return QStringLiteral("SmallInt");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::LargeInt:
        return QStringLiteral("LargeInt");
    case FieldType::AutoInc:
        return QStringLiteral("AutoInc");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::Currency:
        return QStringLiteral("Currency");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::Lookup:
        return QStringLiteral("Lookup");
    }
    return {};
}

// "Name String 50" for each field, as the office's table descriptions list them.
QStringList describe(const QVector<FieldDef> &fields)
{
    QStringList out;
    for (const FieldDef &f : fields)
        out.append(QStringLiteral("%1 %2%3").arg(
            f.name.toLower(), typeName(f.type),
            f.type == FieldType::String ? QStringLiteral(" %1").arg(f.size) : QString()));
    return out;
}

void appendRow(Table &t, const QList<std::pair<QString, QVariant>> &values)
{
    t.append();
    for (const auto &[field, value] : values)
        t.field(field).setValue(value);
    t.post();
}

QStringList column(RecordSet &set, const QString &field)
{
    QStringList out;
    for (set.first(); !set.eof(); set.next())
        out.append(set.field(field).asString());
    return out;
}

// One row, written through a table of its own that is gone again before the case reads it back.
void addRow(Database *db, const QString &table, const QList<std::pair<QString, QVariant>> &values)
{
    Table t(db, table);
    t.open();
    appendRow(t, values);
}

void addGroups(Database *db, const QStringList &names)
{
    Table g(db, QStringLiteral("Gruppen"));
    g.open();
    for (const QString &name : names)
        appendRow(g, {{QStringLiteral("Gruppe"), name}});
}

// FaxAdresse with its lookup field GruppenName over the groups query, as the windows open it.
struct AdressenWithGroups
{
    explicit AdressenWithGroups(Database *db) : adresse(db, QStringLiteral("FaxAdresse"))
    {
        data::schema::prepareGroups(gruppen, db);
        gruppen.open();
        data::schema::addGruppenName(adresse, &gruppen);
    }

    Query gruppen;
    Table adresse;
};

int countRows(Database &db, const QString &table)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

bool TestSchema::takeEmptied()
{
    if (!m_keptVelmaro || !m_keptAngebot)
        return false;
    std::unique_ptr<Database> velmaro = std::move(m_keptVelmaro);
    std::unique_ptr<Database> angebot = std::move(m_keptAngebot);
    try {
        if (schemaFingerprint(*velmaro) != m_madeVelmaro ||
            schemaFingerprint(*angebot) != m_madeAngebot)
            return false;
        for (auto [db, which] : {std::pair{velmaro.get(), OfficeDatabase::Velmaro},
                                 std::pair{angebot.get(), OfficeDatabase::Angebot}}) {
            QStringList tables;
            for (const TableDef &t : data::schema::tablesOf(which))
                tables.append(t.name);
            db->run(QStringLiteral("TRUNCATE %1 RESTART IDENTITY")
                        .arg(tables.join(QStringLiteral(", "))));
        }
    } catch (const DatabaseError &) {
        return false;
    }
    m_velmaro = std::move(velmaro);
    m_angebot = std::move(angebot);
    return true;
}

void TestSchema::init()
{
    // The cases that read what making the databases gives get them made afresh. On a server the
    // others get the tables of the case before emptied: making tables and indexes there costs
    // a round trip and the server's work for each.
    static const QStringList kMadeAfresh = {
        QStringLiteral("tablesReadBackAsDefined"), QStringLiteral("tablesLiveInTheirDatabases"),
        QStringLiteral("indexesExist"), QStringLiteral("creatingOverExistingTablesRefuses"),
        QStringLiteral("replacingMakesEmptyTables")};
    const bool server = m_databases->engine() == u"PostgreSQL";
    const bool afresh = kMadeAfresh.contains(QLatin1String(QTest::currentTestFunction()));
    if (server && !afresh && takeEmptied())
        return;
    m_keptVelmaro.reset();
    m_keptAngebot.reset();
    m_madeVelmaro.clear();
    m_madeAngebot.clear();
    m_velmaro = m_databases->open(QStringLiteral("VelmaroMDB"),
                                  m_databases->freshName(QStringLiteral("velmaro")));
    m_angebot = m_databases->open(QStringLiteral("Angebot"),
                                  m_databases->freshName(QStringLiteral("angebot")));
    // Kept for the case: on a server each new connection costs a process and its round trips.
    m_velmaro->setKeepConnection(true);
    m_angebot->setKeepConnection(true);
    data::createOfficeDatabase(*m_velmaro, OfficeDatabase::Velmaro, false);
    data::createOfficeDatabase(*m_angebot, OfficeDatabase::Angebot, false);
    if (!server || afresh)
        return;
    // Each table opened once, so that its watch on changes is there before the case as after it.
    for (auto [db, which] : {std::pair{m_velmaro.get(), OfficeDatabase::Velmaro},
                             std::pair{m_angebot.get(), OfficeDatabase::Angebot}}) {
        for (const TableDef &t : data::schema::tablesOf(which))
            Table(db, t.name).open();
    }
    m_madeVelmaro = schemaFingerprint(*m_velmaro);
    m_madeAngebot = schemaFingerprint(*m_angebot);
}

void TestSchema::cleanup()
{
    if (!m_madeVelmaro.isEmpty() && m_databases->engine() == u"PostgreSQL") {
        m_keptVelmaro = std::move(m_velmaro);
        m_keptAngebot = std::move(m_angebot);
    }
    m_velmaro.reset();
    m_angebot.reset();
}

void TestSchema::tablesReadBackAsDefined_data()
{
    QTest::addColumn<bool>("inAngebot");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("FaxAdresse")
        << true << QStringLiteral("FaxAdresse")
        << QStringList{
               QStringLiteral("id AutoInc"),          QStringLiteral("kdnr Integer"),
               QStringLiteral("name String 50"),      QStringLiteral("vorname String 50"),
               QStringLiteral("name2 String 50"),     QStringLiteral("anrede String 50"),
               QStringLiteral("strasse String 50"),   QStringLiteral("plz String 8"),
               QStringLiteral("ort String 50"),       QStringLiteral("telefon String 50"),
               QStringLiteral("telefax String 50"),   QStringLiteral("email String 50"),
               QStringLiteral("aktiv Boolean"),       QStringLiteral("bemerkung Memo"),
               QStringLiteral("marker Boolean"),      QStringLiteral("laufzeit String 50"),
               QStringLiteral("preis Currency"),      QStringLiteral("folgemonat Currency"),
               QStringLiteral("rubrik String 50"),    QStringLiteral("vermittler String 50"),
               QStringLiteral("angelegt DateTime"),   QStringLiteral("interessent Boolean"),
               QStringLiteral("bearbeiter String 5"), QStringLiteral("laufzeit2 String 20"),
               QStringLiteral("preis2 Currency"),     QStringLiteral("versandart SmallInt"),
               QStringLiteral("groesse String 50"),   QStringLiteral("typ String 3"),
               QStringLiteral("gruppe Integer")};
    QTest::newRow("Gruppen") << true << QStringLiteral("Gruppen")
                             << QStringList{QStringLiteral("id AutoInc"),
                                            QStringLiteral("gruppe String 50")};
    QTest::newRow("Anzpreise") << false << QStringLiteral("Anzpreise")
                               << QStringList{QStringLiteral("id AutoInc"),
                                              QStringLiteral("nr Float"),
                                              QStringLiteral("beschreibung String 50"),
                                              QStringLiteral("groesse String 50"),
                                              QStringLiteral("laufzeit String 20"),
                                              QStringLiteral("preis Currency"),
                                              QStringLiteral("folge Currency"),
                                              QStringLiteral("laufzeit2 String 20"),
                                              QStringLiteral("preis2 Currency")};
    QTest::newRow("Rubriken") << false << QStringLiteral("Rubriken")
                              << QStringList{QStringLiteral("id AutoInc"),
                                             QStringLiteral("rubrik String 50")};
    QTest::newRow("MA") << false << QStringLiteral("MA")
                        << QStringList{QStringLiteral("id AutoInc"),
                                       QStringLiteral("name String 50"),
                                       QStringLiteral("vorname String 50"),
                                       QStringLiteral("einstellung DateTime"),
                                       QStringLiteral("kuendigung DateTime"),
                                       QStringLiteral("provision Float"),
                                       QStringLiteral("aktiv Boolean"),
                                       QStringLiteral("mindestlohn Currency"),
                                       QStringLiteral("mindestumsatz Currency"),
                                       QStringLiteral("kontonr String 50"),
                                       QStringLiteral("kontoinhaber String 50"),
                                       QStringLiteral("kontoblz String 50"),
                                       QStringLiteral("kontobank String 50")};
}

void TestSchema::tablesReadBackAsDefined()
{
    QFETCH(bool, inAngebot);
    QFETCH(QString, table);
    QFETCH(QStringList, expected);
    // What a record set sees in the database, not what the schema code believes it made.
    Table t(inAngebot ? m_angebot.get() : m_velmaro.get(), table);
    t.open();
    QCOMPARE(describe(t.fieldDefs()), expected);
}

void TestSchema::tablesLiveInTheirDatabases()
{
    QCOMPARE(
        data::schema::existingTables(*m_angebot, data::schema::tablesOf(OfficeDatabase::Velmaro)),
        QStringList());
    QCOMPARE(
        data::schema::existingTables(*m_velmaro, data::schema::tablesOf(OfficeDatabase::Angebot)),
        QStringList());
    QVERIFY(tableExists(*m_angebot, QStringLiteral("FaxAdresse")));
    QVERIFY(tableExists(*m_angebot, QStringLiteral("Gruppen")));
    for (const char16_t *name : {u"Anzpreise", u"Rubriken", u"MA"})
        QVERIFY(tableExists(*m_velmaro, QString::fromUtf16(name)));
}

void TestSchema::indexesExist()
{
    const auto indexedColumns = [](Database &db, const QString &table) {
        QStringList out;
        if (db.backend() == Backend::Postgres) {
            QSqlQuery q =
                db.run(QStringLiteral("SELECT coalesce(a.attname, i.indexrelid::regclass::text) "
                                      "FROM pg_index i LEFT JOIN pg_attribute a ON "
                                      "a.attrelid = i.indrelid AND a.attnum = i.indkey[0] WHERE "
                                      "i.indrelid = to_regclass(?) AND NOT i.indisprimary"),
                       {table.toLower()});
            while (q.next())
                out.append(q.value(0).toString().toLower());
        } else {
            QSqlQuery idx =
                db.run(QStringLiteral("SELECT name FROM pragma_index_list(?)"), {table});
            QStringList names;
            while (idx.next())
                names.append(idx.value(0).toString());
            for (const QString &name : names) {
                QSqlQuery cols =
                    db.run(QStringLiteral("SELECT name FROM pragma_index_info(?) WHERE seqno = 0"),
                           {name});
                // An index on an expression has no column: it goes by its own name.
                if (cols.next())
                    out.append(cols.value(0).isNull() ? name.toLower()
                                                      : cols.value(0).toString().toLower());
            }
        }
        out.sort();
        return out;
    };
    // Name orders go by the German sort key column beside the name.
    // The fax number without separators and the address in small letters serve the duplicate
    // check of a new offer.
    QCOMPARE(indexedColumns(*m_angebot, QStringLiteral("FaxAdresse")),
             (QStringList{data::schema::mailIndexName(), data::schema::faxDigitsIndexName(),
                          QStringLiteral("kdnr"), QStringLiteral("name_sortkey")}));
    QCOMPARE(indexedColumns(*m_velmaro, QStringLiteral("MA")),
             QStringList{QStringLiteral("name_sortkey")});
}

void TestSchema::nameAndNumberOrders()
{
    Table t(m_angebot.get(), QStringLiteral("FaxAdresse"));
    t.open();
    const QList<std::pair<QString, int>> rows = {
        {QStringLiteral("Zöllner"), 100}, {QStringLiteral("zander"), 2},
        {QStringLiteral("Öhler"), 10},    {QStringLiteral("Ohm"), 1},
        {QStringLiteral("Straßer"), 20},  {QStringLiteral("Strauch"), 3}};
    for (const auto &[name, kdnr] : rows)
        appendRow(t, {{QStringLiteral("Name"), name}, {QStringLiteral("KDNr"), kdnr}});
    t.setIndexFieldNames(QStringLiteral("Name"));
    QCOMPARE(column(t, QStringLiteral("Name")),
             (QStringList{QStringLiteral("Öhler"), QStringLiteral("Ohm"), QStringLiteral("Straßer"),
                          QStringLiteral("Strauch"), QStringLiteral("zander"),
                          QStringLiteral("Zöllner")}));
    t.setIndexFieldNames(QStringLiteral("KDNr"));
    QCOMPARE(column(t, QStringLiteral("KDNr")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                          QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("100")}));
}

void TestSchema::currencyIsExact_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("stored");
    QTest::newRow("cent") << QStringLiteral("Preis") << QStringLiteral("0,01")
                          << QStringLiteral("0,01");
    QTest::newRow("four places") << QStringLiteral("Folgemonat") << QStringLiteral("1234,5678")
                                 << QStringLiteral("1234,5678");
    QTest::newRow("negative") << QStringLiteral("Preis2") << QStringLiteral("-0,0001")
                              << QStringLiteral("-0,0001");
    QTest::newRow("large") << QStringLiteral("Preis") << QStringLiteral("99999999,99")
                           << QStringLiteral("99999999,99");
    QTest::newRow("tenth") << QStringLiteral("Preis") << QStringLiteral("0,1")
                           << QStringLiteral("0,10");
}

void TestSchema::currencyIsExact()
{
    QFETCH(QString, field);
    QFETCH(QString, entered);
    QFETCH(QString, stored);
    addRow(m_angebot.get(), QStringLiteral("FaxAdresse"), {{field, entered}});
    Table again(m_angebot.get(), QStringLiteral("FaxAdresse"));
    again.open();
    QCOMPARE(again.field(field).type(), FieldType::Currency);
    QCOMPARE(again.field(field).asString(), stored);
}

void TestSchema::longTextsAreCutToTheFieldSize_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Bearbeiter") << QStringLiteral("Bearbeiter") << QStringLiteral("ABCDEFG")
                                << QStringLiteral("ABCDE");
    QTest::newRow("Typ") << QStringLiteral("Typ") << QStringLiteral("Anzeige")
                         << QStringLiteral("Anz");
    QTest::newRow("PLZ") << QStringLiteral("PLZ") << QStringLiteral("D-70173 Stuttgart")
                         << QStringLiteral("D-70173 ");
    QTest::newRow("Laufzeit2") << QStringLiteral("Laufzeit2")
                               << QStringLiteral("zwölf Monate ab Erscheinen")
                               << QStringLiteral("zwölf Monate ab Ersc");
    QTest::newRow("Name") << QStringLiteral("Name") << QString(QStringLiteral("Ä").repeated(60))
                          << QString(QStringLiteral("Ä").repeated(50));
}

void TestSchema::longTextsAreCutToTheFieldSize()
{
    QFETCH(QString, field);
    QFETCH(QString, entered);
    QFETCH(QString, stored);
    addRow(m_angebot.get(), QStringLiteral("FaxAdresse"), {{field, entered}});
    QSqlQuery q = m_angebot->run(QStringLiteral("SELECT %1 FROM FaxAdresse").arg(field));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), stored);
}

void TestSchema::gruppenName_data()
{
    QTest::addColumn<QVariant>("gruppe");
    QTest::addColumn<QString>("shown");
    QTest::newRow("match") << QVariant(1) << QStringLiteral("Stammkunde");
    QTest::newRow("cut to 20") << QVariant(2) << QStringLiteral("Immobilienmakler und");
    QTest::newRow("no such group") << QVariant(99) << QString();
    QTest::newRow("no group") << QVariant() << QString();
}

void TestSchema::gruppenName()
{
    QFETCH(QVariant, gruppe);
    QFETCH(QString, shown);
    addGroups(m_angebot.get(), {QStringLiteral("Stammkunde"),
                                QStringLiteral("Immobilienmakler und Hausverwaltungen")});
    AdressenWithGroups set(m_angebot.get());
    Table &adresse = set.adresse;
    adresse.open();
    appendRow(adresse, {{QStringLiteral("Name"), QStringLiteral("Kunde")},
                        {QStringLiteral("Gruppe"), gruppe}});
    QCOMPARE(adresse.field(QStringLiteral("GruppenName")).asString(), shown);
    QCOMPARE(adresse.field(QStringLiteral("GruppenName")).size(), 20);
    // The grid reads other rows without moving; the same rule holds there.
    QCOMPARE(adresse.rowText(0, adresse.fieldIndex(QStringLiteral("GruppenName"))), shown);
}

void TestSchema::choosingAGruppenNameWritesTheGroup()
{
    addGroups(m_angebot.get(), {QStringLiteral("Stammkunde"), QStringLiteral("Handwerk")});
    AdressenWithGroups set(m_angebot.get());
    Table &adresse = set.adresse;
    adresse.open();
    adresse.append();
    adresse.field(QStringLiteral("Name")).setAsString(QStringLiteral("Kunde"));
    adresse.field(QStringLiteral("GruppenName")).setAsString(QStringLiteral("Handwerk"));
    adresse.post();
    QSqlQuery q = m_angebot->run(
        QStringLiteral("SELECT g.Gruppe FROM FaxAdresse f JOIN Gruppen g ON g.id = f.Gruppe"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Handwerk"));
}

void TestSchema::versandartNullReadsAsZero_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("null") << QVariant() << 0;
    QTest::newRow("0") << QVariant(0) << 0;
    QTest::newRow("2") << QVariant(2) << 2;
    QTest::newRow("outside 0..3") << QVariant(7) << 7;
}

void TestSchema::versandartNullReadsAsZero()
{
    QFETCH(QVariant, stored);
    QFETCH(int, read);
    m_angebot->run(QStringLiteral("INSERT INTO FaxAdresse (Name, Versandart) VALUES ('X', ?)"),
                   {stored.isValid() ? stored : QVariant(QMetaType::fromType<int>())});
    Table t(m_angebot.get(), QStringLiteral("FaxAdresse"));
    t.open();
    QCOMPARE(t.field(QStringLiteral("Versandart")).asInteger(), read);
    // The raw value stays empty, so a display of the digits can show nothing.
    QCOMPARE(t.field(QStringLiteral("Versandart")).isNull(), !stored.isValid());
}

void TestSchema::agentsAreActiveStaffInNameOrder()
{
    {
        Table ma(m_velmaro.get(), QStringLiteral("MA"));
        ma.open();
        const QList<std::tuple<QString, QString, QVariant>> staff = {
            {QStringLiteral("Ohm"), QStringLiteral("Olaf"), true},
            {QStringLiteral("Müller  "), QStringLiteral("Jürgen"), true},
            {QStringLiteral("Zander"), QStringLiteral("Zoe"), false},
            {QStringLiteral("abt"), QStringLiteral("Anna"), true},
            {QStringLiteral("Öhler"), QStringLiteral("Otto"), true},
            {QStringLiteral("Nolte"), QStringLiteral("Nina"), QVariant()},
            {QStringLiteral("O'Brien; DROP TABLE MA"), QStringLiteral("Pat"), true},
        };
        for (const auto &[name, vorname, aktiv] : staff)
            appendRow(ma, {{QStringLiteral("Name"), name},
                           {QStringLiteral("Vorname"), vorname},
                           {QStringLiteral("aktiv"), aktiv}});
    }
    Query agents;
    data::schema::prepareAgents(agents, m_velmaro.get());
    agents.open();
    QCOMPARE(column(agents, QStringLiteral("vermittler")),
             (QStringList{QStringLiteral("abt, Anna"), QStringLiteral("Müller, Jürgen"),
                          QStringLiteral("O'Brien; DROP TABLE MA, Pat"),
                          QStringLiteral("Öhler, Otto"), QStringLiteral("Ohm, Olaf")}));
    QVERIFY(agents.hasField(QStringLiteral("name")));
    QVERIFY(agents.hasField(QStringLiteral("id")));
    agents.first();
    QCOMPARE(agents.field(QStringLiteral("name")).asString(), QStringLiteral("abt"));
    QVERIFY(agents.field(QStringLiteral("id")).asInteger() > 0);
}

void TestSchema::groupsQueryGivesAllRows()
{
    QCOMPARE(data::schema::groupsSql(), QStringLiteral("select * from Gruppen"));
    addGroups(m_angebot.get(), {QStringLiteral("Handwerk"), QStringLiteral("Einzelhandel")});
    Query gruppen;
    data::schema::prepareGroups(gruppen, m_angebot.get());
    gruppen.open();
    QCOMPARE(gruppen.recordCount(), 2);
    QVERIFY(gruppen.hasField(QStringLiteral("id")));
    QCOMPARE(column(gruppen, QStringLiteral("Gruppe")),
             (QStringList{QStringLiteral("Handwerk"), QStringLiteral("Einzelhandel")}));
}

void TestSchema::creatingOverExistingTablesRefuses()
{
    m_angebot->run(QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES ('bleibt')"));
    try {
        data::createOfficeDatabase(*m_angebot, OfficeDatabase::Angebot, false);
        QFAIL("created over existing tables");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("FaxAdresse")), qPrintable(e.message()));
    }
    QCOMPARE(countRows(*m_angebot, QStringLiteral("Gruppen")), 1);
    // Only some of the tables there is the same refusal, and nothing is added.
    dropTable(*m_velmaro, QStringLiteral("Rubriken"));
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, data::createOfficeDatabase(*m_velmaro, OfficeDatabase::Velmaro, false));
    QVERIFY(!tableExists(*m_velmaro, QStringLiteral("Rubriken")));
}

void TestSchema::replacingMakesEmptyTables()
{
    m_angebot->run(QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES ('weg')"));
    m_angebot->run(QStringLiteral("CREATE TABLE Fremd (x INTEGER)"));
    data::createOfficeDatabase(*m_angebot, OfficeDatabase::Angebot, true);
    QCOMPARE(countRows(*m_angebot, QStringLiteral("Gruppen")), 0);
    QCOMPARE(countRows(*m_angebot, QStringLiteral("FaxAdresse")), 0);
    // Tables that are not the program's stay.
    QVERIFY(tableExists(*m_angebot, QStringLiteral("Fremd")));
    Table t(m_angebot.get(), QStringLiteral("FaxAdresse"));
    t.open();
    t.setIndexFieldNames(QStringLiteral("Name"));
}

void TestSchema::demoData()
{
    data::fillVelmaroDemo(*m_velmaro);
    data::fillAngebotDemo(*m_angebot);
    QVERIFY(countRows(*m_angebot, QStringLiteral("FaxAdresse")) >= 200);
    QVERIFY(countRows(*m_angebot, QStringLiteral("FaxAdresse")) <= 1000);
    QVERIFY(countRows(*m_velmaro, QStringLiteral("Anzpreise")) >= 20);
    QVERIFY(countRows(*m_velmaro, QStringLiteral("Rubriken")) >= 5);
    QVERIFY(countRows(*m_angebot, QStringLiteral("Gruppen")) >= 3);

    // Active and former staff; the agent list shows only the active ones.
    int active = 0;
    {
        QSqlQuery staff =
            m_velmaro->run(QStringLiteral("SELECT count(*) FROM MA WHERE aktiv = ?"),
                           {value::toDb(FieldType::Boolean, true, m_velmaro->backend())});
        QVERIFY(staff.next());
        active = staff.value(0).toInt();
    }
    QVERIFY(active >= 2);
    QVERIFY(countRows(*m_velmaro, QStringLiteral("MA")) > active);
    Query agents;
    data::schema::prepareAgents(agents, m_velmaro.get());
    agents.open();
    QCOMPARE(agents.recordCount(), active);
    const QStringList agentNames = column(agents, QStringLiteral("vermittler"));

    AdressenWithGroups set(m_angebot.get());
    Table &adresse = set.adresse;
    adresse.setIndexFieldNames(QStringLiteral("Name"));
    adresse.open();
    QSet<qint64> numbers;
    QSet<QString> names;
    bool umlauts = false;
    bool groupShown = false;
    QString previousKey;
    for (adresse.first(); !adresse.eof(); adresse.next()) {
        const QString name = adresse.field(QStringLiteral("Name")).asString();
        QVERIFY(!name.isEmpty());
        names.insert(name);
        umlauts = umlauts || name.contains(QRegularExpression(QStringLiteral("[äöüÄÖÜß]")));
        numbers.insert(adresse.field(QStringLiteral("KDNr")).asInteger());
        // Every text must go into the office's Windows-1252 files (protocols, letters).
        for (const FieldDef &f : adresse.fieldDefs()) {
            const QString text = adresse.field(f.name).asString();
            QCOMPARE(platform::decodeAnsi(platform::encodeAnsi(text)), text);
        }
        QVERIFY(agentNames.contains(adresse.field(QStringLiteral("Vermittler")).asString()));
        const qint64 marker = adresse.field(QStringLiteral("Versandart")).asInteger();
        QVERIFY(marker >= 0 && marker <= 3);
        groupShown =
            groupShown || !adresse.field(QStringLiteral("GruppenName")).asString().isEmpty();
        const QString key = germanSortKey(name);
        QVERIFY2(previousKey <= key, qPrintable(name));
        previousKey = key;
    }
    QVERIFY(umlauts);
    QVERIFY(groupShown);
    QVERIFY(names.size() >= 40);
    QCOMPARE(numbers.size(), adresse.recordCount());
    // The demo office numbers from min=10000 below its condition "< 50000".
    QVERIFY(*std::min_element(numbers.begin(), numbers.end()) > 10000);
    QVERIFY(*std::max_element(numbers.begin(), numbers.end()) < 50000);

    Table preise(m_velmaro.get(), QStringLiteral("Anzpreise"));
    preise.open();
    QSet<double> nrs;
    for (preise.first(); !preise.eof(); preise.next()) {
        nrs.insert(preise.field(QStringLiteral("Nr")).asFloat());
        QVERIFY(preise.field(QStringLiteral("Preis")).asFloat() > 0);
        QVERIFY(!preise.field(QStringLiteral("Beschreibung")).asString().isEmpty());
    }
    QCOMPARE(nrs.size(), preise.recordCount());
}

QObject *newSchemaTest(TestDatabases *databases)
{
    return new TestSchema(databases);
}
