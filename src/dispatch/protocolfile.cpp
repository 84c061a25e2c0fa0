#include "dispatch/protocolfile.h"

#include "platform/core/errors.h"
#include "platform/core/systemreason.h"
#include "platform/text/ansitext.h"
#include "platform/text/localetext.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace dispatch {

namespace {

const QString kFolder = QStringLiteral("Protokoll");

[[noreturn]] void fileError(const QString &what, const QString &path, const QString &reason)
{
    throw platform::Error(
        QStringLiteral("%1 „%2“: %3").arg(what, QDir::toNativeSeparators(path), reason));
}

// The short code as part of a file name: whatever it holds, the name stays in its folder.
QString fileNamePart(const QString &code)
{
    QString part = code;
    for (QChar &c : part)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    return part;
}

} // namespace

QString protocolDateTime(const QDateTime &when)
{
    return platform::dateTimeText(when);
}

QString protocolFileName(const QString &userCode, const QDate &day, int counter)
{
    // Built from the date itself, so the stamp is yyyymmdd whatever the locale writes.
    return QStringLiteral("%1/%2-%3_%4.txt")
        .arg(kFolder, fileNamePart(userCode), day.toString(QStringLiteral("yyyyMMdd")))
        .arg(counter);
}

QString ProtocolFile::create(const QString &folder, const QString &userCode, const QDate &day)
{
    const QDir base(folder);
    // A folder that cannot be made shows up as the file that cannot be created.
    base.mkpath(kFolder);
    for (int counter = 1;; ++counter) {
        const QString name = protocolFileName(userCode, day, counter);
        QFile file(base.filePath(name));
        if (file.exists())
            continue;
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // Another run took the name between the check and the creation: the next one.
        if (file.exists())
            continue;
        fileError(QStringLiteral("Die Protokolldatei kann nicht angelegt werden:"), file.fileName(),
                  file.errorString());
    }
}

void ProtocolFile::write(const QString &path, const QStringList &lines, bool append)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += platform::encodeAnsi(line) + "\r\n";
    write(path, bytes, append);
}

void ProtocolFile::write(const QString &path, const QByteArray &bytes, bool append)
{
    QFile file(path);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
    errno = 0;
    if (!file.open(mode))
        fileError(QStringLiteral("Die Protokolldatei kann nicht geöffnet werden:"), path,
                  platform::fileReason(file, errno));
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush())
        fileError(QStringLiteral("Die Protokolldatei kann nicht geschrieben werden:"), path,
                  platform::fileReason(file, errno));
    errno = 0;
    file.close();
    if (file.error() != QFileDevice::NoError)
        fileError(QStringLiteral("Die Protokolldatei kann nicht geschlossen werden:"), path,
                  platform::fileReason(file, errno));
}

} // namespace dispatch
