#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace platform {

// Represents the code page of the 8-bit texts of an old file. The purpose of this class is
// reading a dBASE table's texts as its language driver byte or the .cpg file beside it names
// them (DOS 437 and 850, Windows code pages, UTF-8, ...). What the system writes is always
// Windows-1252 (ansitext.h).
class CodePage
{
public:
    // Windows-1252.
    CodePage() = default;

    // The code page of a dBASE language driver byte. None (0), a byte that names no code page,
    // and one that cannot be read here all give Windows-1252, as such tables were read before.
    static CodePage ofLanguageDriver(int id);
    // The code page that a .cpg file's text names: "1252", "ANSI 1252", "OEM 850", "CP437",
    // "UTF-8", "88591", "LDID/2", or an encoding's own name; nullopt for a name unknown here.
    static std::optional<CodePage> named(const QByteArray &text);

    bool isWindows1252() const { return m_name.isEmpty(); }
    // As a message names it: "Windows-1252", "IBM850", "UTF-8".
    QString name() const;
    QString decode(const QByteArray &bytes) const;

private:
    static std::optional<CodePage> ofNumber(int number);
    static std::optional<CodePage> ofEncoding(const QByteArray &encoding);

    QByteArray m_name; // empty: Windows-1252
    // The characters of the bytes 0x80 to 0xFF of a code page of one byte per character, whose
    // bytes below 0x80 are ASCII; none for the others (UTF-8, the East Asian ones).
    std::shared_ptr<const std::array<char16_t, 128>> m_high;
};

} // namespace platform
