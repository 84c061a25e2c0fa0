#include "fixture.h"

#include "platform/db/schema.h"

#include <QSqlQuery>

using namespace platform::db;

namespace {
FieldDef def(const char *name, FieldType type, int size = 0)
{
    FieldDef field;
    field.name = QString::fromLatin1(name);
    field.type = type;
    field.size = size;
    return field;
}
} // namespace

DbFixture::DbFixture(int rows)
{
    m_db = std::make_unique<Database>(QStringLiteral("Test"));
    m_db->setDatabaseName(m_dir.filePath(QStringLiteral("test.db")));
    m_db->setCreateIfMissing(true);
    createTable(*m_db, QStringLiteral("Preise"),
                {def("id", FieldType::AutoInc), def("Nr", FieldType::Float),
                 def("Beschreibung", FieldType::String, 20), def("Preis", FieldType::Currency),
                 def("Menge", FieldType::Integer), def("Gruppe", FieldType::Integer)});
    createIndex(*m_db, QStringLiteral("Preise"), QStringLiteral("Beschreibung"));
    createTable(*m_db, QStringLiteral("Gruppen"),
                {def("id", FieldType::AutoInc), def("Gruppe", FieldType::String, 20)});
    for (const char *name : {"Rot", "Grün", "Blau"})
        m_db->run(QStringLiteral("INSERT INTO Gruppen (Gruppe) VALUES (?)"),
                  {QString::fromUtf8(name)});
    const char *names[] = {"Anzeige", "Banner", "Chiffre",   "Druck",
                           "Eintrag", "Farbe",  "Gestaltung"};
    for (int i = 0; i < rows; ++i)
        m_db->run(
            QStringLiteral("INSERT INTO Preise (Nr, Beschreibung, Preis, Menge, Gruppe) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {double(i + 1), QString::fromUtf8(names[i % 7]), 10.5 * (i + 1), i * 10, (i % 3) + 1});
    m_groups = std::make_unique<Table>(m_db.get(), QStringLiteral("Gruppen"));
    m_groups->open();
    m_table = std::make_unique<Table>(m_db.get(), QStringLiteral("Preise"));
    FieldDef lookup;
    lookup.name = QStringLiteral("GruppenName");
    lookup.type = FieldType::Lookup;
    lookup.size = 20;
    lookup.keyField = QStringLiteral("Gruppe");
    lookup.lookupSource = m_groups.get();
    lookup.lookupKeyField = QStringLiteral("id");
    lookup.lookupResultField = QStringLiteral("Gruppe");
    m_table->addLookupField(lookup);
    m_table->open();
}

void DbFixture::addRows(int count)
{
    // One statement that counts the rows out itself: thousands of single inserts would take
    // most of the time of the test that asks for them.
    m_db->run(QStringLiteral("INSERT INTO Preise (Nr, Beschreibung, Preis) "
                             "WITH RECURSIVE n(i) AS (SELECT 0 WHERE ? > 0 UNION ALL "
                             "SELECT i + 1 FROM n WHERE i + 1 < ?) "
                             "SELECT CAST(i AS REAL), 'Posten ' || i, 1.0 FROM n"),
              {count, count});
}

QString DbFixture::stored(const QString &column, qint64 id)
{
    // The column name comes from the test itself, never from outside.
    QSqlQuery q = m_db->run(QStringLiteral("SELECT %1 FROM Preise WHERE id = ?").arg(column), {id});
    return q.next() ? q.value(0).toString() : QStringLiteral("<fehlt>");
}

int DbFixture::storedCount()
{
    QSqlQuery q = m_db->run(QStringLiteral("SELECT count(*) FROM Preise"));
    return q.next() ? q.value(0).toInt() : -1;
}

qint64 DbFixture::idAt(int row)
{
    return m_table->rowValue(row, m_table->fieldIndex(QStringLiteral("id"))).toLongLong();
}
