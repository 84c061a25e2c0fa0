#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace admin {

class IniFile;

// The seven fixed categories, in the order of the radio group; a category's index is also the
// name of its section in the ini file.
QStringList categoryCaptions();

// Only this many files per category can be held; later entries are not read.
constexpr int MaxEntries = 20;

// One file entry of a category as the ini file lists it: the caption of its tab and its path.
// It is what the window needs to show one tab and to read and save its file.
struct Entry
{
    QString caption;
    QString path; // as written in the ini file
};

// Entries n = 1, 2, ... of the category's section: caption key "<n>b", path key "<n>d", up to the
// first missing caption. A caption "*" counts as missing; a missing path gives "*".
QList<Entry> readEntries(const IniFile &ini, int category);

// The program's own ini file: the program file with its extension replaced by ".ini" (appended
// when the file name has none).
QString adminIniPath(const QString &programFile);

// The path to open for an entry. Office ini files were written on Windows, so a backslash
// separates folders just as a slash does.
QString localPath(const QString &entryPath);

} // namespace admin
