/*
 * Looks up single settings in kalvor.ini: each reader builds the path, opens a temporary IniFile
 * and passes the fallback for its key.
 */
#include "app/kalvorini.h"

#include "platform/core/programfolder.h"
#include "platform/text/inifile.h"

namespace app {

namespace {
const QString kDb = QStringLiteral("db");
}

QString kalvorIniPath()
{
    // No separator is inserted here, so the folder text must already end with one.
    return platform::programFolder() + QStringLiteral("kalvor.ini");
}

QString readDatabasePath()
{
    return platform::IniFile(kalvorIniPath())
        .readString(kDb, QStringLiteral("Path"), QStringLiteral("*"));
}

QString readOfferDatabasePath()
{
    return platform::IniFile(kalvorIniPath())
        .readString(kDb, QStringLiteral("ABPath"), QStringLiteral("*"));
}

int readNumberMinimum()
{
    return platform::IniFile(kalvorIniPath()).readInteger(kDb, QStringLiteral("min"), 0);
}

QString readNumberCondition()
{
    return platform::IniFile(kalvorIniPath())
        .readString(kDb, QStringLiteral("minsql"), QStringLiteral("?50000"));
}

QString readTypeHint()
{
    return platform::IniFile(kalvorIniPath())
        .readString(QStringLiteral("Help"), QStringLiteral("typ"), QString());
}

// Joins both texts into the key: "A" and "B" look up "A-B". The two-argument arg() fills both
// places in one pass, so a "%2" inside typeText stays as it is.
QString readDispatchDocument(const QString &typeText, const QString &dispatchText)
{
    return platform::IniFile(kalvorIniPath())
        .readString(QStringLiteral("Word"), QStringLiteral("%1-%2").arg(typeText, dispatchText),
                    QStringLiteral("*"));
}

} // namespace app
