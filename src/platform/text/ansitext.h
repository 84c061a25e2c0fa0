#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Text of the office's files: Windows-1252 bytes, CR LF line ends. Characters that the code
// page cannot hold are written as "?".
QString decodeAnsi(const QByteArray &bytes);
QByteArray encodeAnsi(const QString &text);

// Splits at CR LF, a lone CR or a lone LF. The break that ends the last line adds no item, every
// other empty line is an item, nothing is trimmed; empty text gives an empty list.
QStringList splitLines(const QString &text);

// Reads a whole text list; a missing or unreadable file, or one that is no plain file (a folder,
// pipe or device), gives ok = false and an empty list.
QStringList readAnsiLines(const QString &path, bool *ok = nullptr);

// Writes lines, each ended by CR LF; appends when asked. Returns false when the write failed or
// the path is something other than a plain file.
bool writeAnsiLines(const QString &path, const QStringList &lines, bool append = false);

} // namespace platform
