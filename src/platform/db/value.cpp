/*
 * Converts field values between what a database hands out, the form a record holds, German text
 * and the values program code passes in. The held form is the hub: null is an invalid QVariant,
 * whole numbers are qint64, an amount is a qint64 of ten-thousandths, a time is a local QDateTime.
 * fromDb, fromText and fromAny lead into it, while toDb, toText, toPublic and compare expect it
 * and cannot tell a value that skipped that step: a plain 12 taken as a held amount means 0.0012.
 * Input from users and code that does not fit throws DatabaseError, whereas stored numbers out of
 * range read as null.
 */
#include "platform/db/value.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform::db {

// Boolean does not count as numeric, although toDb writes it to SQLite as 0 or 1.
bool FieldDef::isNumeric() const
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Currency:
        return true;
    default:
        return false;
    }
}

namespace value {

namespace {

// Amounts are held as whole ten-thousandths, so 12.50 is 125000 and sums stay exact. The
// four-digit limits and paddings in parseDecimal, currencyText and toDb go with this factor and
// must change together with it.
constexpr qint64 kCurrencyScale = 10000;

const QLocale &german()
{
    // Built on the first call and shared from then on, as setting up a locale for each number
    // would be wasted work.
    static const QLocale locale = [] {
        QLocale l(QLocale::German, QLocale::Germany);
        // Output carries no group marks: 1234.5 becomes "1234,5", not "1.234,5".
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return locale;
}

// Callers rely on this never returning: they put no return after it, and in a switch it keeps
// control from falling into the next case. The text goes into the message as given, blanks
// included.
[[noreturn]] void conversionError(const QString &text, FieldType type)
{
    QString what;
    switch (type) {
    case FieldType::Float:
    case FieldType::Currency:
        what = QStringLiteral("„%1“ ist kein gültiger Gleitkommawert.");
        break;
    case FieldType::Boolean:
        what = QStringLiteral("„%1“ ist kein gültiger Wahrheitswert.");
        break;
    case FieldType::DateTime:
        what = QStringLiteral("„%1“ ist kein gültiges Datum.");
        break;
    default:
        what = QStringLiteral("„%1“ ist kein gültiger Integerwert.");
        break;
    }
    throw DatabaseError(what.arg(text));
}

// An exact decimal text ("12,5", "-0.0001", "1.234,50") as ten-thousandths.
bool parseDecimal(const QString &text, qint64 *units)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A comma is the German decimal mark; dots are then group marks. Without a comma a single
    // dot is taken as the decimal mark, as a pasted "12.50" means.
    if (t.contains(u',')) {
        // The order matters: the group dots must go before the comma turns into a dot, or the
        // decimal mark would be removed with them. "1.234,50" becomes "1234,50" and then
        // "1234.50".
        t.remove(u'.');
        t.replace(u',', u'.');
    } else if (t.count(u'.') > 1) {
        // Several dots without a comma can only be group marks, so "1.234.567" is read as 1234567.
        t.remove(u'.');
    }
    // The sign is kept apart and applied at the end, so that the digits build up a plain magnitude
    // and rounding goes away from zero on both sides.
    bool negative = false;
    int i = 0;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t[0] == u'-';
        i = 1;
    }
    qint64 whole = 0, frac = 0;
    int fracDigits = 0;
    bool digits = false, inFrac = false, roundUp = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !inFrac) {
            inFrac = true;
            continue;
        }
        // QChar::isDigit also accepts digits of other scripts, for which the subtraction of '0'
        // below would give nonsense; the second test leaves only 0 to 9. A second decimal mark or
        // a sign further in ends here too.
        if (!c.isDigit() || c.unicode() > '9')
            return false;
        digits = true;
        const int d = c.unicode() - '0';
        if (!inFrac) {
            // Tested before the multiplication, because signed overflow is undefined. The bound
            // leaves room for one more digit up to 9, for the scaling by 10000 and for the
            // fraction with its rounding unit.
            if (whole > (std::numeric_limits<qint64>::max() / kCurrencyScale - 9) / 10)
                return false;
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (fracDigits == 4) {
            // Only the fifth decimal decides the rounding. Later digits are still checked to be
            // digits but change nothing.
            roundUp = d >= 5;
            ++fracDigits;
        }
    }
    // Refuses a lone sign or decimal mark, while "12," and ",5" pass.
    if (!digits)
        return false;
    // Short fractions are filled up to four places: "12,5" has frac 5 after one digit and needs
    // 5000.
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    // A carry out of the fraction needs no special case: "1,99996" gives 10000 + 9999 + 1 = 20000,
    // which is 2.
    qint64 result = whole * kCurrencyScale + frac + (roundUp ? 1 : 0);
    *units = negative ? -result : result;
    return true;
}

