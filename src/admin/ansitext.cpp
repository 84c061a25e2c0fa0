#include "admin/ansitext.h"

#include "admin/systemreason.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace admin {

namespace {

// The inverse of the decoder for the upper half of the code page, so that every byte a file
// held comes back as the same byte.
const QHash<char32_t, char> &upperHalf()
{
    static const QHash<char32_t, char> table = [] {
        QHash<char32_t, char> result;
        QByteArray bytes;
        for (int b = 0x80; b <= 0xff; ++b)
            bytes.append(char(b));
        const QString decoded = QStringDecoder("windows-1252")(bytes);
        if (decoded.size() == bytes.size()) {
            for (qsizetype i = 0; i < decoded.size(); ++i)
                result.insert(decoded.at(i).unicode(), bytes.at(i));
        }
        return result;
    }();
    return table;
}

// Calls f with each character of the text, a surrogate pair as one character.
template <class F> void forEachChar(const QString &text, F &&f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        f(c);
    }
}

bool isLineBreak(char32_t c)
{
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The byte of the code page for a character other than a line break.
std::optional<char> ansiByte(char32_t c)
{
    if (c < 0x80)
        return char(c);
    const auto &table = upperHalf();
    const auto found = table.constFind(c);
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

QString decodeAnsi(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252");
    const QString raw = decoder(bytes);
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\r')) {
            text += QLatin1Char('\n');
            if (i + 1 < raw.size() && raw.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            text += c;
        }
    }
    return text;
}

QByteArray encodeAnsi(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + text.size() / 16);
    forEachChar(text, [&bytes](char32_t c) {
        if (isLineBreak(c))
            bytes.append("\r\n");
        else
            bytes.append(ansiByte(c).value_or('?'));
    });
    return bytes;
}

QList<char32_t> unmappableChars(const QString &text)
{
    QList<char32_t> chars;
    forEachChar(text, [&chars](char32_t c) {
        if (!isLineBreak(c) && !ansiByte(c) && !chars.contains(c))
            chars.append(c);
    });
    return chars;
}

std::optional<QString> readAnsiText(const QString &path)
{
    // A pipe would block the window for good, and a device is no text file to replace on saving.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeAnsi(bytes);
}

bool writeAnsiText(const QString &path, const QString &text, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    if (::faccessat(AT_FDCWD, name.constData(), F_OK, AT_EACCESS) == 0 &&
        ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return fail(systemReason(errno));
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        return fail(fileReason(file, error));
    }
    const QByteArray bytes = encodeAnsi(text);
    // A write only fills Qt's buffer; a failure to write that out must stop the replacement too,
    // or a cut file would take the old one's place.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int error = errno;
        const QString why = fileReason(file, error);
        file.cancelWriting();
        file.commit();
        return fail(why);
    }
    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        return fail(fileReason(file, error));
    }
    return true;
}

} // namespace admin
