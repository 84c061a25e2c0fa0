/*
 * Maps a category index to the files its ini section lists, and derives the paths needed to reach
 * them. The index from the caption list becomes a section name, "0" to "6", and the numbered keys
 * below it become entries whose paths stay as written until they are converted for opening.
 */
#include "admin/categories.h"

#include "admin/inifile.h"

namespace admin {

QStringList categoryCaptions()
{
    return {
        QStringLiteral("Ini-Datei"),           QStringLiteral("Texte Anschreiben"),
        QStringLiteral("Texte Fax-AB"),        QStringLiteral("Texte Rechnungsfuß"),
        QStringLiteral("Texte Rechnungskopf"), QStringLiteral("Standorte"),
        QStringLiteral("Zeitungen"),
    };
}

QList<Entry> readEntries(const IniFile &ini, int category)
{
    const QString section = QString::number(category);
    QList<Entry> entries;
    // Numbering has to be gapless: with "1b" and "3b" but no "2b", only entry 1 is returned.
    for (int n = 1; n <= MaxEntries; ++n) {
        const auto caption = ini.value(section, QString::number(n) + QLatin1Char('b'));
        if (!caption || *caption == QLatin1String("*"))
            break;
        const auto path = ini.value(section, QString::number(n) + QLatin1Char('d'));
        entries.append(Entry{*caption, path.value_or(QStringLiteral("*"))});
    }
    return entries;
}

QString adminIniPath(const QString &programFile)
{
    // Without a slash lastIndexOf gives -1, so the name starts at 0. In "/opt/a.d/prog" the name
    // starts at 9 and the dot is at 6, so ".ini" is appended.
    const qsizetype nameStart = programFile.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = programFile.lastIndexOf(QLatin1Char('.'));
    // A leading dot marks a hidden file on Linux, not an extension.
    if (dot > nameStart)
        return programFile.left(dot) + QStringLiteral(".ini");
    return programFile + QStringLiteral(".ini");
}

QString localPath(const QString &entryPath)
{
    QString path = entryPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace admin
