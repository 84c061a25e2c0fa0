/*
 * Checks the needs in order and turns the first one the effective user lacks into a German
 * message; an empty list gives an empty text.
 */
#include "platform/core/writeaccess.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

QString userName()
{
    // getpwuid gives null for a user id without an entry; the message then shows the number.
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

} // namespace

QString missingWriteRight(const QList<WriteNeed> &needs)
{
    for (const WriteNeed &need : needs) {
        const QString absolute = QFileInfo(need.path).absoluteFilePath();
        // Making a file in a folder takes search permission besides write permission.
        const int mode = need.folder ? W_OK | X_OK : R_OK | W_OK;
        // The effective user decides, as for the open that follows.
        if (::faccessat(AT_FDCWD, QFile::encodeName(absolute).constData(), mode, AT_EACCESS) == 0)
            continue;
        return QStringLiteral("Der Benutzer %1 darf %2 nicht beschreiben. Die Systembetreuung "
                              "gibt der Gruppe der Mitarbeiter das Schreibrecht darauf (siehe "
                              "Betriebsanleitung, Rechte des Büroordners).")
            .arg(userName(), need.what.arg(absolute));
    }
    return {};
}

} // namespace platform
