/*
 * Asks the system whether the effective user may write a path and turns a refusal into a German
 * sentence. The two public functions differ only in the access bits they hand to the shared check.
 */
#include "platform/shell/writeaccess.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

QString userName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

QString problem(const QString &path, int mode, const QString &what)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The effective user decides, as for the open that follows.
    if (::faccessat(AT_FDCWD, QFile::encodeName(absolute).constData(), mode, AT_EACCESS) == 0)
        return {};
    // Both texts go in with one call, so a "%2" inside a name is not taken for a placeholder.
    return QStringLiteral("Der Benutzer %1 darf %2 nicht beschreiben.")
        .arg(userName(), what.arg(absolute));
}

} // namespace

QString fileWriteProblem(const QString &file, const QString &what)
{
    return problem(file, R_OK | W_OK, what);
}

QString folderWriteProblem(const QString &folder, const QString &what)
{
    // Making a file takes write and search permission on its folder; reading the folder is not
    // needed.
    return problem(folder, W_OK | X_OK, what);
}

} // namespace platform
