#include "dispatch/mailmerge.h"

#include "platform/core/errors.h"
#include "platform/text/ansitext.h"

#include <QDir>
#include <QSaveFile>

namespace dispatch {

QStringList mailMergeFields()
{
    return {QStringLiteral("KDNr"),       QStringLiteral("Anrede"),    QStringLiteral("Vorname"),
            QStringLiteral("Name"),       QStringLiteral("Name2"),     QStringLiteral("Strasse"),
            QStringLiteral("PLZ"),        QStringLiteral("Ort"),       QStringLiteral("Telefax"),
            QStringLiteral("email"),      QStringLiteral("Telefon"),   QStringLiteral("Typ"),
            QStringLiteral("Rubrik"),     QStringLiteral("Laufzeit"),  QStringLiteral("Preis"),
            QStringLiteral("Folgemonat"), QStringLiteral("Laufzeit2"), QStringLiteral("Preis2"),
            QStringLiteral("Groesse"),    QStringLiteral("Vermittler"),
            QStringLiteral("Bearbeiter")};
}

QString csvField(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {

QByteArray mergeLine(const QStringList &fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields)
        out.append(csvField(f));
    return platform::encodeAnsi(out.join(u';')) + "\r\n";
}

} // namespace

QString writeMailMerge(const QString &folder, const QString &documentKey,
                       const QVector<QStringList> &records)
{
    QByteArray lines;
    for (const QStringList &record : records)
        lines += mergeLine(record);
    return writeMailMerge(folder, documentKey, lines);
}

QString writeMailMerge(const QString &folder, const QString &documentKey, const QByteArray &lines)
{
    const QDir base(folder);
    base.mkpath(QStringLiteral("Serienbrief"));
    // The key comes from two text lists; a "/" in it must not reach another folder.
    QString name = documentKey;
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    const QString path = base.filePath(QStringLiteral("Serienbrief/") + name + QStringLiteral(".csv"));
    const auto fail = [&](const QString &reason) {
        throw platform::Error(QStringLiteral("Die Serienbriefdatei „%1“ kann nicht geschrieben "
                                             "werden: %2")
                                  .arg(QDir::toNativeSeparators(path), reason));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    const QByteArray header = mergeLine(mailMergeFields());
    if (file.write(header) != header.size() || file.write(lines) != lines.size() || !file.commit())
        fail(file.errorString());
    return path;
}

} // namespace dispatch
