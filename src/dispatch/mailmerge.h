#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace dispatch {

// The fields of a batch's mail-merge file, in column order: what a letter needs.
QStringList mailMergeFields();

// One field as the mail-merge file writes it: in double quotes (doubled inside) when it holds
// ";", a double quote or a line break.
QString csvField(const QString &text);

// Writes the batch as Serienbrief/<documentKey>.csv below folder, replacing the old file at once
// (a reader sees the old file or the new one, never half of it): Windows-1252, CR LF, ";" between
// fields, a header line of the field names, then one line per record. Throws platform::Error
// naming the file and the reason. Returns the path written.
QString writeMailMerge(const QString &folder, const QString &documentKey,
                       const QVector<QStringList> &records);
// The same with the record lines already written: Windows-1252, fields quoted, each line ended
// by CR LF; the header line goes before them.
QString writeMailMerge(const QString &folder, const QString &documentKey, const QByteArray &lines);

} // namespace dispatch
