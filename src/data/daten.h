#pragma once

#include "data/datasource.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QObject>

namespace data {

// Represents the data module `Data` (unit Daten): the connection to the database VelmaroMDB and
// the staff table. The purpose of this class is to configure that connection from kalvor.ini at
// start-up, or to stop the program when no database path is configured.
class TData : public QObject
{
    Q_OBJECT

public:
    // Runs DataCreate inside the handler guard: a database that cannot be opened is shown in the
    // general error box and the module stays; a missing path throws platform::Halt.
    explicit TData(QObject *parent = nullptr);
    ~TData() override;

    // The module of this run, or null before it is made and after it is gone.
    static TData *instance();

    platform::db::Database *Datenbank =
        nullptr;                       // alias VelmaroMDB, closed when no record set uses it
    platform::db::Table *MA = nullptr; // staff, ordered by Name; nothing opens it
    DataSource *MA1 = nullptr;

    void DataCreate();

private:
    void destroyParts();
};

} // namespace data
