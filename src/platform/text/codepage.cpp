/*
 * Turns a dBASE driver byte or the text of a .cpg file into a code page and decodes bytes with it.
 * Numbers and names lead to ofEncoding, where Qt's decoder decides whether an encoding can be read
 * at all. An empty name stands for Windows-1252 and is decoded by decodeAnsi. A code page with one
 * character per byte gets a table for its high half, built once and shared by copies; the rest are
 * decoded by Qt at each call.
 */
#include "platform/text/codepage.h"

#include "platform/text/ansitext.h"

#include <QStringDecoder>

namespace platform {

namespace {

// Language driver bytes of dBASE and their code pages, as dBASE, FoxPro and the BDE write them.
struct Driver
{
    quint8 id;
    quint16 codePage;
};
constexpr Driver kDrivers[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252},  {0x04, 10000}, {0x08, 865},   {0x0A, 850},
    {0x0B, 437},  {0x0D, 437},  {0x0E, 850},   {0x0F, 437},   {0x10, 850},   {0x11, 437},
    {0x12, 850},  {0x13, 932},  {0x14, 850},   {0x15, 437},   {0x16, 850},   {0x17, 865},
    {0x18, 437},  {0x19, 437},  {0x1A, 850},   {0x1B, 437},   {0x1C, 863},   {0x1D, 850},
    {0x1F, 852},  {0x22, 852},  {0x23, 852},   {0x24, 860},   {0x25, 850},   {0x26, 866},
    {0x37, 850},  {0x40, 852},  {0x4D, 936},   {0x4E, 949},   {0x4F, 950},   {0x50, 874},
    {0x57, 1252}, {0x58, 1252}, {0x59, 1252},  {0x64, 852},   {0x65, 866},   {0x66, 865},
    {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x6C, 863},   {0x78, 950},   {0x79, 949},
    {0x7A, 936},  {0x7B, 932},  {0x7C, 874},   {0x7D, 1255},  {0x7E, 1256},  {0x86, 737},
    {0x87, 852},  {0x88, 857},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250},
    {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},  {0xCC, 1257}};

bool allDigits(const QByteArray &text)
{
    // An empty text would pass the loop below and count as a number.
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

CodePage CodePage::ofLanguageDriver(int id)
{
    // Byte 0x02 gives 850 and so IBM850. When Qt does not offer the encoding, value_or falls back
    // to Windows-1252, the same as for a byte outside the list.
    for (const Driver &d : kDrivers)
        if (d.id == id)
            return ofNumber(d.codePage).value_or(CodePage());
    return {};
}

std::optional<CodePage> CodePage::ofNumber(int number)
{
    if (number == 1252)
        return CodePage();
    // The last digits pick the ISO 8859 part: 28592 - 28590 = 2 gives ISO-8859-2.
    if (number >= 28591 && number <= 28605)
        return ofEncoding("ISO-8859-" + QByteArray::number(number - 28590));
    switch (number) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
        return ofEncoding("windows-" + QByteArray::number(number));
    case 10000:
        return ofEncoding("macintosh");
    case 10006:
        return ofEncoding("x-mac-greek");
    case 10007:
        return ofEncoding("x-mac-cyrillic");
    case 10029:
        return ofEncoding("x-mac-centraleurroman");
    case 65001:
        return ofEncoding("UTF-8");
    default:
        break;
    }
    if (number >= 1250 && number <= 1258)
        return ofEncoding("windows-" + QByteArray::number(number));
    // 437 gives IBM437. The switch has to come first, since 874, 932, 936, 949 and 950 lie in this
    // range too but go by "windows-" names.
    if (number >= 100 && number < 1000)
        return ofEncoding("IBM" + QByteArray::number(number));
    return std::nullopt;
}

std::optional<CodePage> CodePage::ofEncoding(const QByteArray &encoding)
{
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid())
        return std::nullopt;
    CodePage page;
    page.m_name = encoding;
    // UTF-8 leaves before the probe: the bytes 0x80 to 0xFF in a row are not valid UTF-8, and one
    // replacement character for each would pass for a table.
    if (encoding.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
        encoding.compare("UTF8", Qt::CaseInsensitive) == 0)
        return page;
    // One character per byte: the high half from a table, the low half as ASCII, as the
    // office's old files hold it (the IBM tables would swap three control characters).
    QByteArray high(128, '\0');
    for (int i = 0; i < 128; ++i)
        high[i] = char(0x80 + i);
    const QString chars = decoder(high);
    // 128 characters for 128 bytes mean one character per byte. Any other count leaves m_high
    // unset, and decode() then gives the bytes to Qt.
    if (chars.size() == 128) {
        auto table = std::make_shared<std::array<char16_t, 128>>();
        for (int i = 0; i < 128; ++i)
            (*table)[i] = chars.at(i).unicode();
        page.m_high = std::move(table);
    }
    return page;
}

std::optional<CodePage> CodePage::named(const QByteArray &text)
{
    const QByteArray name = text.trimmed().toUpper();
    if (name.startsWith("LDID/")) {
        bool ok = false;
        const int id = name.mid(5).toInt(&ok);
        if (!ok)
            return std::nullopt;
        // A number unknown to the driver list still gives Windows-1252 here; only text that is no
        // number gives nullopt.
        return ofLanguageDriver(id);
    }
    if (name == "ANSI")
        return CodePage();
    if (name == "UTF-8" || name == "UTF8")
        return ofEncoding("UTF-8");
    // The forms of ESRI's and other tools' .cpg files: a number, perhaps after a word.
    QByteArray number = name;
    // Only the first matching word is cut, with the separators after it: "OEM 850" and "CP-850"
    // both become "850".
    for (const char *prefix : {"ANSI", "OEM", "WINDOWS", "CP", "DOS", "IBM"}) {
        if (number.startsWith(prefix)) {
            number = number.mid(int(qstrlen(prefix)));
            while (number.startsWith(' ') || number.startsWith('-') || number.startsWith('_'))
                number = number.mid(1);
            break;
        }
    }
    // Has to come before the plain number: "88591" becomes ISO-8859-1 here, while ofNumber knows
    // no 88591.
    if (number.startsWith("8859")) {
        QByteArray part = number.mid(4);
        if (part.startsWith('-'))
            part = part.mid(1);
        if (allDigits(part))
            return ofEncoding("ISO-8859-" + part);
    }
    // A number too large for int reads as 0, which ofNumber answers with nullopt.
    if (allDigits(number))
        return ofNumber(number.toInt());
    return ofEncoding(text.trimmed());
}

QString CodePage::name() const
{
    return m_name.isEmpty() ? QStringLiteral("Windows-1252") : QString::fromLatin1(m_name);
}

QString CodePage::decode(const QByteArray &bytes) const
{
    if (m_name.isEmpty())
        return decodeAnsi(bytes);
    if (m_high) {
        QString text(bytes.size(), Qt::Uninitialized);
        QChar *out = text.data();
        for (const char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            *out++ = QChar(b < 0x80 ? char16_t(b) : (*m_high)[b - 0x80]);
        }
        return text;
    }
    // A new decoder for each call, so that no half-read character carries over from the previous
    // text.
    QStringDecoder decoder(m_name.constData());
    return decoder(bytes);
}

} // namespace platform
