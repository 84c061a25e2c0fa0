#pragma once

#include "data/datasource.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QObject>

namespace data {

class TData;

// Represents the data module `DataF` (unit Faxdata): the connection to the offer database Angebot
// and the price list. The purpose of this class is to configure that connection from kalvor.ini
// and to hold the price table open for the whole run, for the price list window and the price pick.
class TDataF : public QObject
{
    Q_OBJECT

public:
    // The price table lies in VelmaroMDB, so `data` (the module made before) lends its connection.
    // Runs DataModuleCreate inside the handler guard: a failed open is shown, the module stays.
    explicit TDataF(TData &data, QObject *parent = nullptr);
    ~TDataF() override;

    static TDataF *instance();

    platform::db::Database *Faxdb = nullptr; // alias Angebot, kept open once made
    platform::db::Table *Anzpreise = nullptr;
    DataSource *Anzpreise1 = nullptr;

    void DataModuleCreate();

private:
    void destroyParts();
};

} // namespace data
