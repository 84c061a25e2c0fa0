#pragma once

#include "data/datasource.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QObject>
#include <optional>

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
    // Runs DataModuleCreate: a failed open leaves its text in openFailure(), the module stays.
    explicit TDataF(TData &data, QObject *parent = nullptr);
    ~TDataF() override;

    static TDataF *instance();

    platform::db::Database *Faxdb = nullptr; // alias Angebot, kept open once made
    platform::db::Table *Anzpreise = nullptr;
    DataSource *Anzpreise1 = nullptr;

    void DataModuleCreate();
    // Why the open at creation failed, for the general error box; nothing when it worked.
    const std::optional<QString> &openFailure() const { return m_openFailure; }

private:
    void destroyParts();

    std::optional<QString> m_openFailure;
};

} // namespace data
