/*
 * Appends database cells as German display text to a byte string, in UTF-8 or Windows-1252, and
 * writes finished bytes as protocol or CSV fields. appendValue chooses by field type a quick path
 * that reads the raw bytes directly. A quick path takes just the forms it can convert itself;
 * otherwise appendSlow goes through the value a record set would hold. A path that refuses must
 * leave the output untouched, because the slow way then appends the whole value. The results of
 * plainDay are kept between calls.
 */
#include "dispatch/batchtext.h"

#include "platform/text/ansitext.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace dispatch {

namespace {

using platform::db::FieldType;
using platform::db::RawKind;
using platform::db::RawRow;

// Currency is held in whole ten-thousandths, so 12345678 means 1234.5678 and gives "1.234,57". A
// null value gives an empty text.
QString amountText(FieldType type, const QVariant &held)
{
    if (!held.isValid())
        return {};
    const double value =
        type == FieldType::Currency ? double(held.toLongLong()) / 10000.0 : held.toDouble();
    return QLocale(QLocale::German, QLocale::Germany).toString(value, 'f', 2);
}

// The long way: the value as a record set holds it, then its text.
void appendSlow(std::string &out, FieldType type, const RawRow &row, int col,
                BatchText::Encoding encoding)
{
    const QVariant held = platform::db::value::fromDb(type, row.raw(col));
    // Currency and Float get two decimals in German form; the other types use the record set's own
    // text.
    const QString text = type == FieldType::Currency || type == FieldType::Float
                             ? amountText(type, held)
                             : platform::db::value::toText(type, held);
    out += (encoding == BatchText::Encoding::Utf8 ? text.toUtf8() : platform::encodeAnsi(text))
               .toStdString();
}

// UTF-8 as it came, unless it is broken: then as Qt reads it (the broken bytes replaced).
void appendUtf8(std::string &out, QByteArrayView utf8)
{
    if (utf8.isValidUtf8())
        out.append(utf8.data(), size_t(utf8.size()));
    else
        out += QString::fromUtf8(utf8).toUtf8().toStdString();
}

// UTF-8 as Windows-1252: ASCII and the two-byte sequences (Latin-1 and a few others) here, the
// rest through encodeAnsi.
void appendText(std::string &out, QByteArrayView utf8)
{
    const qsizetype n = utf8.size();
    if (n == 0)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    // Plain ASCII is the same in both encodings, so the leading run is copied in one piece, and a
    // value without other characters is done here.
    qsizetype plain = 0;
    while (plain < n && p[plain] < 0x80)
        ++plain;
    out.append(utf8.data(), size_t(plain));
    if (plain == n)
        return;
    // Where this value begins in out, so that the long way can cut off what has been appended so
    // far.
    const size_t start = out.size() - size_t(plain);
    for (qsizetype i = plain; i < n; ++i) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out += char(b);
            continue;
        }
        // A lead byte of a two-byte sequence with a proper continuation byte. C0 and C1 are left
        // out because they are not valid in UTF-8.
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            // Five bits from the first byte, six from the second: C3 BC gives 0xFC, "ü".
            const char16_t c = char16_t(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
            ++i;
            // From A0 to FF Windows-1252 has the same codes as Unicode. Outside that range it
            // differs: U+0160 is the byte 8A, so encodeAnsi decides.
            if (c >= 0xA0 && c <= 0xFF)
                out += char(c);
            else
                out += platform::encodeAnsi(QString(QChar(c))).toStdString();
            continue;
        }
        // Longer sequences and broken ones: the whole value the long way.
        out.resize(size_t(start));
        // The euro sign, three bytes in UTF-8, leads here. The value is converted from its
        // beginning, hence the cut above.
        out += platform::encodeAnsi(QString::fromUtf8(utf8)).toStdString();
        return;
    }
}

// Pads with zeros: 7 with width 2 gives "07". The width may be at most 8, and value must not be
// negative.
void appendDigits(std::string &out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, size_t(width));
}

void appendWhole(std::string &out, qint64 value)
{
    char buffer[24];
    int at = sizeof buffer;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose positive
    // counterpart does not fit the signed type.
    quint64 size = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        buffer[--at] = char('0' + size % 10);
        size /= 10;
    } while (size);
    if (value < 0)
        buffer[--at] = '-';
    out.append(buffer + at, sizeof buffer - size_t(at));
}

