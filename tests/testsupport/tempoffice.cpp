/*
 * Points the program folder at a temporary directory while the object lives and resets it to
 * empty, not to an earlier value, at the end.
 */
#include "testsupport/tempoffice.h"

#include "platform/core/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

TempOffice::TempOffice()
{
    platform::setProgramFolder(m_dir.path());
}

TempOffice::~TempOffice()
{
    platform::setProgramFolder({});
}

QString TempOffice::path(const QString &relative) const
{
    // The folder itself comes back with a trailing slash, so a file name can be appended directly.
    return relative.isEmpty() ? m_dir.path() + QLatin1Char('/') : m_dir.filePath(relative);
}

void TempOffice::write(const QString &relative, const QByteArray &bytes) const
{
    const QString file = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace testsupport
