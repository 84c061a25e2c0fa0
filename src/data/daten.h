#pragma once

#include "data/datasource.h"
#include "platform/core/errors.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QObject>
#include <optional>

namespace data {

// Thrown by the module `Data` when kalvor.ini names no database: the program cannot start. The
// purpose of this class is to let the start-up tell the user why before it stops.
class DatabasePathMissing : public platform::Halt
{
public:
    DatabasePathMissing() : platform::Halt(1) {}
    QString message() const { return QStringLiteral("Der Pfad der Datenbank ist ungültig."); }
};

// Represents the data module `Data` (unit Daten): the connection to the database VelmaroMDB and
// the staff table. The purpose of this class is to configure that connection from kalvor.ini at
// start-up, or to stop the program when no database path is configured.
class TData : public QObject
{
    Q_OBJECT

public:
    // Runs DataCreate: a database that cannot be opened leaves its text in openFailure() and the
    // module stays; a missing path throws DatabasePathMissing.
    explicit TData(QObject *parent = nullptr);
    ~TData() override;

    // The module of this run, or null before it is made and after it is gone.
    static TData *instance();

    platform::db::Database *Datenbank =
        nullptr;                       // alias VelmaroMDB, closed when no record set uses it
    platform::db::Table *MA = nullptr; // staff, ordered by Name; nothing opens it
    DataSource *MA1 = nullptr;

    void DataCreate();
    // Why the open at creation failed, for the general error box; nothing when it worked.
    const std::optional<QString> &openFailure() const { return m_openFailure; }

private:
    void destroyParts();

    std::optional<QString> m_openFailure;
};

} // namespace data
