/*
 * Builds the main connection and the staff table, then has DataCreate read the path from
 * kalvor.ini and open the database. A Halt takes the half-built module down and travels on to the
 * caller; other failures become text and the module stays. instance() hands out the module last
 * constructed.
 */
#include "data/daten.h"

#include "data/schema.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/text/inifile.h"

namespace data {

namespace {
TData *g_data = nullptr;
} // namespace

TData::TData(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Data"));
    Datenbank = new platform::db::Database(velmaroAlias(), this);
    Datenbank->setObjectName(QStringLiteral("Datenbank"));
    Datenbank->setKeepConnection(false);
    MA = new platform::db::Table(Datenbank, schema::ma().name, this);
    MA->setObjectName(QStringLiteral("MA"));
    MA->setIndexFieldNames(QStringLiteral("Name"));
    MA1 = new DataSource(MA, this);
    MA1->setObjectName(QStringLiteral("MA1"));

    g_data = this;
    try {
        DataCreate();
    } catch (const platform::Halt &) {
        // A throwing constructor never reaches ~TData, so the parts and the global pointer are
        // cleared here.
        destroyParts();
        g_data = nullptr;
        throw;
    } catch (...) {
        m_openFailure = platform::failureText(std::current_exception());
    }
}

TData::~TData()
{
    destroyParts();
    if (g_data == this)
        g_data = nullptr;
}

void TData::destroyParts()
{
    // The table lets go of its connection before the connection goes.
    delete MA1;
    delete MA;
    delete Datenbank;
    MA1 = nullptr;
    MA = nullptr;
    Datenbank = nullptr;
}

TData *TData::instance()
{
    return g_data;
}

void TData::DataCreate()
{
    // Emptying the parameters first keeps a repeated call from adding a second DATABASE NAME.
    Datenbank->close();
    Datenbank->clearParams();
    const platform::IniFile ini(platform::programFolder() + QStringLiteral("kalvor.ini"));
    const QString path =
        ini.readString(QStringLiteral("db"), QStringLiteral("Path"), QStringLiteral("*"));
    // The default "*" marks a missing entry.
    if (path == u"*")
        throw DatabasePathMissing();
    Datenbank->addParam(QStringLiteral("DATABASE NAME=") + path);
    Datenbank->open();
}

} // namespace data
