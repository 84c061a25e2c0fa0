#include "admin/inifile.h"

#include "admin/ansitext.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace admin {

namespace {

// Only blanks and tabs count: GetPrivateProfileString leaves other characters in place.
QString trimBlanks(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && (s.at(begin) == QLatin1Char(' ') || s.at(begin) == QLatin1Char('\t')))
        ++begin;
    while (end > begin && (s.at(end - 1) == QLatin1Char(' ') || s.at(end - 1) == QLatin1Char('\t')))
        --end;
    return s.mid(begin, end - begin);
}

QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// Windows editors save an ini file with a byte-order mark when asked for UTF-8 or "Unicode";
// without a mark it is the office's 8-bit text.
QString decodeIniText(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.sliced(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringConverter::Utf16LE)(bytes.sliced(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringConverter::Utf16BE)(bytes.sliced(2));
    else
        return decodeAnsi(bytes);
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

} // namespace

IniFile IniFile::load(const QString &path)
{
    // A pipe in the file's place would block the window for good.
    if (!QFileInfo(path).isFile())
        return IniFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IniFile();
    return parse(file.readAll());
}

IniFile IniFile::parse(const QByteArray &bytes)
{
    IniFile ini;
    // Index of the section the following keys belong to; -1 before the first section and in a
    // repeated section, whose keys Windows never finds.
    qsizetype current = -1;
    const QStringList lines = decodeIniText(bytes).split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = trimBlanks(rawLine);
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = trimBlanks(line.mid(1, close < 0 ? -1 : close - 1));
            const bool repeated = std::any_of(
                ini.m_sections.cbegin(), ini.m_sections.cend(), [&name](const Section &s) {
                    return s.name.compare(name, Qt::CaseInsensitive) == 0;
                });
            current = -1;
            if (!repeated) {
                ini.m_sections.append(Section{name, {}});
                current = ini.m_sections.size() - 1;
            }
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (current < 0 || equals <= 0)
            continue;
        const QString key = trimBlanks(line.left(equals));
        if (key.isEmpty())
            continue;
        ini.m_sections[current].keys.append(Key{key, unquote(trimBlanks(line.mid(equals + 1)))});
    }
    return ini;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    for (const Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const Key &k : s.keys) {
            if (k.name.compare(key, Qt::CaseInsensitive) == 0)
                return k.value;
        }
    }
    return std::nullopt;
}

} // namespace admin
