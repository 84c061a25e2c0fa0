/*
 * Fills fields of the current prospect record from two choices: an item of the salutation list and
 * a row of the price list. A typed price number goes through takePriceByNumber, which moves the
 * price list to the matching row and then lets TakePriceEntry copy it. The writing functions put
 * the record into the edit state and leave it there, so posting is up to the caller.
 * priceNumberText goes the other way, from a number to text in the default locale.
 */
#include "prospects/pricepick.h"

#include "platform/db/recordset.h"

#include <QLocale>

namespace prospects {

namespace {

const QString kRubrik = QStringLiteral("Stellenmarkt");

} // namespace

QString salutationText(Salutation item, const QString &name, const QString &name2)
{
    switch (item) {
    case Salutation::Herr:
        return QStringLiteral("Sehr geehrter Herr %1,").arg(name);
    case Salutation::Frau:
        return QStringLiteral("Sehr geehrte Frau %1,").arg(name);
    case Salutation::Firma:
        return QStringLiteral("Sehr geehrte Damen und Herren,");
    case Salutation::ZweiHerr:
        return QStringLiteral("Sehr geehrter Herr %1,").arg(name2);
    case Salutation::ZweiFrau:
        return QStringLiteral("Sehr geehrte Frau %1,").arg(name2);
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return {};
}

void applySalutation(platform::db::RecordSet &adresse, int item)
{
    adresse.edit();
    // The enumerators run without gaps from 0 to 4, so this check makes the cast below valid.
    if (item < int(Salutation::Herr) || item > int(Salutation::ZweiFrau))
        return;
    const QString text =
        salutationText(Salutation(item), adresse.field(QStringLiteral("Name")).asString(),
                       adresse.field(QStringLiteral("Name2")).asString());
    adresse.field(QStringLiteral("Anrede")).setAsString(text);
}

void TakePriceEntry(platform::db::RecordSet &anzpreise, platform::db::RecordSet &adresse)
{
    adresse.edit();
    const auto text = [&](const char *name) {
        return anzpreise.field(QString::fromLatin1(name)).asString();
    };
    // An empty amount reads as 0 and is written as 0.
    const auto amount = [&](const char *name) {
        return anzpreise.field(QString::fromLatin1(name)).asFloat();
    };
    adresse.field(QStringLiteral("Laufzeit")).setAsString(text("Laufzeit"));
    adresse.field(QStringLiteral("Laufzeit2")).setAsString(text("Laufzeit2"));
    adresse.field(QStringLiteral("Preis")).setAsFloat(amount("Preis"));
    adresse.field(QStringLiteral("Preis2")).setAsFloat(amount("Preis2"));
    // The source field has a different name here: Folge fills Folgemonat.
    adresse.field(QStringLiteral("Folgemonat")).setAsFloat(amount("Folge"));
    // "Anzeige" and "90 x 50" give "Anzeige; 90 x 50"; the separator is written even when a part
    // is empty.
    adresse.field(QStringLiteral("Groesse"))
        .setAsString(text("Beschreibung") + QStringLiteral("; ") + text("Groesse"));
    adresse.field(QStringLiteral("Rubrik")).setAsString(kRubrik);
}

bool takePriceByNumber(const QString &number, platform::db::RecordSet &anzpreise,
                       platform::db::RecordSet &adresse)
{
    // Tested before the filter is set, so a blank text leaves the price list's filter and row as
    // they were.
    if (number.trimmed().isEmpty())
        return false;
    // The text goes in as a value of Nr; the filter converts it and refuses a non-number.
    anzpreise.setFilter({{QStringLiteral("Nr"), platform::db::Condition::Equal, number}});
    if (!anzpreise.findFirst())
        return false;
    TakePriceEntry(anzpreise, adresse);
    return true;
}

QString priceNumberText(double nr)
{
    // Without the option a German locale would show 1234 as 1.234.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(nr, 'g', QLocale::FloatingPointShortest);
}

} // namespace prospects
