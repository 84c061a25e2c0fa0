/*
 * Turns values into display text and measures, wraps and cuts text in millimetres. displayText()
 * sends numbers through formatNumber(), which reads a mask for grouping and decimals. The
 * measuring functions share measureFor(), which keeps one table of character widths per font, and
 * fitText() builds its lines on top of them. These tables are static and have no lock, so all
 * measuring must happen in one thread.
 */
#include "platform/report/valueformat.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <array>
#include <cmath>
#include <memory>

namespace report {

namespace {

bool isNumeric(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Widths are measured on a 1200 dpi image so that they do not depend on the screen.
constexpr double ReferenceDpi = 1200.0;

// Widths are sums of the characters' advances (kerning is off in report fonts), kept per
// character: shaping every text of a long list again would cost most of the run.
struct Measure
{
    explicit Measure(const QFont &font, const QPaintDevice *device) : metrics(font, device)
    {
        // -1 marks a character not yet measured; 0 would not do, since a character can have no
        // width.
        latin.fill(-1);
    }

    // Adds up cached advances. On the first character that needs shaping, the sum so far is
    // dropped and the whole text is measured in one go.
    qreal width(const QString &text)
    {
        qreal sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 256) {
                qreal &advance = latin[u];
                if (advance < 0)
                    advance = metrics.horizontalAdvance(c);
                sum += advance;
                continue;
            }
            // Surrogates and combining marks need the shaper's view of the whole text.
            if (c.isSurrogate() || c.category() == QChar::Mark_NonSpacing ||
                c.category() == QChar::Mark_SpacingCombining ||
                c.category() == QChar::Mark_Enclosing)
                return metrics.horizontalAdvance(text);
            auto it = other.find(u);
            if (it == other.end())
                it = other.insert(u, metrics.horizontalAdvance(c));
            sum += *it;
        }
        return sum;
    }

    QFontMetricsF metrics;
    std::array<qreal, 256> latin;
    QHash<char16_t, qreal> other;
};

// The reference stays valid because entries are never removed from the cache and each Measure
// lives on the heap, unmoved when the hash grows.
Measure &measureFor(const QFont &font)
{
    static QImage device = [] {
        QImage image(4, 4, QImage::Format_RGB32);
        const int dotsPerMeter = int(std::lround(ReferenceDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    // A report measures thousands of texts in one or two fonts: the last one is kept at hand.
    static QFont lastFont;
    static std::shared_ptr<Measure> last;
    // Comparing fonts here spares building the key string and the lookup for each text.
    if (last && font == lastFont)
        return *last;
    static QHash<QString, std::shared_ptr<Measure>> cache;
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<Measure>(font, &device));
    lastFont = font;
    last = *it;
    return **it;
}

// 600 px at 1200 dpi are half an inch, so 12.7 mm.
double toMm(qreal px)
{
    return px * 25.4 / ReferenceDpi;
}

// The longest prefix of a word that fits the width.
QString cutWord(const QString &word, const QFont &font, double widthMm)
{
    // Stops at one character even if that is too wide, so a narrow box still shows something.
    qsizetype n = word.size();
    while (n > 1 && textWidthMm(word.left(n), font) > widthMm)
        --n;
    return word.left(n);
}

} // namespace

// For 1234.5 and the mask "#,##0.00", the comma switches grouping on and the two zeros fix two
// decimals: "1.234,50" in a German locale.
QString formatNumber(double value, const QString &mask, const QLocale &locale)
{
    QLocale loc = locale;
    if (mask.isEmpty()) {
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        // Below 1e15 a double holds whole numbers exactly and the cast cannot overflow.
        if (value == std::trunc(value) && std::abs(value) < 1e15)
            return loc.toString(qlonglong(value));
        // 15 digits hide binary noise: 0.1 + 0.2 shows as 0.3.
        return loc.toString(value, 'g', 15);
    }
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? mask : mask.left(point);
    const QString fractionPart = point < 0 ? QString() : mask.mid(point + 1);
    const int fixedDecimals = int(fractionPart.count(QLatin1Char('0')));
    const int decimals = fixedDecimals + int(fractionPart.count(QLatin1Char('#')));
    loc.setNumberOptions(integerPart.contains(QLatin1Char(','))
                             ? QLocale::NumberOptions()
                             : QLocale::NumberOptions(QLocale::OmitGroupSeparator));
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    // -0.001 with two decimals rounds to negative zero, which compares equal to 0 and is replaced
    // by the positive one.
    if (rounded == 0)
        rounded = 0; // no "-0,00"
    QString text = loc.toString(rounded, 'f', decimals);
    // Each "#" after the point allows one trailing zero to go. With "0.0##", 1.5 is first "1,500"
    // and loses two zeros to become "1,5"; with "0.##", 2 shrinks from "2,00" to "2," and then
    // loses the point as well.
    if (decimals > fixedDecimals) {
        qsizetype cut = text.size();
        int optional = decimals - fixedDecimals;
        while (optional-- > 0 && cut > 0 && text.at(cut - 1) == QLatin1Char('0'))
            --cut;
        text.truncate(cut);
        if (fixedDecimals == 0 && text.endsWith(loc.decimalPoint()))
            text.chop(loc.decimalPoint().size());
    }
    return text;
}

// A null prints as zero if its type is numeric or a mask is given, otherwise as nothing. A value
// of any other type, such as a string, ignores the mask.
QString displayText(const QVariant &value, const QString &mask, const QLocale &locale)
{
    if (value.isNull())
        return (isNumeric(value) || !mask.isEmpty()) ? formatNumber(0, mask, locale) : QString();
    if (isNumeric(value))
        return formatNumber(value.toDouble(), mask, locale);
    return value.toString();
}

double textWidthMm(const QString &text, const QFont &font)
{
    return toMm(measureFor(font).width(text));
}

double lineHeightMm(const QFont &font)
{
    return toMm(measureFor(font).metrics.lineSpacing());
}

double ascentMm(const QFont &font)
{
    return toMm(measureFor(font).metrics.ascent());
}

QString fitText(const QString &text, const QFont &font, double widthMm, double heightMm)
{
    // Text that already fits is returned unchanged, inner spaces included; wrapping below
    // collapses runs of spaces.
    if (text.isEmpty() || (!text.contains(QLatin1Char('\n')) && textWidthMm(text, font) <= widthMm))
        return text;
    const double lineHeight = lineHeightMm(font);
    // A height of 10 mm with 4 mm lines gives 2 lines, and a box lower than one line still gets 1.
    // The tiny addition saves the last line when the division lands just under a whole number.
    const int maxLines = std::max(1, int(std::floor(heightMm / lineHeight + 1e-9)));
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QString line;
        const QStringList words =
            paragraph.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (textWidthMm(candidate, font) <= widthMm) {
                line = candidate;
                continue;
            }
            // The word does not fit behind the line, so the line is closed. If that was the last
            // one allowed, this word and all that follows are dropped.
            if (!line.isEmpty()) {
                lines.append(line);
                if (lines.size() >= maxLines)
                    return lines.join(QLatin1Char('\n'));
            }
            // A word wider than the box is cut and its tail lost, not carried to the next line.
            line = textWidthMm(word, font) <= widthMm ? word : cutWord(word, font, widthMm);
        }
        // An empty paragraph adds an empty line, so blank lines in the text survive and count
        // towards the limit.
        lines.append(line);
        if (lines.size() >= maxLines)
            break;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace report
