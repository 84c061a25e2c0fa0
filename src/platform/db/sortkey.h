#pragma once

#include <QByteArray>
#include <QString>

namespace platform::db {

// The key by which names are ordered and searched, as a German reader expects: case-insensitive,
// umlauts beside their base letters (ä as a, ö as o, ü as u), ß as ss, other accents dropped.
// Keys compare byte by byte (UTF-8), which SQLite and PostgreSQL (COLLATE "C") both do alike.
QString germanSortKey(const QString &text);
QByteArray germanSortKeyUtf8(const QString &text);

// The column that holds the key of a string field in the tables (maintained by Table).
QString sortKeyColumn(const QString &field);
bool isSortKeyColumn(const QString &column);
// The trigger (on PostgreSQL also its function) that empties the key of a row whose text a
// statement changed without the key.
QString sortKeyTriggerName(const QString &table, const QString &field);

} // namespace platform::db