// Shows at least two and at most four decimals: 125000 becomes "12,50" and 12345 becomes "1,2345".
QString currencyText(qint64 units)
{
    const bool negative = units < 0;
    // Negating the smallest qint64 would overflow, so one is added before the negation and again
    // afterwards as unsigned. For -5 this is -(-4) + 1 = 5.
    const quint64 abs = negative ? quint64(-(units + 1)) + 1 : quint64(units);
    const quint64 whole = abs / kCurrencyScale;
    // The padding keeps leading zeros of the fraction: 5 units must read "0005", not "5".
    QString frac = QString::number(abs % kCurrencyScale).rightJustified(4, u'0');
    while (frac.size() > 2 && frac.endsWith(u'0'))
        frac.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(whole) + u',' + frac;
}

// Rounds to the nearest ten-thousandth, halves away from zero. Precondition is fitsCurrency(d),
// since the result of llround is unspecified when it does not fit.
qint64 currencyFromDouble(double d)
{
    return qint64(std::llround(d * double(kCurrencyScale)));
}

// Whole numbers and amounts that the field's column cannot hold are refused on writing, so that
// both databases refuse them alike instead of one storing them and the other failing the post.
bool fitsWholeNumber(FieldType type, qint64 n)
{
    if (type == FieldType::SmallInt)
        return n >= -32768 && n <= 32767;
    if (type == FieldType::Integer)
        return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
    // The remaining whole-number types take the full qint64 range, so there is nothing left to
    // check.
    return true;
}

bool fitsCurrency(double d)
{
    // The limit is the largest whole amount whose ten-thousandths still fit a qint64. The finite
    // test comes first and also keeps out NaN and infinity.
    return std::isfinite(d) &&
           std::fabs(d) < double(std::numeric_limits<qint64>::max() / kCurrencyScale);
}

// A stored number that no whole number or amount can hold reads as empty, as an unreadable date
// does, instead of as a wrapped value that would show and print as another number.
QVariant wholeFromDouble(double d)
{
    // The bounds are not symmetric: -2^63 is itself a qint64, but 2^63 is one more than the
    // largest. Comparing with the qint64 maximum would not do, as that rounds up to 2^63 when
    // turned into a double.
    if (!std::isfinite(d) || d < -0x1p63 || d >= 0x1p63)
        return {};
    return qint64(std::llround(d));
}

// The reading counterpart to the checks in fromAny: an amount out of range gives null here instead
// of an exception, so that one bad value does not stop a row from being read.
QVariant storedCurrency(double d)
{
    if (!fitsCurrency(d))
        return {};
    return currencyFromDouble(d);
}

// Keeps the date and clock reading and only relabels them as local time; nothing is converted. A
// value of 12:00 UTC becomes 12:00 local, so times compare and print by what their clock shows.
QDateTime localDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    return QDateTime(dt.date(), dt.time(), Qt::LocalTime);
}

