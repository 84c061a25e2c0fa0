#pragma once

#include "dispatch/batchtext.h"
#include "platform/db/rawrows.h"
#include "platform/db/value.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <string>

namespace dispatch {

// The fields of a batch's mail-merge file, in column order: what a letter needs.
QStringList mailMergeFields();

// One field as the mail-merge file writes it: always in double quotes, doubled inside, so that
// a word processor takes every field as text (a postcode 04109 keeps its zero).
QString csvField(const QString &text);

// Represents the record lines of a batch's mail-merge file, built from the rows as the engine
// hands them over: UTF-8, every field quoted, ";" between fields, CR LF after each record. The
// purpose of this class is that every character the database holds reaches the letter.
class MailMergeRecords
{
public:
    // types: of the selected columns; at: the selected column of each mail-merge field.
    MailMergeRecords(QVector<platform::db::FieldType> types, QVector<int> at);
    void append(const platform::db::RawRow &row);
    QByteArray bytes() const;
    qsizetype count() const { return m_count; }

private:
    QVector<platform::db::FieldType> m_types;
    QVector<int> m_at;
    BatchText m_convert;
    std::string m_lines;
    std::string m_value;
    qsizetype m_count = 0;
};

// Writes the batch as Serienbrief/<documentKey>.csv below folder, replacing the old file at once
// (a reader sees the old file or the new one, never half of it): UTF-8 with a byte order mark,
// CR LF, a header line of the field names, then the record lines as MailMergeRecords wrote
// them. Throws platform::Error naming the file and the reason. Returns the path written.
QString writeMailMerge(const QString &folder, const QString &documentKey, const QByteArray &lines);
// The same for records given as texts, one list of field values per record.
QString writeMailMerge(const QString &folder, const QString &documentKey,
                       const QVector<QStringList> &records);

// Opens the letter document that section [Word] names for documentKey (value as read, "*"
// when missing): a relative path counts from the program folder. A missing key opens nothing
// and says nothing; a document that is not there, or that no program opens, is reported in a
// warning. Returns whether a program was asked to open it.
bool openLetterDocument(const QString &value, const QString &documentKey);

} // namespace dispatch
