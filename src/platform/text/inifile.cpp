/*
 * Decodes an ini file once into m_text and scans that text from its start for each key asked.
 * readString takes the view that findValue returns, strips the quotes, limits the length and hands
 * out a copy. readInteger sends that string through parseIniInteger and gives the default when it
 * does not parse. Nothing is indexed, so each lookup costs a scan up to the key or the end of its
 * section.
 */
#include "platform/text/inifile.h"

#include "platform/text/ansitext.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <limits>
#include <optional>

namespace platform {

namespace {

// Beyond this a file is no configuration file; read no further than this, never hang on it.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// Lines are split at LF alone, so the CR of a CR LF end has to be taken off by trimming.
bool isTrimmed(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\0';
}

QStringView trimmed(QStringView v)
{
    while (!v.isEmpty() && isTrimmed(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isTrimmed(v.back()))
        v.chop(1);
    return v;
}

// Windows editors save an ini file with a byte-order mark when asked for UTF-8 or "Unicode";
// without a mark it is the office's 8-bit text.
QString decodeIniText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes.sliced(2));
    return decodeAnsi(bytes);
}

// Returns a view into text, which must outlive the result. A key with nothing after "=" is found
// and gives an empty view, whereas nullopt means that there is no such key.
std::optional<QStringView> findValue(const QString &text, const QString &section,
                                     const QString &key)
{
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    bool sectionSeen = false;
    bool inSection = false;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = text.indexOf(u'\n', pos);
        // The last line may lack its LF; pos then becomes n + 1 and ends the loop.
        if (end < 0)
            end = n;
        const QStringView line = trimmed(QStringView(text).sliced(pos, end - pos));
        pos = end + 1;
        if (line.isEmpty())
            continue;
        if (line.front() == u'[') {
            if (inSection)
                return std::nullopt; // only the first section of that name is searched
            const qsizetype close = line.indexOf(u']');
            // A header without "]" still counts, its name running to the end of the line. Anything
            // after "]" is ignored.
            const QStringView name =
                trimmed(close < 0 ? line.sliced(1) : line.sliced(1, close - 1));
            inSection = !sectionSeen && name.compare(wantedSection, Qt::CaseInsensitive) == 0;
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        // Comment lines need no case of their own: ";Pfad=x" has the key ";Pfad" and so does not
        // match "Pfad".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (trimmed(line.first(eq)).compare(wantedKey, Qt::CaseInsensitive) == 0)
            return trimmed(line.sliced(eq + 1));
    }
    return std::nullopt;
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

IniFile::IniFile(const QString &path)
{
    QFile file(path);
    // On failure m_text stays empty, so later lookups end in their defaults.
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
        m_text = decodeIniText(file.read(kMaxFileSize));
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const std::optional<QStringView> found = findValue(m_text, section, key);
    if (!found)
        return defaultValue;
    QStringView value = *found;
    // A single quote character is both first and last, so the size test is what keeps it as a
    // value. Blanks inside the quotes survive, since trimming came before: "' a '" gives " a ".
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    qsizetype length = std::min<qsizetype>(value.size(), kMaxValueLength);
    // Runs only when the value was cut, so length is 2047 here and the index is valid.
    if (length < value.size() && value.at(length - 1).isHighSurrogate())
        --length; // a character beyond the 16-bit range is kept whole or not at all
    return value.first(length).toString();
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = 0;
    // A missing key arrives as an empty text, which does not parse, and so takes the same way to
    // the default as a malformed number.
    return parseIniInteger(readString(section, key, QString()), &value) ? value : defaultValue;
}

// Writes *value only on success; a caller's variable is untouched when this returns false.
bool parseIniInteger(const QString &text, int *value)
{
    if (text.size() > 2 && text.at(0) == QLatin1Char('0') &&
        (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'))) {
        // Hexadecimal: up to eight digits after any leading zeros, read as the 32-bit pattern
        // they spell.
        QStringView digits = QStringView(text).sliced(2);
        // Stops at one digit so that "0x0" still has its zero to read.
        while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
            digits = digits.sliced(1);
        if (digits.size() > 8)
            return false;
        // Eight digits fill the 32 bits exactly and cannot overflow. Through the signed cast
        // "0xFFFFFFFF" gives -1.
        quint32 result = 0;
        for (QChar c : digits) {
            const int d = hexDigit(c.unicode());
            if (d < 0)
                return false;
            result = result * 16 + static_cast<quint32>(d);
        }
        *value = static_cast<qint32>(result);
        return true;
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 result = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c - u'0');
        // Lets 2147483648 through for now, because with a minus sign it is the smallest valid
        // number. Testing after each digit also keeps a long row of digits from overflowing the 64
        // bits.
        if (result > qint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
    }
    if (negative)
        result = -result;
    // Here the sign is known: "-2147483648" passes and "2147483648" is refused.
    if (result > std::numeric_limits<qint32>::max() || result < std::numeric_limits<qint32>::min())
        return false;
    *value = static_cast<int>(result);
    return true;
}

} // namespace platform
