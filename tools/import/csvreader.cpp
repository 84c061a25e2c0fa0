#include "csvreader.h"

#include <algorithm>
#include <cstring>

namespace accessimport {

namespace {
constexpr int kEnd = -1;
constexpr qint64 kBlock = 1 << 20;
} // namespace

void CsvRecord::clear()
{
    // resize keeps the capacity: a record's buffers are reused for the next one.
    data.resize(0);
    start.resize(0);
    length.resize(0);
    quoted.resize(0);
}

CsvReader::CsvReader(Pull pull) : m_pull(std::move(pull))
{
    m_buffer.resize(kBlock);
}

int CsvReader::refill()
{
    if (m_atEnd)
        return kEnd;
    const qint64 n = m_pull(m_buffer.data(), m_buffer.size());
    if (n < 0)
        throw ImportError(QStringLiteral("Die Daten lassen sich nicht lesen."));
    if (n == 0) {
        m_atEnd = true;
        return kEnd;
    }
    m_pos = 1;
    m_end = n;
    return static_cast<unsigned char>(m_buffer[0]);
}

bool CsvReader::next(CsvRecord &record)
{
    record.clear();
    int c = get();
    if (c == kEnd)
        return false;
    m_recordLine = m_line;
    for (;;) {
        const int fieldStart = int(record.data.size());
        bool quoted = false;
        if (c == '"') {
            quoted = true;
            for (;;) {
                // The text up to the next quote at once; line breaks inside count as lines.
                const char *from = m_buffer.constData() + m_pos;
                const qint64 left = m_end - m_pos;
                const auto *quote = static_cast<const char *>(std::memchr(from, '"', size_t(left)));
                const qint64 span = quote ? quote - from : left;
                record.data.append(from, span);
                m_line += std::count(from, from + span, '\n');
                m_pos += span;
                c = get();
                if (c == kEnd)
                    throw ImportError(QStringLiteral("Zeile %1: Ein Anführungszeichen wird nicht "
                                                     "geschlossen.")
                                          .arg(m_recordLine));
                if (c != '"') {
                    // The first byte of a new block.
                    if (c == '\n')
                        ++m_line;
                    record.data.append(char(c));
                    continue;
                }
                c = get();
                if (c != '"')
                    break;
                record.data.append('"');
            }
            if (c != ',' && c != '\n' && c != '\r' && c != kEnd)
                throw ImportError(QStringLiteral("Zeile %1: Nach dem schließenden "
                                                 "Anführungszeichen folgt noch Text.")
                                      .arg(m_line));
        } else {
            // A CR outside quotes ends the record, as after a quoted field: with the LF after
            // it or alone, as old files end their lines.
            while (c != ',' && c != '\n' && c != '\r' && c != kEnd) {
                record.data.append(char(c));
                // The rest of the field within the block at once.
                const char *from = m_buffer.constData() + m_pos;
                const char *end = m_buffer.constData() + m_end;
                const char *stop = from;
                while (stop < end && *stop != ',' && *stop != '\n' && *stop != '\r')
                    ++stop;
                record.data.append(from, stop - from);
                m_pos += stop - from;
                c = get();
            }
        }
        record.start.append(fieldStart);
        record.length.append(int(record.data.size()) - fieldStart);
        record.quoted.append(quoted);
        if (c == ',') {
            c = get();
            continue;
        }
        if (c == '\r') {
            c = get();
            if (c != '\n' && c != kEnd)
                --m_pos; // a lone CR ends the record as well; the byte is the next one's
        }
        if (c == '\n')
            ++m_line;
        return true;
    }
}

} // namespace accessimport