// "yyyy-MM-ddTHH:mm:ss[.zzz]" (or with a blank), as the databases hand it out; read by hand
// because QDateTime::fromString is slow enough to show in a grid.
QDateTime parseIsoDateTime(const QString &t)
{
    // Reads len digits from a fixed place and clears ok on anything else. It never sets ok to
    // true, so one flag can collect the outcome of several calls. The caller must have checked the
    // length, as there is no bounds test here.
    const auto num = [&](int from, int len, bool *ok) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') {
                *ok = false;
                return 0;
            }
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-')
        return {};
    bool ok = true;
    const QDate date(num(0, 4, &ok), num(5, 2, &ok), num(8, 2, &ok));
    if (!ok || !date.isValid())
        return {};
    // A date alone counts as midnight, the same form toText later shows without a time.
    if (t.size() == 10)
        return QDateTime(date, QTime(0, 0));
    if (t.size() < 19 || (t[10] != u'T' && t[10] != u' ') || t[13] != u':' || t[16] != u':')
        return {};
    int msec = 0;
    if (t.size() > 19) {
        if (t[19] != u'.' || t.size() < 21)
            return {};
        // The fraction is brought to exactly three digits: ".5" starts as 5 and is multiplied
        // twice to 500, while of ".1239" only 123 is kept. Further digits are cut, not rounded.
        int digits = 0;
        for (int i = 20; i < t.size() && t[i].isDigit(); ++i, ++digits) {
            if (digits < 3)
                msec = msec * 10 + (t[i].unicode() - u'0');
        }
        for (int d = digits; d < 3; ++d)
            msec *= 10;
    }
    const QTime time(num(11, 2, &ok), num(14, 2, &ok), num(17, 2, &ok), msec);
    if (!ok || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// Tries the German forms first and the ISO forms after them. Returns an invalid QDateTime when
// none fits; the caller decides whether that means null (fromDb) or an error (fromText).
QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    static const QStringList germanForms = {QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"),
                                            QStringLiteral("dd.MM.yyyy HH:mm:ss"),
                                            QStringLiteral("dd.MM.yyyy HH:mm"),
                                            QStringLiteral("d.M.yyyy H:mm:ss"),
                                            QStringLiteral("d.M.yyyy H:mm"),
                                            QStringLiteral("d.M.yyyy"),
                                            QStringLiteral("dd.MM.yyyy"),
                                            QStringLiteral("d.M.yy")};
    for (const QString &form : germanForms) {
        QDateTime dt = QDateTime::fromString(t, form);
        if (dt.isValid()) {
            // Qt reads a two-digit year as 19xx. Years before 1950 are moved on a century, so
            // "1.2.24" means 2024 and "1.2.75" stays 1975. The form is checked too, so that a year
            // written in full, such as 1924, is left alone.
            if (form == u"d.M.yy" && dt.date().year() < 1950)
                dt = dt.addYears(100);
            return localDateTime(dt);
        }
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        QString spaced = t;
        spaced.replace(u' ', u'T');
        dt = QDateTime::fromString(spaced, Qt::ISODateWithMs);
    }
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return localDateTime(dt);
}

} // namespace