// A whole number as PostgreSQL writes it: no sign but "-", no leading zero, no blank.
bool isPlainWhole(QByteArrayView t)
{
    // The text is later copied unchanged, so "007", "+5" and "-0" are refused. Up to 18 digits fit
    // 64 bits in any case.
    qsizetype i = t.startsWith('-') ? 1 : 0;
    const qsizetype digits = t.size() - i;
    if (digits < 1 || digits > 18 || (t[i] == '0' && digits > 1) || (i == 1 && t == "-0"))
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return true;
}

// An amount as PostgreSQL writes a NUMERIC: "-1234.5000"; false for any other form.
bool plainDecimal(QByteArrayView t, qint64 *units)
{
    // The result counts ten-thousandths: "-1234.5" gives 1234 and 5, the 5 is padded to 5000, and
    // units becomes -12345000.
    qsizetype i = t.startsWith('-') ? 1 : 0;
    const bool negative = i == 1;
    qint64 whole = 0;
    int wholeDigits = 0;
    // Digits are counted before they are summed: a long run of them must not overflow.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++wholeDigits)
        if (wholeDigits < 14)
            whole = whole * 10 + (t[i] - '0');
    // With 14 digits, whole * 10000 stays below 10^18 and fits a qint64.
    if (wholeDigits < 1 || wholeDigits > 14)
        return false;
    qint64 frac = 0;
    int fracDigits = 0;
    if (i < t.size()) {
        if (t[i] != '.')
            return false;
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++fracDigits)
            if (fracDigits < 4)
                frac = frac * 10 + (t[i] - '0');
        // A fifth decimal, a bare point at the end or a trailing character is refused rather than
        // rounded or ignored. units is written on success only.
        if (i < t.size() || fracDigits < 1 || fracDigits > 4)
            return false;
    }
    for (int d = fracDigits; d < 4; ++d)
        frac *= 10;
    const qint64 size = whole * 10000 + frac;
    *units = negative ? -size : size;
    return true;
}

} // namespace

void appendAmount(std::string &out, qint64 units)
{
    // Below 10^15 ten-thousandths a double is exact enough that rounding it to cents gives the
    // cents of the exact amount, except on a half cent, where the double's own digits decide;
    // there, and for a negative amount that rounds to nothing, the locale's own conversion.
    const bool negative = units < 0;
    const quint64 size = negative ? 0 - quint64(units) : quint64(units);
    // Rounds ten-thousandths to cents: (12345678 + 50) / 100 = 123457, written as "1.234,57".
    const quint64 cents = (size + 50) / 100;
    if (size >= 1000000000000000ULL || size % 100 == 50 || (negative && cents == 0)) {
        out += platform::encodeAnsi(QLocale(QLocale::German, QLocale::Germany)
                                        .toString(double(units) / 10000.0, 'f', 2))
                   .toStdString();
        return;
    }
    char buffer[32];
    int at = sizeof buffer;
    // The buffer is filled from its end, so the digits come out in reading order without being
    // reversed.
    const auto put = [&](char c) { buffer[--at] = c; };
    put(char('0' + cents % 10));
    put(char('0' + cents / 10 % 10));
    put(',');
    quint64 whole = cents / 100;
    int group = 0;
    do {
        // The point is set when a fourth digit follows, so 123 has none and 1234 becomes "1.234".
        if (group == 3) {
            put('.');
            group = 0;
        }
        put(char('0' + whole % 10));
        whole /= 10;
        ++group;
    } while (whole);
    if (negative)
        put('-');
    out.append(buffer + at, sizeof buffer - size_t(at));
}

