#pragma once

#include <QString>

namespace platform::db {
class RecordSet;
}

namespace prospects {

// The items of the salutation list, in list order.
enum class Salutation
{
    Herr,
    Frau,
    Firma,
    ZweiHerr,
    ZweiFrau
};

// The salutation line for an item of the list: the letter's greeting with the name it names
// (Name for "Herr"/"Frau", Name2 for "2 Herr"/"2 Frau", none for "Firma").
QString salutationText(Salutation item, const QString &name, const QString &name2);

// Puts the prospect record into the edit state and writes the salutation of the list item
// (index into the list; -1 or out of range: nothing is written) into Anrede. Built once, from the
// names as they stand now.
void applySalutation(platform::db::RecordSet &adresse, int item);

// Copies the current row of the price list into the offer fields of the current prospect record,
// which is put into the edit state first. Amounts go as numbers (empty as 0); Groesse is
// "Beschreibung; Groesse", cut to the field's width; Rubrik becomes "Stellenmarkt".
void TakePriceEntry(platform::db::RecordSet &anzpreise, platform::db::RecordSet &adresse);

// Looks the price number up and takes the entry. The text is read as a number, never as an
// expression: an empty text does nothing; a text that is no number throws the data layer's
// conversion error and copies nothing; a number without a row copies nothing. True when an
// entry was taken.
bool takePriceByNumber(const QString &number, platform::db::RecordSet &anzpreise,
                       platform::db::RecordSet &adresse);

// The price number as the price-number field shows it: the shortest decimal text (12, 12,5).
QString priceNumberText(double nr);

} // namespace prospects
