#include "platform/shell/documentopener.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace platform {

namespace {
DocumentOpener &openerOverride()
{
    static DocumentOpener opener;
    return opener;
}

QUrl toUrl(const QString &pathOrUrl)
{
    // "C:" or "/home" are paths; a scheme of two or more letters makes a URL.
    const QUrl url(pathOrUrl, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QDir::fromNativeSeparators(pathOrUrl));
}
} // namespace

bool openDocument(const QString &pathOrUrl)
{
    if (pathOrUrl.trimmed().isEmpty())
        return false;
    if (openerOverride())
        return openerOverride()(pathOrUrl);
    return QDesktopServices::openUrl(toUrl(pathOrUrl));
}

void setDocumentOpener(DocumentOpener opener)
{
    openerOverride() = std::move(opener);
}

} // namespace platform