// Goes by the type the value arrives in as well as by the field type, because a driver may deliver
// a number, truth value or date as text. SQLite in particular does not bind a column to one type.
QVariant fromDb(FieldType type, const QVariant &raw)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Lookup:
        return raw.toString();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        if (raw.typeId() == QMetaType::QString) {
            bool ok = false;
            // Whole-number texts are read directly, since a double would lose digits above 2^53.
            // Only a text such as "12.0" takes the way through double.
            const qint64 n = raw.toString().toLongLong(&ok);
            if (ok)
                return n;
            return wholeFromDouble(raw.toString().toDouble());
        }
        if (raw.typeId() == QMetaType::Double && !wholeFromDouble(raw.toDouble()).isValid())
            return {};
        return raw.toLongLong();
    case FieldType::Float:
        return raw.toDouble();
    case FieldType::Currency: {
        if (raw.typeId() == QMetaType::QString) {
            qint64 units = 0;
            // The decimal text is parsed digit by digit, so an amount delivered as text never
            // passes through a double. Forms parseDecimal does not know, such as an exponent, go
            // on to the double below.
            if (parseDecimal(raw.toString(), &units))
                return units;
            return storedCurrency(raw.toString().toDouble());
        }
        if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int) {
            const qint64 whole = raw.toLongLong();
            // Checked by division before multiplying, so that the scaling cannot overflow. A
            // stored 12 then becomes 120000.
            if (whole > std::numeric_limits<qint64>::max() / kCurrencyScale ||
                whole < std::numeric_limits<qint64>::min() / kCurrencyScale)
                return {};
            return whole * kCurrencyScale;
        }
        return storedCurrency(raw.toDouble());
    }
    case FieldType::Boolean:
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString().trimmed().toLower();
            return s == u"1" || s == u"t" || s == u"true";
        }
        // toBool catches fractions that toLongLong rounds to 0, so a stored 0.2 still counts as
        // true.
        return raw.toLongLong() != 0 || raw.toBool();
    case FieldType::DateTime:
        if (raw.typeId() == QMetaType::QDateTime)
            return localDateTime(raw.toDateTime());
        if (raw.typeId() == QMetaType::QDate)
            return QDateTime(raw.toDate(), QTime(0, 0));
        {
            const QString text = raw.toString();
            // The quick reader handles the usual stored form; the slower one with its many
            // patterns runs only for what that refuses. A text neither can read becomes null.
            QDateTime dt = parseIsoDateTime(text);
            if (!dt.isValid())
                dt = parseDateTime(text);
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
    }
    return raw;
}

QString storedDateTimeText(const QDateTime &dateTime, Backend backend)
{
    const char separator = backend == Backend::Postgres ? ' ' : 'T';
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // Every stored time of a record goes through here: one printf, where a format text would be
    // read anew each time. Years of other lengths keep Qt's own forms.
    if (!date.isValid() || !time.isValid() || date.year() < 1000 || date.year() > 9999)
        return dateTime.toString(QStringLiteral("yyyy-MM-dd") + QLatin1Char(separator) +
                                 QStringLiteral("HH:mm:ss.zzz"));
    return QString::asprintf("%04d-%02d-%02d%c%02d:%02d:%02d.%03d", date.year(), date.month(),
                             date.day(), separator, time.hour(), time.minute(), time.second(),
                             time.msec());
}

