#pragma once

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"

#include <QTemporaryDir>
#include <memory>

// A SQLite file with a small price table and a group table, as the grid and the controls see
// them: Preise(id, Nr, Beschreibung[20], Preis currency, Menge, Gruppe) and Gruppen(id, Gruppe).
class DbFixture
{
public:
    explicit DbFixture(int rows = 5);

    platform::db::Database &db() { return *m_db; }
    platform::db::Table &table() { return *m_table; }
    platform::db::Table &groups() { return *m_groups; }

    // What is stored, read past every record set.
    QString stored(const QString &column, qint64 id);
    int storedCount();
    qint64 idAt(int row);    // id of the table's row, read through the table
    void addRows(int count); // more rows in one transaction: "Posten n"

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::db::Database> m_db;
    std::unique_ptr<platform::db::Table> m_table;
    std::unique_ptr<platform::db::Table> m_groups;
};
