#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace admin {

// Text files of the office are 8-bit Windows-1252 with CR LF line ends. The editor works with
// "\n" only; these functions convert at the file boundary, in both directions.

// Decodes Windows-1252 and turns CR LF, lone CR and lone LF alike into "\n".
QString decodeAnsi(const QByteArray &bytes);
// Encodes to Windows-1252 with every "\n" (and the editor's line separator) as CR LF; a character
// the code page cannot hold becomes "?". Adds or removes no line break at the end.
QByteArray encodeAnsi(const QString &text);
// The characters of the text that the code page cannot hold, each once, in the order they first
// appear: what encodeAnsi would write as "?".
QList<char32_t> unmappableChars(const QString &text);

// The file's text, or nothing when it cannot be read or is no plain file (a folder, pipe or
// device).
std::optional<QString> readAnsiText(const QString &path);
// Replaces the file through a temporary file beside it, so a failed write leaves the old file
// whole. False when the file could not be written, with the reason in German in *reason. A file
// the user may not write is refused, although the folder would allow replacing it.
bool writeAnsiText(const QString &path, const QString &text, QString *reason = nullptr);

} // namespace admin