// Turns a held value into the parameter to bind. The result depends on the backend for amounts,
// times and truth values, and fromDb reads each of these forms back.
QVariant toDb(FieldType type, const QVariant &held, Backend backend)
{
    if (!held.isValid()) {
        // A typed null keeps PostgreSQL from guessing the parameter's type.
        switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::AutoInc:
            return QVariant(QMetaType::fromType<qlonglong>());
        case FieldType::Float:
            return QVariant(QMetaType::fromType<double>());
        case FieldType::Boolean:
            return QVariant(QMetaType::fromType<bool>());
        // Amounts and times get a text null, matching the text in which their values go to
        // PostgreSQL.
        default:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    switch (type) {
    case FieldType::Currency: {
        const qint64 units = held.toLongLong();
        if (backend == Backend::Postgres) {
            // Sent as decimal text, so PostgreSQL receives the exact amount: 125000 becomes
            // "12.5000" and -5 becomes "-0.0005". The absolute value is formed as in currencyText,
            // which also holds for the smallest qint64.
            const bool negative = units < 0;
            const quint64 abs = negative ? quint64(-(units + 1)) + 1 : quint64(units);
            return QString((negative ? QStringLiteral("-") : QString()) +
                           QString::number(abs / kCurrencyScale) + u'.' +
                           QString::number(abs % kCurrencyScale).rightJustified(4, u'0'));
        }
        // Whole amounts are bound as integers and the rest as doubles: 120000 goes out as 12 and
        // 125000 as 12.5.
        if (units % kCurrencyScale == 0)
            return qlonglong(units / kCurrencyScale);
        return double(units) / double(kCurrencyScale);
    }
    case FieldType::DateTime:
        return storedDateTimeText(held.toDateTime(), backend);
    case FieldType::Boolean:
        if (backend == Backend::Sqlite)
            return qlonglong(held.toBool() ? 1 : 0);
        return held.toBool();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return qlonglong(held.toLongLong());
    default:
        return held;
    }
}

// Reads what a user typed. Empty text means null for every field type. For text fields blanks
// count as content and are kept, while the other types are trimmed first, so blanks alone are null
// there.
QVariant fromText(const FieldDef &def, const QString &text)
{
    if (def.isText() || def.type == FieldType::Lookup) {
        if (text.isEmpty())
            return {};
        // Only String fields with a positive size are cut, silently and counted in UTF-16 units.
        // With size 3, "ab" followed by an emoji is cut in the middle of the emoji and ends up as
        // "ab". If nothing is left, the value is null.
        if (def.type == FieldType::String && def.size > 0 && text.size() >= def.size) {
            QString cut = text.left(def.size);
            // Never half of a character written with two UTF-16 units: the database would
            // store a replacement character instead.
            if (cut.back().isHighSurrogate())
                cut.chop(1);
            return cut.isEmpty() ? QVariant() : QVariant(cut);
        }
        return text;
    }
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    switch (def.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc: {
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (!ok)
            conversionError(text, def.type);
        if (!fitsWholeNumber(def.type, n))
            conversionError(text, def.type);
        return n;
    }
    case FieldType::Float: {
        bool ok = false;
        // German notation has precedence, so "12,5" is 12.5. "12.5" is refused there, as a group
        // mark must be followed by three digits, and is then read in the C notation.
        double d = german().toDouble(t, &ok);
        if (!ok)
            d = QLocale::c().toDouble(t, &ok);
        // The locale readers accept words for infinity and NaN, which a field must not hold.
        if (!ok || !std::isfinite(d))
            conversionError(text, def.type);
        return d;
    }
    case FieldType::Currency: {
        qint64 units = 0;
        if (!parseDecimal(t, &units))
            conversionError(text, def.type);
        return units;
    }
    case FieldType::Boolean: {
        const QString s = t.toLower();
        if (s == u"true" || s == u"wahr" || s == u"ja" || s == u"1" || s == u"t" || s == u"j")
            return true;
        if (s == u"false" || s == u"falsch" || s == u"nein" || s == u"0" || s == u"f" || s == u"n")
            return false;
        // Throws, so control does not run on into the DateTime case.
        conversionError(text, def.type);
    }
    case FieldType::DateTime: {
        const QDateTime dt = parseDateTime(t);
        if (!dt.isValid())
            conversionError(text, def.type);
        return dt;
    }
    default:
        return text;
    }
}

// Entry for values from program code. Strings follow the same rules as typed text. Other types are
// converted by field type, and a type that cannot be converted leaves the switch by break and ends
// in the error at the bottom.
QVariant fromAny(const FieldDef &def, const QVariant &given)
{
    if (!given.isValid() || given.isNull())
        return {};
    const int id = given.typeId();
    if (id == QMetaType::QString)
        return fromText(def, given.toString());
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Lookup:
        // Numbers, times and truth values enter a text field in the German form toText shows, 12.5
        // as "12,5", instead of QVariant's own notation. They still pass through fromText, so the
        // size limit applies to them as well.
        if (id == QMetaType::Double || id == QMetaType::Float)
            return fromText(def, toText(FieldType::Float, given.toDouble()));
        if (id == QMetaType::QDateTime)
            return fromText(def, toText(FieldType::DateTime, given));
        if (id == QMetaType::Bool)
            return fromText(def, toText(FieldType::Boolean, given));
        return fromText(def, given.toString());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc: {
        if (id == QMetaType::Bool)
            return qint64(given.toBool() ? 1 : 0);
        qint64 n = 0;
        if (id == QMetaType::Double || id == QMetaType::Float) {
            const double d = given.toDouble();
            // The bound lies a little under 2^63, about 9.22e18, so that llround stays within
            // qint64.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                conversionError(given.toString(), def.type);
            n = qint64(std::llround(d));
        } else if (given.canConvert<qlonglong>()) {
            n = given.toLongLong();
        } else {
            break;
        }
        // The range check runs after rounding: for a SmallInt 32767.4 becomes 32767 and passes,
        // 32767.5 becomes 32768 and is refused.
        if (!fitsWholeNumber(def.type, n))
            conversionError(given.toString(), def.type);
        return n;
    }
    case FieldType::Float:
        if (given.canConvert<double>()) {
            const double d = given.toDouble();
            if (!std::isfinite(d))
                conversionError(given.toString(), def.type);
            return d;
        }
        break;
    case FieldType::Currency:
        if (id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::UInt ||
            id == QMetaType::ULongLong) {
            // Unsigned values are checked as unsigned. Read as signed, a very large one would turn
            // negative and could slip under the limit.
            const bool isUnsigned = id == QMetaType::UInt || id == QMetaType::ULongLong;
            if (isUnsigned ? !fitsCurrency(double(given.toULongLong()))
                           : !fitsCurrency(double(given.toLongLong())))
                conversionError(given.toString(), def.type);
            return given.toLongLong() * kCurrencyScale;
        }
        // Integers were handled above without a double; what arrives here is rounded to four
        // decimals.
        if (given.canConvert<double>()) {
            const double d = given.toDouble();
            if (!fitsCurrency(d))
                conversionError(given.toString(), def.type);
            return currencyFromDouble(d);
        }
        break;
    case FieldType::Boolean:
        if (id == QMetaType::Bool)
            return given.toBool();
        if (given.canConvert<qlonglong>())
            return given.toLongLong() != 0;
        break;
    case FieldType::DateTime:
        if (id == QMetaType::QDateTime)
            return localDateTime(given.toDateTime());
        if (id == QMetaType::QDate)
            return QDateTime(given.toDate(), QTime(0, 0));
        break;
    }
    conversionError(given.toString(), def.type);
}

