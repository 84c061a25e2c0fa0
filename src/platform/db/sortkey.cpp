#include "platform/db/sortkey.h"

namespace platform::db {

QString germanSortKey(const QString &text)
{
    // Never a null text: a null would be stored as NULL, which means "key not yet made".
    QString out(QLatin1String(""));
    out.reserve(text.size());
    bool plain = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.isEmpty() ? out : text.toLower();
    // Decomposition splits ä into a + diaeresis, é into e + acute; the marks are dropped.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        if (u == 0x00DF || u == 0x1E9E) { // ß, ẞ
            out += QStringLiteral("ss");
            continue;
        }
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
            cat == QChar::Mark_Enclosing)
            continue;
        out += c.toLower();
    }
    return out;
}

QByteArray germanSortKeyUtf8(const QString &text)
{
    return germanSortKey(text).toUtf8();
}

QString sortKeyColumn(const QString &field)
{
    return field + QStringLiteral("_sortkey");
}

QString sortKeyTriggerName(const QString &table, const QString &field)
{
    return table + u'_' + field + QStringLiteral("_sortkey_stale");
}

bool isSortKeyColumn(const QString &column)
{
    return column.endsWith(QStringLiteral("_sortkey"), Qt::CaseInsensitive);
}

} // namespace platform::db
