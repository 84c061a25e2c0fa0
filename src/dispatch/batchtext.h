#pragma once

#include "platform/db/rawrows.h"
#include "platform/db/value.h"

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <string>

namespace dispatch {

// Represents the texts of one batch's values as protocol and mail-merge file write them, in
// Windows-1252: amounts (Currency, Float) in German with two places ("1.234,50"), every other
// type as platform::db::value::toText gives it, null as nothing. The purpose of this class is
// converting each value once from the engine's own text; what the quick forms do not cover goes
// the long way through value::fromDb, so the bytes are the same either way. It keeps which days
// of the batch the local clock moves on. (A std::string: it appends in line, where a QByteArray
// goes through insert for every piece.)
class BatchText
{
public:
    // The protocol's code page, or UTF-8 for the mail-merge file (then texts go as stored).
    enum class Encoding
    {
        Ansi,
        Utf8
    };

    void appendValue(std::string &out, platform::db::FieldType type,
                     const platform::db::RawRow &row, int col, Encoding encoding = Encoding::Ansi);

private:
    bool appendIsoDateTime(std::string &out, QByteArrayView text);
    bool plainDay(const QDate &day);

    QHash<qint64, bool> m_plainDays;
};

// An amount held in ten-thousandths, as appendValue writes it.
void appendAmount(std::string &out, qint64 units);

// bytes (Windows-1252) as part of a protocol line: each line break (CR LF, a lone CR or a lone
// LF) as one blank, so that no value can begin a line of the protocol's own.
void appendProtocolField(std::string &out, QByteArrayView bytes);

// bytes as one field of the mail-merge file: in double quotes, doubled inside (see csvField).
void appendCsvField(std::string &out, QByteArrayView bytes);

} // namespace dispatch
