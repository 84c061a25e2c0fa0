/*
 * Formats dates and times for display: dateTimeText adapts the default locale's formats, while
 * dateText uses one fixed pattern whatever the locale.
 */
#include "platform/text/localetext.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform {

namespace {

QString shortDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // "dd.MM.yy" becomes "dd.MM.yyyy"; a format that already has four is left alone, as is its
    // spelling.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format;
}

// Qt's long time carries the time zone; the office's clock texts never did.
QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The blanks around the zone go with it: "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return format.trimmed();
}

} // namespace

QString dateTimeText(const QDateTime &value)
{
    const QLocale locale;
    QString text = locale.toString(value.date(), shortDateFormat(locale));
    if (value.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(value.time(), longTimeFormat(locale));
    return text;
}

QString dateText(const QDate &value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace platform
