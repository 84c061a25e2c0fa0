/*
 * Copies the tables of an old database into the new one within one transaction, and proves the
 * result before it commits. importTables matches tables by name and runs a TableImport for each
 * match, which maps the columns, turns each field into a Cell, inserts the rows, then counts and
 * adds up what was stored. A Cell is filled by a byte-level fast path or, for unusual forms, by
 * convertValue, and both must give the same value for the same text. Amounts travel as integers in
 * ten-thousandths, so the sums compare exactly. Failures leave as ImportError, and the commit
 * comes after the last table. importStaff handles the staff table apart from this, through a
 * second file that is read back before it replaces the target.
 */
#include "importer.h"

#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "data/setup.h"
#include "platform/db/catalog.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/sortkey.h"
#include "platform/db/sqlitenative.h"
#include "platform/db/table.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <cstring>
#include <limits>

namespace accessimport {

using platform::db::Database;
using platform::db::DatabaseError;
using platform::db::FieldDef;
using platform::db::FieldType;

namespace {

// Units per whole of an amount: "12.5" is held as 125000. The parsers and amountText count on
// exactly four decimals, so this number and their digit loops belong together.
constexpr qint64 kScale = 10000;
// Bad values listed by name in a refusal; further ones are still counted.
constexpr int kShownProblems = 10;

[[noreturn]] void refuse(const QString &reason)
{
    throw ImportError(reason);
}

// Tries a plain integer first and falls back to parseAmount: "12.0000" gives 120000 units, which
// divide evenly into 12, while "12.5" gives 125000, leaves a remainder of 5000 and is refused.
bool parseWhole(const QString &text, qint64 *n)
{
    bool ok = false;
    *n = text.toLongLong(&ok);
    if (ok)
        return true;
    // A whole number held in a number or amount column of the old table ("12.0000").
    qint64 units = 0;
    if (!parseAmount(text, &units) || units % kScale != 0)
        return false;
    *n = units / kScale;
    return true;
}

// The value has already been parsed into 64 bits, so the narrower types need a range check and
// LargeInt passes as it is.
bool fitsField(FieldType type, qint64 n)
{
    if (type == FieldType::SmallInt)
        return n >= std::numeric_limits<qint16>::min() && n <= std::numeric_limits<qint16>::max();
    if (type == FieldType::Integer || type == FieldType::AutoInc)
        return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
    return true;
}

// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd", as exportOptions() asks mdb-export for; read by hand,
// since QDateTime's format parser would be the slowest step of a large import.
QDateTime parseIsoDateTime(const QString &text)
{
    const QString t = text.trimmed();
    // The length is settled first because the code below reads fixed positions; with 10 or 19
    // characters, t[4] and t[7], and for the long form t[16], exist.
    if (t.size() != 10 && t.size() != 19)
        return {};
    bool ok = true;
    // Reads len digits from a fixed position. A character that is no digit clears ok but does not
    // stop the loop, so a result counts only after ok has been checked.
    const auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                ok = false;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    if (!ok || t[4] != u'-' || t[7] != u'-' || !date.isValid())
        return {};
    // A date without a time becomes midnight of that day.
    if (t.size() == 10)
        return QDateTime(date, QTime(0, 0));
    const QTime time(num(11, 2), num(14, 2), num(17, 2));
    if (!ok || t[10] != u' ' || t[13] != u':' || t[16] != u':' || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// Takes 1, -1 and "true" as true, since Access stores a true as -1, and 0 and "false" as false, in
// upper or lower case. Other text, blank included, returns false and leaves *flag alone;
// convertValue deals with blanks before it asks.
bool parseFlag(const QString &text, bool *flag)
{
    const QString t = text.trimmed().toLower();
    if (t == u"1" || t == u"-1" || t == u"true") {
        *flag = true;
        return true;
    }
    if (t == u"0" || t == u"false") {
        *flag = false;
        return true;
    }
    return false;
}

} // namespace

// Gathers the digits as one integer and never passes through a double, so no decimal is lost.
// "-12.5" collects 125 with one decimal, is padded to 125000 and then negated. *units is written
// on success alone.
bool parseAmount(const QString &text, qint64 *units)
{
    const QString t = text.trimmed();
    int i = 0;
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+'))
        i = 1;
    // Wide enough for every digit an amount may have; the range is checked at the end.
    __int128 value = 0;
    int wholeDigits = 0;
    int fracDigits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i) {
        if (++wholeDigits > 20)
            return false;
        value = value * 10 + (t[i].unicode() - u'0');
    }
    // The point is optional, and digits may be missing on one side of it: "5." and ".5" both pass,
    // while "." fails on the digit count below.
    if (i < t.size() && t[i] == u'.') {
        for (++i; i < t.size() && t[i].isDigit(); ++i) {
            const int d = t[i].unicode() - u'0';
            if (fracDigits < 4) {
                value = value * 10 + d;
                ++fracDigits;
            } else if (d != 0) {
                return false; // more exact than an amount can hold: never rounded away
            }
        }
    }
    // Trailing characters, such as a second point or a comma, leave i short of the end; a lone
    // sign leaves no digits.
    if (i != t.size() || wholeDigits + fracDigits == 0)
        return false;
    // Scales up to ten-thousandths whatever number of decimals was given: "7" has none and is
    // multiplied by ten four times, giving 70000.
    for (; fracDigits < 4; ++fracDigits)
        value *= 10;
    if (negative)
        value = -value;
    // The range is tested after the sign is applied, because the lowest qint64 has no positive
    // counterpart. The largest amount is 922337203685477.5807.
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        return false;
    *units = qint64(value);
    return true;
}

// Writes an amount with a decimal comma and two to four decimals: 125000 becomes "12,50", 12345
// becomes "1,2345" and -500 becomes "-0,05". The sign is put in front separately because the whole
// part of -500 is 0 and would lose it.
QString amountText(qint64 units)
{
    const bool negative = units < 0;
    // Adding 1 before negating and again afterwards keeps the lowest qint64 from overflowing.
    const quint64 abs = negative ? quint64(-(units + 1)) + 1 : quint64(units);
    QString frac = QString::number(abs % kScale).rightJustified(4, u'0');
    while (frac.size() > 2 && frac.endsWith(u'0'))
        frac.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(abs / kScale) + u',' +
           frac;
}

// The reference conversion: an invalid QVariant stands for null, and a text that does not fit the
// field throws ImportError with the message for the user. fastCell handles common forms without
// it, so a rule changed here has to be changed there as well.
QVariant convertValue(const FieldDef &target, SourceKind kind, const QString &text, bool null)
{
    if (null)
        return {};
    switch (target.type) {
    case FieldType::String:
        if (target.size > 0 && text.size() > target.size)
            refuse(QStringLiteral("Der Text „%1“ hat %2 Zeichen; das Feld fasst nur %3.")
                       .arg(text)
                       .arg(text.size())
                       .arg(target.size));
        // Once its length is accepted, a String follows the Memo rule for empty texts.
        [[fallthrough]];
    case FieldType::Memo:
        // Empty texts are held as null, as the record sets store them.
        return text.isEmpty() ? QVariant() : QVariant(text);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc: {
        // A blank number is a null, not an error. The same holds for the amount, flag and date
        // types below.
        if (text.trimmed().isEmpty())
            return {};
        qint64 n = 0;
        bool flag = false;
        // A flag going into a number column is stored as 1 or 0, so a source "-1" becomes 1. Text
        // that is no flag, such as "2", is then tried as an ordinary number.
        if (kind == SourceKind::Boolean && parseFlag(text, &flag))
            return qint64(flag ? 1 : 0);
        if (!parseWhole(text.trimmed(), &n) || !fitsField(target.type, n))
            refuse(QStringLiteral("„%1“ ist keine ganze Zahl, die das Feld fasst.").arg(text));
        return n;
    }
    case FieldType::Float: {
        if (text.trimmed().isEmpty())
            return {};
        bool ok = false;
        const double d = QLocale::c().toDouble(text.trimmed(), &ok);
        // Infinity and NaN are refused even where the parser accepts them, so a float column
        // receives finite numbers alone.
        if (!ok || !std::isfinite(d))
            refuse(QStringLiteral("„%1“ ist keine gültige Zahl.").arg(text));
        return d;
    }
    case FieldType::Currency: {
        if (text.trimmed().isEmpty())
            return {};
        // Returned as a count of ten-thousandths, not as a decimal number; value::toDb turns it
        // into the stored form when it is bound.
        qint64 units = 0;
        if (!parseAmount(text, &units))
            refuse(QStringLiteral("„%1“ ist kein gültiger Betrag (höchstens vier "
                                  "Nachkommastellen).")
                       .arg(text));
        return units;
    }
    case FieldType::Boolean: {
        if (text.trimmed().isEmpty())
            return {};
        bool flag = false;
        if (!parseFlag(text, &flag))
            refuse(QStringLiteral("„%1“ ist kein gültiger Wahrheitswert.").arg(text));
        return flag;
    }
    case FieldType::DateTime: {
        if (text.trimmed().isEmpty())
            return {};
        const QDateTime when = parseIsoDateTime(text);
        if (!when.isValid())
            refuse(QStringLiteral("„%1“ ist kein gültiges Datum.").arg(text));
        return when;
    }
    // map() leaves Lookup fields out, so the import has no value to convert for them.
    case FieldType::Lookup:
        break;
    }
    return {};
}

namespace {

// One converted field of a row, as the import binds it and adds it up. The usual forms of
// mdb-export's text are converted straight from their bytes; anything else goes through
// convertValue, which holds every rule and every message, and is kept as its held value.
struct Cell
{
    // The comments give the member that carries the value for each kind; the other members may
    // still hold data of an earlier row, because insertAll reuses its cells.
    enum class Kind
    {
        Null,
        Whole,  // n
        Amount, // n in ten-thousandths
        Flag,   // n: 0 or 1
        Text,   // text: UTF-8, the field's bytes
        When,   // text: "yyyy-MM-ddTHH:mm:ss.000", as the records sets store a date on SQLite
        Held,   // held: convertValue's value
    };
    Kind kind = Kind::Null;
    qint64 n = 0;
    // A view that owns nothing: it points into the record's buffer or into this cell's own `when`.
    // It holds until the next record is read, and a copied or moved When cell would still point at
    // the old place.
    QByteArrayView text;
    // The 23 characters of the stored form and a closing zero byte.
    char when[24] = {};
    // Filled on the slow path through convertValue, and meaningful while kind is Held.
    QVariant held;
};

// Covers the ASCII blanks. A field padded with another Unicode space fails the byte parsers and
// reaches QString::trimmed() through convertValue.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Narrows the view without copying a byte; a field of nothing but blanks gives an empty view,
// which the callers treat as null.
QByteArrayView trimmedAscii(QByteArrayView t)
{
    qsizetype from = 0;
    qsizetype to = t.size();
    while (from < to && isBlank(t[from]))
        ++from;
    while (to > from && isBlank(t[to - 1]))
        --to;
    return t.sliced(from, to - from);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The UTF-16 length of valid UTF-8 (what QString::size() counts); false for bytes that are none.
bool utf16Length(QByteArrayView t, qsizetype *length)
{
    qsizetype n = 0;
    // Walks lead byte by lead byte: the lead byte tells how many bytes follow, and i then jumps
    // over the whole sequence. A lead byte outside the listed ranges, such as a stray continuation
    // byte, ends the walk.
    for (qsizetype i = 0; i < t.size();) {
        const auto b = static_cast<unsigned char>(t[i]);
        int follow;
        if (b < 0x80)
            follow = 0;
        else if (b >= 0xC2 && b < 0xE0)
            follow = 1;
        else if (b >= 0xE0 && b < 0xF0)
            follow = 2;
        else if (b >= 0xF0 && b < 0xF5)
            follow = 3;
        else
            return false;
        // A sequence cut off by the end of the field is refused before its missing bytes would be
        // read.
        if (follow > 0 && i + follow >= t.size())
            return false;
        // The shifted mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one,
        // two or three following bytes. For "ä", the bytes C3 A4, it leaves 3, and the loop makes
        // (3 << 6) | 0x24 = 0xE4.
        quint32 cp = follow == 0 ? b : (b & (0x3F >> follow));
        for (int k = 1; k <= follow; ++k) {
            const auto c = static_cast<unsigned char>(t[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are no valid UTF-8.
        if ((follow == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
            (follow == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        // Code points above U+FFFF take a surrogate pair in a QString and so count as two, which
        // keeps the length limit the same as in convertValue.
        n += follow == 3 ? 2 : 1;
        i += follow + 1;
    }
    *length = n;
    return true;
}

// Whether the number begins with a minus; *i is set past its sign.
bool negativeSign(QByteArrayView t, qsizetype *i)
{
    // An empty view is tested first, so t[0] is never read from it.
    const bool negative = !t.isEmpty() && t[0] == '-';
    *i = negative || (!t.isEmpty() && t[0] == '+') ? 1 : 0;
    return negative;
}

// [+-]digits, at most 18 of them.
bool wholeBytes(QByteArrayView t, qint64 *n)
{
    qsizetype i = 0;
    const bool negative = negativeSign(t, &i);
    // Eighteen digits stay below the 19-digit limit of qint64, so the loop needs no overflow
    // check. A sign without digits and longer numbers, leading zeros counted, are left to
    // parseWhole.
    if (i == t.size() || t.size() - i > 18)
        return false;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            return false;
        v = v * 10 + (t[i] - '0');
    }
    *n = negative ? -v : v;
    return true;
}

// The forms parseAmount takes, of at most 14 whole digits (which cannot overflow); the rest is
// left to it.
bool amountBytes(QByteArrayView t, qint64 *units)
{
    // Works as parseAmount does but in 64 bits: fourteen whole digits and four decimals make at
    // most 18 digits. A false means "not decided here", and parseAmount gives the verdict.
    qsizetype i = 0;
    const bool negative = negativeSign(t, &i);
    qint64 value = 0;
    int wholeDigits = 0;
    int fracDigits = 0;
    for (; i < t.size() && isDigit(t[i]); ++i) {
        if (++wholeDigits > 14)
            return false;
        value = value * 10 + (t[i] - '0');
    }
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && isDigit(t[i]); ++i) {
            // Zeros after the fourth decimal are dropped, so "1.50000" gives 15000; another digit
            // there sends the field to convertValue, which words the refusal.
            if (fracDigits < 4) {
                value = value * 10 + (t[i] - '0');
                ++fracDigits;
            } else if (t[i] != '0') {
                return false;
            }
        }
    }
    if (i != t.size() || wholeDigits + fracDigits == 0)
        return false;
    for (; fracDigits < 4; ++fracDigits)
        value *= 10;
    *units = negative ? -value : value;
    return true;
}

// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" into the stored form; false for anything else.
bool whenBytes(QByteArrayView t, char *out)
{
    // Fixed positions are read below, so other lengths leave at once. `out` must have room for 24
    // bytes.
    if (t.size() != 10 && t.size() != 19)
        return false;
    bool ok = true;
    const auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            ok = ok && isDigit(t[i]);
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
    // The calendar check refuses a day such as 2023-02-29, although its digits and dashes are in
    // place.
    if (!ok || t[4] != '-' || t[7] != '-' || !QDate(year, month, day).isValid())
        return false;
    int hour = 0, minute = 0, second = 0;
    if (t.size() == 19) {
        hour = num(11, 2);
        minute = num(14, 2);
        second = num(17, 2);
        if (!ok || t[10] != ' ' || t[13] != ':' || t[16] != ':' ||
            !QTime::isValid(hour, minute, second, 0))
            return false;
    }
    // The date's digits as they stand; the time's as given or zero.
    std::memcpy(out, t.data(), 10);
    // Fourteen bytes are the 13 characters of the midnight time and the closing zero. A given time
    // then overwrites the eight characters after the T: "2024-03-05 14:07:09" becomes
    // "2024-03-05T14:07:09.000".
    std::memcpy(out + 10, "T00:00:00.000", 14);
    if (t.size() == 19)
        std::memcpy(out + 11, t.data() + 11, 8);
    return true;
}

// The cell of a field in its usual form; false for the forms convertValue has to judge.
bool fastCell(const FieldDef &target, SourceKind kind, QByteArrayView bytes, bool null, Cell *cell)
{
    // Set first because cells are reused: the early returns for null and blank fields below leave
    // a Null, not the kind of the previous row.
    cell->kind = Cell::Kind::Null;
    if (null)
        return true;
    switch (target.type) {
    case FieldType::String:
    case FieldType::Memo: {
        qsizetype length = 0;
        // Bytes that are no valid UTF-8 and texts that are too long go to convertValue, which
        // decodes the first and refuses the second with its message.
        if (!utf16Length(bytes, &length) ||
            (target.type == FieldType::String && target.size > 0 && length > target.size))
            return false;
        // An empty text keeps the Null kind, in line with convertValue, even if it was quoted in
        // the source.
        if (!bytes.isEmpty()) {
            cell->kind = Cell::Kind::Text;
            cell->text = bytes;
        }
        return true;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc: {
        const QByteArrayView t = trimmedAscii(bytes);
        if (t.isEmpty())
            return true;
        // Flags from the source are kept off the fast path: wholeBytes would read "-1" as minus
        // one, where convertValue makes it 1.
        if (kind == SourceKind::Boolean || !wholeBytes(t, &cell->n) ||
            !fitsField(target.type, cell->n))
            return false;
        cell->kind = Cell::Kind::Whole;
        return true;
    }
    case FieldType::Currency: {
        const QByteArrayView t = trimmedAscii(bytes);
        if (t.isEmpty())
            return true;
        if (!amountBytes(t, &cell->n))
            return false;
        cell->kind = Cell::Kind::Amount;
        return true;
    }
    case FieldType::Boolean: {
        const QByteArrayView t = trimmedAscii(bytes);
        if (t.isEmpty())
            return true;
        // The words "true" and "false" are left to parseFlag, which ignores case.
        if (t != "0" && t != "1" && t != "-1")
            return false;
        cell->kind = Cell::Kind::Flag;
        cell->n = t == "0" ? 0 : 1;
        return true;
    }
    case FieldType::DateTime: {
        const QByteArrayView t = trimmedAscii(bytes);
        if (t.isEmpty())
            return true;
        if (!whenBytes(t, cell->when))
            return false;
        cell->kind = Cell::Kind::When;
        // The view leaves out the closing zero byte and points into the cell itself, so the cell
        // has to stay where it is until it is bound.
        cell->text = QByteArrayView(cell->when, 23);
        return true;
    }
    // Floats have no byte parser here, so each one that is not null is converted by convertValue.
    case FieldType::Float:
    case FieldType::Lookup:
        break;
    }
    return false;
}

// The cell of an exported field; throws ImportError as convertValue does.
void cellOf(const FieldDef &target, SourceKind kind, QByteArrayView bytes, bool null, Cell *cell)
{
    // False from fastCell is no error yet; convertValue then either yields a value or throws the
    // ImportError that insertAll collects.
    if (fastCell(target, kind, bytes, null, cell))
        return;
    // An invalid value is turned into Kind::Null, so that the test for a missing id and the
    // binding know a single form of null.
    cell->held = convertValue(target, kind, QString::fromUtf8(bytes), null);
    cell->kind = cell->held.isValid() ? Cell::Kind::Held : Cell::Kind::Null;
}

// What convertValue makes of the cell's field (the held form of the record sets).
QVariant heldOf(const Cell &cell)
{
    // Gives both paths one result type: Whole and Amount as qint64, the latter still in
    // ten-thousandths, and Flag as a bool.
    switch (cell.kind) {
    case Cell::Kind::Null:
        return {};
    case Cell::Kind::Whole:
    case Cell::Kind::Amount:
        return cell.n;
    case Cell::Kind::Flag:
        return cell.n != 0;
    case Cell::Kind::Text:
        return QString::fromUtf8(cell.text);
    case Cell::Kind::When:
        // Takes the stored form apart at the T: ten characters of date, then eight of time from
        // position 11. The fraction is ".000" in each When cell and can be left out.
        return QDateTime(QDate::fromString(QString::fromLatin1(cell.when, 10), Qt::ISODate),
                         QTime::fromString(QString::fromLatin1(cell.when + 11, 8), Qt::ISODate));
    case Cell::Kind::Held:
        return cell.held;
    }
    return {};
}

// Binds the cell as value::toDb would give it to SQLite's driver.
void bindNative(platform::db::sqlite::BulkStatement &stmt, int i, FieldType type, const Cell &cell,
                platform::db::Backend backend)
{
    switch (cell.kind) {
    case Cell::Kind::Null:
        stmt.bindNull(i);
        return;
    case Cell::Kind::Whole:
    case Cell::Kind::Flag:
        stmt.bindInteger(i, cell.n);
        return;
    case Cell::Kind::Amount:
        // Even amounts are bound as integers and the rest as floats: 120000 units bind 12, and
        // 125000 bind 12.5. check() later reads them back through value::fromDb and compares them
        // in units.
        if (cell.n % kScale == 0)
            stmt.bindInteger(i, cell.n / kScale);
        else
            stmt.bindFloat(i, double(cell.n) / double(kScale));
        return;
    case Cell::Kind::Text:
    case Cell::Kind::When:
        stmt.bindText(i, cell.text);
        return;
    case Cell::Kind::Held:
        // Held cells carry a QVariant, so they go through value::toDb like a value in the slower
        // QSqlQuery path.
        stmt.bindValue(i, platform::db::value::toDb(type, cell.held, backend));
        return;
    }
}

// The sort key of a text cell (see germanSortKey), as UTF-8; plain ASCII is only lowered.
void sortKeyOf(const Cell &cell, QByteArray *key)
{
    // Lowering A to Z byte by byte suffices for ASCII and reuses the buffer of *key. Texts with
    // other characters, and cells of other kinds, take the general function; a null cell gives it
    // an empty string.
    if (cell.kind == Cell::Kind::Text) {
        bool plain = true;
        for (const char c : cell.text)
            plain = plain && static_cast<unsigned char>(c) < 0x80;
        if (plain) {
            key->resize(cell.text.size());
            for (qsizetype i = 0; i < cell.text.size(); ++i) {
                const char c = cell.text[i];
                (*key)[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
            }
            return;
        }
    }
    *key = platform::db::germanSortKeyUtf8(heldOf(cell).toString());
}

} // namespace

// Runs one field through the same two steps as the import, fast path first, and returns the held
// value. With it the byte path can be compared with convertValue. heldOf builds a value of its
// own, so nothing points into the local cell or the bytes afterwards.
QVariant convertBytes(const FieldDef &target, SourceKind kind, QByteArrayView bytes, bool null)
{
    Cell cell;
    cellOf(target, kind, bytes, null, &cell);
    return heldOf(cell);
}

namespace {

// Keeps the connection made for the whole import, transaction included.
class Use
{
public:
    // Acquire and release are paired by the object's lifetime, so the release also happens when an
    // ImportError leaves importTables.
    explicit Use(Database &db) : m_db(db) { m_db.acquire(); }
    ~Use() { m_db.release(); }

private:
    Database &m_db;
};

// Ignores case and returns the name as the list spells it, since the source is then asked for the
// table under its own spelling. An empty result means that there is no match.
QString findIn(const QStringList &names, const QString &wanted)
{
    for (const QString &n : names) {
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    }
    return {};
}

// The name goes into the SQL text as it is; here it comes from the table definitions or from the
// list of existing tables. A query without a row counts as 0.
qint64 countRows(Database &db, const QString &table)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toLongLong() : 0;
}

struct Mapping
{
    // Position of the column in the reader's header, and so of the field in each CsvRecord.
    int sourceIndex;
    FieldDef target;
    SourceKind kind;
};

// Takes one source table into one target table. An object serves a single run(), because the
// mappings, sums and problem count start empty and are not reset; it keeps references, so the
// source, definition, options and report must outlive it.
class TableImport
{
public:
    TableImport(Source &source, Database &db, const data::TableDef &def, const QString &sourceTable,
                const ImportOptions &options, TableReport &report)
        : m_source(source), m_db(db), m_def(def), m_table(sourceTable), m_options(options),
          m_report(report)
    {
    }

    void run()
    {
        // The header decides which columns exist and in what order; the description adds the kind
        // of each. The rows are read and stored before check() runs, since it compares the stored
        // table with the totals gathered on the way.
        const QVector<SourceColumn> described = m_source.columns(m_table);
        const std::unique_ptr<RowReader> reader = m_source.read(m_table);
        const QStringList &header = reader->header();
        map(header, described);
        // Without a shared column there would be an INSERT with no fields, so the table is
        // refused, after the reader has been finished.
        if (m_mappings.isEmpty()) {
            reader->finish();
            refuse(QStringLiteral("Die Tabelle „%1“ der Quelle hat keine Spalte der Tabelle %2.")
                       .arg(m_table, m_def.name));
        }
        m_report.sourceCount = m_source.rowCount(m_table);
        insertAll(*reader, int(header.size()));
        reader->finish();
        check();
    }

private:
    void map(const QStringList &header, const QVector<SourceColumn> &described)
    {
        QStringList used;
        for (int i = 0; i < header.size(); ++i) {
            SourceColumn column;
            // Names are matched without regard to case. A header name that the description lacks
            // keeps the default SourceColumn and is still imported if the target has the field.
            for (const SourceColumn &c : described) {
                if (c.name.compare(header[i], Qt::CaseInsensitive) == 0)
                    column = c;
            }
            const FieldDef *target = m_def.field(header[i]);
            // Lookup fields and binary columns are not taken over, and if two source columns match
            // one target field, the first wins. What is skipped shows up in the report instead of
            // vanishing silently.
            if (!target || target->type == FieldType::Lookup || column.kind == SourceKind::Binary ||
                used.contains(target->name)) {
                m_report.unusedColumns.append(header[i]);
                continue;
            }
            used.append(target->name);
            m_mappings.append({i, *target, column.kind});
            if (target->type == FieldType::AutoInc)
                m_report.idsKept = true;
            // The sums are appended in the order of the mappings. insertAll steps through them by
            // that order and not by name.
            if (target->type == FieldType::Currency)
                m_report.sums.append({target->name, 0});
        }
        // The opposite direction: target fields that no source column fills. An auto-increment
        // field listed here gets its numbers from the database.
        for (const FieldDef &f : m_def.fields) {
            if (f.type != FieldType::Lookup && !used.contains(f.name))
                m_report.emptyFields.append(f.name);
        }
    }

    // Counts each problem but stores the text of the first ten. The caller sets m_rowId
    // beforehand, so that the message can name the row by its id.
    void problem(qint64 row, const QString &field, const QString &reason)
    {
        if (++m_problemCount <= kShownProblems)
            m_problems.append(
                QStringLiteral("  Datensatz %1%2, Feld %3: %4")
                    .arg(row)
                    .arg(m_rowId.isEmpty() ? QString() : QStringLiteral(" (id %1)").arg(m_rowId),
                         field, reason));
    }

    void insertAll(RowReader &reader, int columns)
    {
        QStringList names, marks;
        for (const Mapping &m : std::as_const(m_mappings)) {
            names.append(m.target.name);
            marks.append(QStringLiteral("?"));
        }
        // The sort keys of the texts the table is ordered by are written with the rows.
        QVector<int> keyed;
        const QStringList keyColumns =
            platform::db::readTableCatalog(m_db, m_def.name).sortKeyColumns;
        for (int k = 0; k < m_mappings.size(); ++k) {
            const QString column = platform::db::sortKeyColumn(m_mappings[k].target.name);
            // A sort key is written for a mapped text field if the catalog says that the table has
            // the key column. Key columns of unmapped fields stay out of the INSERT.
            if (m_mappings[k].target.isText() && keyColumns.contains(column, Qt::CaseInsensitive)) {
                // Holds an index into m_mappings. The key's placeholder comes after those of the
                // fields: with five mappings and keyed = {1, 3}, the keys are bound at positions 5
                // and 6.
                keyed.append(k);
                names.append(column);
                marks.append(QStringLiteral("?"));
            }
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(m_def.name, names.join(QStringLiteral(", ")),
                                     marks.join(QStringLiteral(", ")));
        // Two ways to run the same INSERT: the native statement where it is valid, otherwise a
        // prepared QSqlQuery. Both bind the placeholders in the same order.
        platform::db::sqlite::BulkStatement native(m_db, sql);
        QSqlQuery insert;
        if (!native.isValid())
            insert = m_db.prepare(sql);
        const platform::db::Backend backend = m_db.backend();
        int idMapping = -1;
        for (int k = 0; k < m_mappings.size(); ++k) {
            if (m_mappings[k].target.type == FieldType::AutoInc)
                idMapping = k;
        }
        CsvRecord record;
        // Sized once before the loop and never resized, which keeps the views that When cells hold
        // into themselves valid.
        QVector<Cell> cells(m_mappings.size());
        QByteArray key;
        qint64 row = 0;
        bool progressShown = false;
        while (reader.next(record)) {
            ++row;
            // Fields are reached through their header position, so a record with another field
            // count would shift values into wrong columns or be read past its end. This stops the
            // import at once, since later records could not be relied on either.
            if (record.size() != columns)
                refuse(QStringLiteral("Tabelle %1, Datensatz %2 (Zeile %3 der Ausgabe von "
                                      "mdb-export): %4 Felder statt %5.")
                           .arg(m_def.name)
                           .arg(row)
                           .arg(reader.line())
                           .arg(record.size())
                           .arg(columns));
            // The raw bytes serve the messages alone and become a QString when one is needed,
            // which spares the work for good rows.
            const QByteArrayView rowId =
                idMapping >= 0 ? record.bytes(m_mappings[idMapping].sourceIndex) : QByteArrayView();
            bool good = true;
            int sum = 0;
            for (int k = 0; k < m_mappings.size(); ++k) {
                const Mapping &m = m_mappings[k];
                Cell &cell = cells[k];
                // Caught field by field, so one pass over the source can report several bad
                // values, even several in one row.
                try {
                    cellOf(m.target, m.kind, record.bytes(m.sourceIndex),
                           record.isNull(m.sourceIndex), &cell);
                    // A null would let the database choose a number, and the row would no longer
                    // carry an id from the source.
                    if (m.target.type == FieldType::AutoInc && cell.kind == Cell::Kind::Null)
                        refuse(QStringLiteral("Die Nummer fehlt."));
                } catch (const ImportError &e) {
                    m_rowId = QString::fromUtf8(rowId);
                    problem(row, m.target.name, e.message());
                    good = false;
                    // With two amount columns, a bad value in the first must still move the index
                    // to 1; otherwise the second column would be added to the first one's total.
                    if (m.target.type == FieldType::Currency)
                        ++sum; // the next amount column keeps its own sum
                    continue;
                }
                if (m.target.type == FieldType::Currency) {
                    qint64 &total = m_report.sums[sum++].units;
                    // An amount can also arrive as Held, for example one with more than 14 whole
                    // digits, and then already counts in ten-thousandths. Nulls add nothing.
                    const qint64 units = cell.kind == Cell::Kind::Amount ? cell.n
                                         : cell.kind == Cell::Kind::Held ? cell.held.toLongLong()
                                                                         : 0;
                    // Thrown outside the try block above, so an overflowing total ends the import
                    // at once and is not collected as a bad value.
                    if (__builtin_add_overflow(total, units, &total))
                        refuse(QStringLiteral("Die Summe der Spalte %1 der Tabelle %2 ist zu groß.")
                                   .arg(m.target.name, m_def.name));
                }
            }
            // After the first problem the import is bound to be refused, so later rows are still
            // read and checked for the message but no longer inserted.
            if (good && m_problemCount == 0) {
                try {
                    if (native.isValid()) {
                        for (int k = 0; k < m_mappings.size(); ++k)
                            bindNative(native, k, m_mappings[k].target.type, cells[k], backend);
                        // The keys follow the fields in the order of `keyed`, just as their
                        // columns were added to the statement.
                        for (int j = 0; j < keyed.size(); ++j) {
                            sortKeyOf(cells[keyed[j]], &key);
                            native.bindText(int(m_mappings.size()) + j, key);
                        }
                        native.run();
                    } else {
                        // The same values in their held form, for a connection that the native
                        // statement does not serve.
                        for (int k = 0; k < m_mappings.size(); ++k)
                            insert.bindValue(k,
                                             platform::db::value::toDb(m_mappings[k].target.type,
                                                                       heldOf(cells[k]), backend));
                        for (int j = 0; j < keyed.size(); ++j)
                            insert.bindValue(
                                int(m_mappings.size()) + j,
                                platform::db::germanSortKey(heldOf(cells[keyed[j]]).toString()));
                        m_db.exec(insert);
                    }
                } catch (const DatabaseError &e) {
                    // A database error ends the import with the first row it hits; the row number
                    // and, if there is one, the source id are added to its text.
                    refuse(QStringLiteral("Tabelle %1, Datensatz %2%3: %4")
                               .arg(m_def.name)
                               .arg(row)
                               .arg(rowId.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" (id %1)").arg(QString::fromUtf8(rowId)),
                                    e.message()));
                }
            }
            if (m_options.progress && m_options.progressEvery > 0 &&
                row % m_options.progressEvery == 0) {
                m_options.progress(m_def.name, row, m_report.sourceCount, false);
                progressShown = true;
            }
        }
        // The closing call, marked by true, is made if progress was reported before, so a small
        // table stays silent.
        if (progressShown)
            m_options.progress(m_def.name, row, m_report.sourceCount, true);
        m_report.rows = row;
        // Decided after the last record, so the count covers the whole table. With 14 problems,
        // ten are listed and the last line speaks of 4 more.
        if (m_problemCount > 0) {
            QString text =
                QStringLiteral("Die Tabelle %1 der Quelle hat %2 Wert(e), die sich nicht "
                               "übernehmen lassen; nichts wurde übernommen:\n")
                    .arg(m_def.name)
                    .arg(m_problemCount);
            text += m_problems.join(u'\n');
            if (m_problemCount > kShownProblems)
                text += QStringLiteral("\n  … und %1 weitere").arg(m_problemCount - kShownProblems);
            refuse(text);
        }
    }

    void check()
    {
        // A negative source count means that the source gave none; the comparison is then skipped,
        // and formatReport words its line accordingly.
        if (m_report.sourceCount >= 0 && m_report.sourceCount != m_report.rows)
            refuse(QStringLiteral("Tabelle %1: mdb-count zählt %2 Zeilen, gelesen wurden %3.")
                       .arg(m_def.name)
                       .arg(m_report.sourceCount)
                       .arg(m_report.rows));
        // Can be compared directly, because the table was empty before: importTables either made
        // it anew or refused a filled one.
        const qint64 stored = countRows(m_db, m_def.name);
        if (stored != m_report.rows)
            refuse(QStringLiteral("Tabelle %1: %2 Zeilen gelesen, aber %3 gespeichert.")
                       .arg(m_def.name)
                       .arg(m_report.rows)
                       .arg(stored));
        if (m_report.sums.isEmpty())
            return;
        // Every amount column in one pass over the stored rows.
        QStringList columns;
        for (const ColumnSum &sum : std::as_const(m_report.sums))
            columns.append(sum.column);
        const QString select =
            QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), m_def.name);
        QVector<qint64> totals(columns.size(), 0);
        QVector<bool> overflow(columns.size(), false);
        // Converts a stored value back to ten-thousandths before adding it. After an overflow the
        // column is marked and no longer added to, since its total means nothing from then on.
        const auto add = [&](int c, const QVariant &raw) {
            const QVariant v = platform::db::value::fromDb(FieldType::Currency, raw);
            if (v.isValid() && !overflow[c] &&
                __builtin_add_overflow(totals[c], v.toLongLong(), &totals[c]))
                overflow[c] = true;
        };
        qint64 read = 0;
        // A false leads to the same SELECT through QSqlQuery. The totals are not reset in between,
        // so false has to mean that no row was handed over.
        if (!platform::db::sqlite::forEachRow(
                m_db, select, {},
                [&](const platform::db::RawRow &row) {
                    for (int c = 0; c < columns.size(); ++c)
                        add(c, row.raw(c));
                },
                &read)) {
            QSqlQuery q = m_db.run(select);
            while (q.next()) {
                for (int c = 0; c < columns.size(); ++c)
                    add(c, q.value(c));
            }
        }
        for (int c = 0; c < columns.size(); ++c) {
            const ColumnSum &sum = m_report.sums[c];
            // Compared exactly, without tolerance, as both sides are integers. A single
            // ten-thousandth of difference refuses the import.
            if (overflow[c] || totals[c] != sum.units)
                refuse(
                    QStringLiteral("Tabelle %1: Die Summe der Spalte %2 stimmt nicht: Quelle "
                                   "%3, gespeichert %4.")
                        .arg(m_def.name, sum.column, amountText(sum.units), amountText(totals[c])));
        }
    }

    Source &m_source;
    Database &m_db;
    const data::TableDef &m_def;
    QString m_table;
    const ImportOptions &m_options;
    TableReport &m_report;
    QVector<Mapping> m_mappings;
    // Id of the row of the latest problem, as the source wrote it; empty as long as no id column
    // is mapped.
    QString m_rowId;
    // Counts bad values, not rows, and goes on past the messages kept in m_problems.
    int m_problemCount = 0;
    QStringList m_problems;
};

// The counter of an auto-increment column continues after the highest kept id.
void setCounters(Database &db, const data::TableDef &def)
{
    // Called after the rows are in, because the highest kept id is known only then.
    for (const FieldDef &f : def.fields) {
        if (f.type == FieldType::AutoInc)
            platform::db::continueIds(db, def.name, f.name);
    }
}

// Opening a table on each field it is ordered by makes the record-set layer add and fill what it
// keeps beside the rows (the sort keys), as it does for rows that other programs wrote.
void fillDerivedColumns(Database &db, const data::TableDef &def)
{
    // A table without index fields is still opened once, with an empty order, so that it passes
    // through the record-set layer too.
    QStringList orders = def.indexFields;
    if (orders.isEmpty())
        orders.append(QString());
    for (const QString &order : std::as_const(orders)) {
        // A new Table for each order, so that no state of the previous opening carries over.
        platform::db::Table table(&db, def.name);
        table.setIndexFieldNames(order);
        table.open();
        table.close();
    }
}

} // namespace

// The refusals about the wrong source and about data already present come before the first write.
// From then on an exception from a table leaves the function ahead of the commit. Targets are
// worked through in the order given, and `options.replace` decides whether existing data may be
// dropped.
ImportReport importTables(Source &source, Database &db, const QVector<data::TableDef> &targets,
                          const ImportOptions &options)
{
    QElapsedTimer timer;
    timer.start();
    ImportReport report;
    report.source = source.displayName();
    report.target = db.displayName();
    // Declared before the bulk load and the transaction and therefore destroyed after them, so the
    // connection is still held when those two end.
    const Use use(db);

    const QStringList sourceTables = source.tables();
    QStringList matched;
    for (const data::TableDef &def : targets) {
        const QString name = findIn(sourceTables, def.name);
        if (!name.isEmpty())
            matched.append(name);
    }
    // A single matching table is enough to go on; targets that find no source are reported later
    // and do not stop the import.
    if (matched.isEmpty()) {
        QStringList wanted;
        for (const data::TableDef &def : targets)
            wanted.append(def.name);
        refuse(QStringLiteral("„%1“ enthält keine der Tabellen %2. Ist es die richtige "
                              "Datenbank?")
                   .arg(source.displayName(), wanted.join(QStringLiteral(", "))));
    }
    for (const QString &t : sourceTables) {
        // An exact comparison is enough, as `matched` holds the names in the source's own
        // spelling.
        if (!matched.contains(t))
            report.unusedTables.append(t);
    }

    const QStringList existing = data::schema::existingTables(db, targets);
    QStringList filled;
    for (const QString &t : existing) {
        const qint64 n = countRows(db, t);
        if (n > 0)
            filled.append(QStringLiteral("%1 (%2 Zeilen)").arg(t).arg(n));
    }
    // Names each filled table with its row count, so that the user sees what --replace would
    // discard. Past this point, without --replace, the existing tables are empty.
    if (!filled.isEmpty() && !options.replace)
        refuse(QStringLiteral("Die Datenbank „%1“ enthält schon Daten: %2. Mit --replace werden "
                              "sie durch die Daten der Quelle ersetzt.")
                   .arg(db.displayName(), filled.join(QStringLiteral(", "))));

    const platform::db::BulkLoad load(db);
    platform::db::Transaction tx(db);
    // The tables made here get their indexes and triggers after their rows, which is several
    // times faster than keeping them up row by row.
    QVector<data::TableDef> fresh;
    // Replacing drops every target table, also one that the source does not have; that one is made
    // anew and stays empty.
    if (options.replace) {
        data::schema::dropTables(db, targets);
        fresh = targets;
    } else {
        for (const data::TableDef &def : targets) {
            if (!existing.contains(def.name))
                fresh.append(def);
        }
    }
    data::schema::createTablesForLoad(db, fresh);
    for (const data::TableDef &def : targets) {
        TableReport table;
        table.target = def.name;
        table.source = findIn(sourceTables, def.name);
        // A target without a source table skips the copying but still gets its indexes or derived
        // columns and an entry in the report, with an empty source name.
        if (!table.source.isEmpty()) {
            TableImport(source, db, def, table.source, options, table).run();
            setCounters(db, def);
        }
        if (options.note && options.progressEvery > 0 && table.rows >= options.progressEvery)
            options.note(QStringLiteral("%1: Sortierschlüssel werden eingetragen …").arg(def.name));
        // Looks up by name whether this table was made here, since `fresh` may be a part of
        // `targets`.
        bool made = false;
        for (const data::TableDef &f : std::as_const(fresh))
            made = made || f.name == def.name;
        // Tables created above still lack their indexes and triggers, which are added now that the
        // rows are in. Tables that were there before go through the record-set layer instead.
        if (made)
            data::schema::addIndexes(db, def);
        else
            fillDerivedColumns(db, def);
        report.tables.append(table);
    }
    // Reached when each table with a source has passed its checks; one refusal keeps the whole
    // import, the other tables included, from being committed.
    tx.commit();
    report.milliseconds = timer.elapsed();
    return report;
}

// Turns the finished report into the German text for the user. Its statements about counts and
// sums may be this definite because check() has thrown on a mismatch, and then no report exists.
QString formatReport(const ImportReport &report)
{
    QString text = QStringLiteral("Übernommen aus %1 nach %2:\n").arg(report.source, report.target);
    for (const TableReport &t : report.tables) {
        if (t.source.isEmpty()) {
            text +=
                QStringLiteral("  %1: keine Tabelle in der Quelle, bleibt leer\n").arg(t.target);
            continue;
        }
        text += QStringLiteral("  %1: %2 Zeilen").arg(t.target).arg(t.rows);
        // The first wording needs a row count from the source; without one, the stored rows were
        // compared with the rows read.
        text += t.sourceCount >= 0 ? QStringLiteral(" (Zeilenzahl der Quelle geprüft)")
                                   : QStringLiteral(" (alle gelesenen Zeilen gespeichert)");
        text += u'\n';
        for (const ColumnSum &s : t.sums)
            text += QStringLiteral("    Summe %1: %2 (wie in der Quelle)\n")
                        .arg(s.column, amountText(s.units));
        if (t.idsKept)
            text +=
                QStringLiteral("    Nummern (id) beibehalten; neue Zeilen zählen danach weiter\n");
        if (!t.unusedColumns.isEmpty())
            text += QStringLiteral("    Spalten der Quelle ohne Ziel, nicht übernommen: %1\n")
                        .arg(t.unusedColumns.join(QStringLiteral(", ")));
        // If no ids came from the source, the id is among these fields, and the note explains that
        // it is numbered automatically and not left empty.
        if (!t.emptyFields.isEmpty())
            text += QStringLiteral("    Felder ohne Spalte in der Quelle, bleiben leer%1: %2\n")
                        .arg(t.idsKept ? QString() : QStringLiteral(" (id: fortlaufend vergeben)"),
                             t.emptyFields.join(QStringLiteral(", ")));
    }
    if (!report.unusedTables.isEmpty())
        text += QStringLiteral("  Tabellen der Quelle ohne Ziel, nicht übernommen: %1\n")
                    .arg(report.unusedTables.join(QStringLiteral(", ")));
    // Milliseconds as seconds with one decimal and a German comma: 1234 gives "1,2".
    text += QStringLiteral("  Dauer: %1 s\n")
                .arg(QLocale(QLocale::German).toString(report.milliseconds / 1000.0, 'f', 1));
    return text;
}

// Copies the staff table through a new file beside the target, compares that file with the source
// rows and only then puts it in place. A failure before that step leaves the target as it was. The
// passwords are carried over unchanged and merely counted by their form.
StaffReport importStaff(const QString &oldTable, const QString &target, bool replace)
{
    StaffReport report;
    report.source = oldTable;
    report.target = target;
    QList<app::StaffRow> rows = app::StaffTable(oldTable).rows();
    // Short codes are held in capitals, as kalvor-staff writes them; the login compares them so.
    for (app::StaffRow &row : rows)
        row.kuerzel = row.kuerzel.trimmed().toUpper();
    if (QFileInfo::exists(target)) {
        // An existing target without rows may be replaced without --replace, as nothing is lost.
        const int present = int(app::StaffTable(target).rows().size());
        if (present > 0 && !replace)
            refuse(QStringLiteral("Die Mitarbeitertabelle %1 enthält schon %2 Mitarbeiter. Mit "
                                  "--replace wird sie durch die alte Tabelle ersetzt.")
                       .arg(QDir::toNativeSeparators(target))
                       .arg(present));
    }
    // Written and read back beside the target, then put in its place in one step.
    // shapelib names every table *.dbf.
    const QFileInfo info(target);
    // For a target "staff.dbf" this is "staff.import.dbf" in the same folder.
    const QString fresh =
        info.dir().filePath(info.completeBaseName() + QStringLiteral(".import.dbf"));
    // Clears what an interrupted earlier run may have left under this name.
    QFile::remove(fresh);
    try {
        app::StaffTable::create(fresh, rows);
        const QList<app::StaffRow> written = app::StaffTable(fresh).rows();
        // The sizes are compared first, so the loop can index both lists by the same i; it ends at
        // the first difference.
        bool same = written.size() == rows.size();
        for (int i = 0; same && i < rows.size(); ++i)
            same = written[i].kuerzel == rows[i].kuerzel && written[i].pw == rows[i].pw &&
                   written[i].name == rows[i].name && written[i].vorname == rows[i].vorname;
        if (!same)
            refuse(QStringLiteral("Die neue Mitarbeitertabelle %1 gibt nicht alle Zeilen der "
                                  "alten wieder.")
                       .arg(QDir::toNativeSeparators(fresh)));
        // Inside the try block, so the new file is also removed if putting it in place fails.
        app::StaffTable(target).replaceWith(fresh);
    } catch (...) {
        // Catches every kind of exception in order to delete the unfinished file, then passes the
        // same one on.
        QFile::remove(fresh);
        throw;
    }
    for (const app::StaffRow &row : rows) {
        ++report.rows;
        // Sorts each row into one of three cases: no password, a password that isPasswordHash does
        // not recognise, or a recognised hash, which is not counted separately.
        if (row.pw.isEmpty())
            ++report.emptyPasswords;
        else if (!app::isPasswordHash(row.pw))
            ++report.oldPasswords;
    }
    return report;
}

} // namespace accessimport
