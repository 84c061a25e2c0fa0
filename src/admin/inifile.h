#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace admin {

// Represents one Windows ini file as read at one moment. The purpose of this class is to answer
// key look-ups by the rules of GetPrivateProfileString: section and key names compare without
// regard to case, the value is everything after the first "=", blanks around names and values
// are dropped, and a value enclosed in a matching pair of quotes loses them. The first of two
// equal sections or keys wins.
class IniFile
{
public:
    // A file that does not exist, cannot be read or is no plain file gives an ini file without
    // sections.
    static IniFile load(const QString &path);
    // The file's text as Windows-1252, as an ini file on an office desktop is written; UTF-8 or
    // UTF-16 when it begins with that encoding's byte-order mark.
    static IniFile parse(const QByteArray &bytes);

    std::optional<QString> value(const QString &section, const QString &key) const;

private:
    struct Key
    {
        QString name;
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Key> keys;
    };
    QList<Section> m_sections;
};

} // namespace admin
