#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Reads an 8-bit ini file the way the office's programs always have: section and key names
// without regard to case, the value after the first "=", blanks trimmed, one matching pair of
// quotes removed, at most 2047 characters. A file that begins with a UTF-8 or UTF-16 byte-order
// mark is read in that encoding, every other one as Windows-1252. Only the first section of a
// name is searched and the first line of a key counts. A missing or unreadable file has no keys.
// The file is read once, when the reader is made; it is never written.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // "0x"/"0X" followed by hex digits, or a decimal whole number with an optional sign; anything
    // that is not a whole number in 32 bits gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;

    static constexpr int kMaxValueLength = 2047;

private:
    QString m_text;
};

// The integer rule alone, for tests and for callers that already hold the text.
bool parseIniInteger(const QString &text, int *value);

} // namespace platform
