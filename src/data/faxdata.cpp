/*
 * Prepares the offer connection and opens the price table, which runs over the connection borrowed
 * from TData. DataModuleCreate only gives Faxdb its path and does not open it. Failures other than
 * Halt are kept as text, so the module survives them.
 */
#include "data/faxdata.h"

#include "data/daten.h"
#include "data/schema.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/text/inifile.h"

namespace data {

namespace {
TDataF *g_dataF = nullptr;
} // namespace

TDataF::TDataF(TData &data, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataF"));
    Faxdb = new platform::db::Database(angebotAlias(), this);
    Faxdb->setObjectName(QStringLiteral("Faxdb"));
    Faxdb->setKeepConnection(true);
    Anzpreise = new platform::db::Table(data.Datenbank, schema::anzpreise().name, this);
    Anzpreise->setObjectName(QStringLiteral("Anzpreise"));
    Anzpreise1 = new DataSource(Anzpreise, this);
    Anzpreise1->setObjectName(QStringLiteral("Anzpreise1"));

    g_dataF = this;
    try {
        DataModuleCreate();
    } catch (const platform::Halt &) {
        // ~TDataF does not run when the constructor throws, so without this instance() would
        // return a dangling pointer.
        destroyParts();
        g_dataF = nullptr;
        throw;
    } catch (...) {
        m_openFailure = platform::failureText(std::current_exception());
    }
}

TDataF::~TDataF()
{
    destroyParts();
    // A newer module may have taken the pointer; then it stays.
    if (g_dataF == this)
        g_dataF = nullptr;
}

void TDataF::destroyParts()
{
    // The table lets go of its connection before the connection goes.
    delete Anzpreise1;
    // The table still refers to TData's connection, so this module must go before TData does.
    delete Anzpreise;
    delete Faxdb;
    Anzpreise1 = nullptr;
    Anzpreise = nullptr;
    Faxdb = nullptr;
}

TDataF *TDataF::instance()
{
    return g_dataF;
}

void TDataF::DataModuleCreate()
{
    Faxdb->close();
    Faxdb->clearParams();
    const platform::IniFile ini(platform::programFolder() + QStringLiteral("kalvor.ini"));
    const QString path =
        ini.readString(QStringLiteral("db"), QStringLiteral("ABPath"), QStringLiteral("*"));
    // Without a path the connection has no database of its own; that is no error here.
    if (path != u"*")
        Faxdb->addParam(QStringLiteral("DATABASE NAME=") + path);
    // This opens Datenbank's table, not Faxdb, so a missing ABPath does not matter here.
    Anzpreise->open();
}

} // namespace data
