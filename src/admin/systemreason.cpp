/*
 * Turns an error number or a failed file's error message into a German reason. One table serves
 * both ways: a number is looked up directly, while a message is searched for the C library's
 * wording of each listed error. What the table does not cover falls back to the system's or Qt's
 * own text.
 */
#include "admin/systemreason.h"

#include <QFileDevice>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace admin {

namespace {

struct Reason
{
    int error;
    const char16_t *text;
};

constexpr Reason kReasons[] = {
    {ENOSPC, u"Auf dem Datenträger ist kein Platz mehr frei"},
    {EDQUOT, u"Das Speicherkontingent auf dem Datenträger ist erschöpft"},
    {EACCES, u"Keine Berechtigung"},
    {EPERM, u"Die Aktion ist nicht erlaubt"},
    {EROFS, u"Das Dateisystem ist schreibgeschützt"},
    {ENOENT, u"Die Datei oder der Ordner ist nicht vorhanden"},
    {ENOTDIR, u"Ein Teil des Pfades ist kein Ordner"},
    {EISDIR, u"Der Pfad ist ein Ordner"},
    {ENAMETOOLONG, u"Der Dateiname ist zu lang"},
    {EFBIG, u"Die Datei ist zu groß"},
    {EIO, u"Ein- oder Ausgabefehler des Datenträgers"},
    {EMFILE, u"Zu viele offene Dateien"},
    {ENFILE, u"Zu viele offene Dateien"},
    {EBUSY, u"Die Datei ist in Benutzung"},
    {ETXTBSY, u"Die Datei ist in Benutzung"},
    {ELOOP, u"Zu viele symbolische Verknüpfungen"},
    {EEXIST, u"Die Datei ist schon vorhanden"},
};

// The C library's texts of an error number: in the program's locale and in the C locale, whose
// English texts Qt also uses for a few numbers.
QStringList libraryTexts(int error)
{
    // Copied into a QString at once, since a later strerror call may overwrite the returned
    // buffer.
    QStringList texts{QString::fromLocal8Bit(std::strerror(error))};
    // If the C locale cannot be created, the list holds just the text in the program's locale.
    if (locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0))) {
        texts.append(QString::fromLocal8Bit(::strerror_l(error, c)));
        ::freelocale(c);
    }
    return texts;
}

} // namespace

QString systemReason(int error)
{
    for (const Reason &r : kReasons)
        if (r.error == error)
            return QString::fromUtf16(r.text);
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fileReason(const QFileDevice &file, int error)
{
    const QString said = file.errorString();
    for (const Reason &r : kReasons) {
        // The empty check matters because every string contains the empty one, so the first row
        // would match. A message containing "No space left on device" yields the ENOSPC text,
        // whatever number was passed.
        for (const QString &text : libraryTexts(r.error))
            if (!text.isEmpty() && said.contains(text, Qt::CaseInsensitive))
                return QString::fromUtf16(r.text);
    }
    // The number counts only when no wording matched; 0 means none is known, and Qt's message is
    // returned unchanged.
    return error != 0 ? systemReason(error) : said;
}

} // namespace admin