// Whether every local time of the day exists once and keeps its numbers: no change of the
// offset from UTC on that day.
bool BatchText::plainDay(const QDate &day)
{
    // Remembered by day, since rows often repeat dates. An entry reflects the local time zone at
    // the time of its first lookup.
    const auto it = m_plainDays.constFind(day.toJulianDay());
    if (it != m_plainDays.cend())
        return *it;
    const QTime first(0, 0), last(23, 59, 59, 999);
    const QDateTime a(day, first), b(day, last);
    const bool plain = a.isValid() && b.isValid() && a.date() == day && b.date() == day &&
                       a.time() == first && b.time() == last &&
                       a.offsetFromUtc() == b.offsetFromUtc();
    m_plainDays.insert(day.toJulianDay(), plain);
    return plain;
}

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" (or with a "T") and either with fractions of a second, as
// the databases hand dates out; false for anything else.
bool BatchText::appendIsoDateTime(std::string &out, QByteArrayView t)
{
    // Reads len digits without checking the length of t, so the caller does that first. ok is only
    // ever cleared, which lets several calls share one flag.
    const auto num = [&](int from, int len, bool *ok) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char c = t[i];
            if (c < '0' || c > '9') {
                *ok = false;
                return 0;
            }
            v = v * 10 + (c - '0');
        }
        return v;
    };
    if (t.size() < 10 || t[4] != '-' || t[7] != '-')
        return false;
    bool ok = true;
    const int year = num(0, 4, &ok), month = num(5, 2, &ok), dayOfMonth = num(8, 2, &ok);
    if (!ok)
        return false;
    const QDate day(year, month, dayOfMonth);
    if (!day.isValid() || year < 1)
        return false;
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (t.size() > 10) {
        if (t.size() < 19 || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':')
            return false;
        hour = num(11, 2, &ok);
        minute = num(14, 2, &ok);
        second = num(17, 2, &ok);
        if (!ok)
            return false;
        if (t.size() > 19) {
            // A point needs at least one digit after it. Digits beyond the third are checked but
            // cut off: ".5" gives 500 ms, ".123456" gives 123.
            if (t[19] != '.' || t.size() < 21)
                return false;
            int digits = 0;
            for (qsizetype i = 20; i < t.size(); ++i, ++digits) {
                if (t[i] < '0' || t[i] > '9')
                    return false;
                if (digits < 3)
                    msec = msec * 10 + (t[i] - '0');
            }
            for (int d = digits; d < 3; ++d)
                msec *= 10;
        }
        if (!QTime::isValid(hour, minute, second, msec))
            return false;
    }
    // On a day with a time change, a local time may come out with other numbers, so the slow way
    // decides. Nothing has been appended up to here.
    if (!plainDay(day))
        return false;
    appendDigits(out, dayOfMonth, 2);
    out += '.';
    appendDigits(out, month, 2);
    out += '.';
    appendDigits(out, year, 4);
    // Midnight counts as a date without a time: "2025-03-04 00:00:00" gives "04.03.2025".
    // Milliseconds alone bring the time back, though they are not printed.
    if (hour || minute || second || msec) {
        out += ' ';
        appendDigits(out, hour, 2);
        out += ':';
        appendDigits(out, minute, 2);
        out += ':';
        appendDigits(out, second, 2);
    }
    return true;
}

// Null appends nothing. A case that breaks out of the switch has left out unchanged and ends in
// appendSlow.
void BatchText::appendValue(std::string &out, FieldType type, const RawRow &row, int col,
                            Encoding encoding)
{
    const RawKind kind = row.kind(col);
    if (kind == RawKind::Null)
        return;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (kind == RawKind::Text) {
            if (encoding == Encoding::Utf8)
                appendUtf8(out, row.text(col));
            else
                appendText(out, row.text(col));
            return;
        }
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        if (kind == RawKind::Integer) {
            appendWhole(out, row.integer(col));
            return;
        }
        if (kind == RawKind::Text) {
            const QByteArrayView t = row.text(col);
            if (isPlainWhole(t)) {
                out.append(t.data(), size_t(t.size()));
                return;
            }
        }
        break;
    case FieldType::DateTime:
        if (kind == RawKind::Text && appendIsoDateTime(out, row.text(col)))
            return;
        break;
    // Does not use appendSlow: an unusual form goes through fromDb, whose held value is again in
    // ten-thousandths, so both ways share appendAmount.
    case FieldType::Currency: {
        qint64 units = 0;
        if (kind == RawKind::Text && plainDecimal(row.text(col), &units)) {
            appendAmount(out, units);
            return;
        }
        const QVariant held = platform::db::value::fromDb(type, row.raw(col));
        if (held.isValid())
            appendAmount(out, held.toLongLong());
        return;
    }
    default:
        break;
    }
    appendSlow(out, type, row, col, encoding);
}

// Keeps a field on one line by turning line breaks into blanks. CR LF counts as one break, so
// "a\r\nb" gives "a b", while two LF give two blanks.
void appendProtocolField(std::string &out, QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        out.append(bytes.data() + start, size_t(i - start));
        out += ' ';
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    out.append(bytes.data() + start, size_t(n - start));
}

// Quotes the field even when it is empty and doubles quotes inside it: a"b becomes "a""b".
// Separators and line breaks stay as they are.
void appendCsvField(std::string &out, QByteArrayView bytes)
{
    out += '"';
    for (const char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace dispatch
