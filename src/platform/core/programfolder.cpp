/*
 * Answers where the program lies, from two static overrides that win over Qt's application paths
 * as long as they are not empty.
 */
#include "platform/core/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

namespace {
QString &folderOverride()
{
    static QString value;
    return value;
}
QString &fileOverride()
{
    static QString value;
    return value;
}
} // namespace

QString programFolder()
{
    QString folder = folderOverride();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    // setProgramFolder stores a cleaned path without its trailing slash, so it is added here; a
    // root "/" stays single.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString programFile()
{
    return fileOverride().isEmpty() ? QCoreApplication::applicationFilePath() : fileOverride();
}

void setProgramFolder(const QString &folder)
{
    folderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

void setProgramFile(const QString &file)
{
    fileOverride() = file;
}

} // namespace platform
