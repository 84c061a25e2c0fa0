#pragma once

#include "platform/core/errors.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

namespace accessimport {

// Every failure of reading an old database or of filling the new one; the message is German.
class ImportError : public platform::Error
{
public:
    using platform::Error::Error;
};

// One record of a CSV text: the fields' bytes, unquoted, side by side in one buffer.
struct CsvRecord
{
    QByteArray data;
    QVector<int> start;
    QVector<int> length;
    QVector<bool> quoted; // an unquoted empty field is a null, a quoted one an empty text

    int size() const { return int(start.size()); }
    QString text(int i) const { return QString::fromUtf8(data.constData() + start[i], length[i]); }
    QByteArrayView bytes(int i) const
    {
        return QByteArrayView(data.constData() + start[i], length[i]);
    }
    bool isNull(int i) const { return !quoted[i] && length[i] == 0; }
    void clear();
};

// Represents a CSV text as mdb-export writes it: fields separated by commas, texts in double
// quotes with doubled quotes inside, line breaks of memo texts kept as they are inside the
// quotes, records ended by LF, CR LF or a lone CR. The purpose of this class is to read
// such a text in one pass from a file or a running program, without holding more than a block.
class CsvReader
{
public:
    // Fills the buffer with up to `max` bytes; 0 at the end, -1 on a read error.
    using Pull = std::function<qint64(char *buffer, qint64 max)>;

    explicit CsvReader(Pull pull);

    // The next record; false at the end. Throws ImportError for a quote that is never closed or
    // text after a closing quote.
    bool next(CsvRecord &record);
    // The line on which the last record read began (1 for the first line).
    qint64 line() const { return m_recordLine; }

private:
    int get()
    {
        if (m_pos < m_end)
            return static_cast<unsigned char>(m_buffer[m_pos++]);
        return refill();
    }
    int refill();

    Pull m_pull;
    QByteArray m_buffer;
    qint64 m_pos = 0;
    qint64 m_end = 0;
    bool m_atEnd = false;
    qint64 m_line = 1;
    qint64 m_recordLine = 0;
};

} // namespace accessimport