// The display text in German form; null gives an empty text, which fromText turns back into null.
QString toText(FieldType type, const QVariant &held)
{
    if (!held.isValid())
        return {};
    switch (type) {
    case FieldType::Float:
        // Fifteen significant digits hide the binary rounding of a double: 0.1 + 0.2 shows as
        // "0,3". The shown text may therefore differ slightly from the held value.
        return german().toString(held.toDouble(), 'g', 15);
    case FieldType::Currency:
        return currencyText(held.toLongLong());
    case FieldType::Boolean:
        return held.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case FieldType::DateTime: {
        const QDateTime dt = held.toDateTime();
        // Midnight is taken to mean a date without a time, and fromText reads the shorter form
        // back as midnight. Milliseconds are not shown in either form.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return wholeText(held.toLongLong());
    default:
        return held.toString();
    }
}

QString wholeText(qint64 number)
{
    // The digits by the standard library, without the locale data QString::number consults.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    Q_UNUSED(error); // 24 places hold every qint64
    // to_chars writes no terminating zero, so the length has to come from the end pointer.
    return QString::fromLatin1(digits, end - digits);
}

// The form handed to program code. Only amounts differ from the held form: 125000 goes out as
// 12.5, and fromAny turns that back into 125000.
QVariant toPublic(FieldType type, const QVariant &held)
{
    if (!held.isValid())
        return {};
    if (type == FieldType::Currency)
        return double(held.toLongLong()) / double(kCurrencyScale);
    return held;
}

// Gives a negative number, zero or a positive number. Null sorts before every value and equals
// another null. Both sides must be held values of the given type.
int compare(FieldType type, const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid(), bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case FieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Boolean:
        return int(a.toBool()) - int(b.toBool());
    case FieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Lookup:
        // Compares by UTF-16 code units, so case counts and "Z" comes before "a". This is not the
        // German sort order that a Table uses for its index.
        return a.toString().compare(b.toString());
    // Whole numbers and amounts both compare as qint64, so amounts are ordered exactly by their
    // ten-thousandths.
    default: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}

} // namespace value

} // namespace platform::db
