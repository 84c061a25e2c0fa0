#pragma once

#include <QObject>

// Conversions and keys that need no database: German sort keys, user texts of every field
// type, PostgreSQL addresses.
class TestValues : public QObject
{
    Q_OBJECT

private slots:
    void sortKey_data();
    void sortKey();
    void currencyText_data();
    void currencyText();
    void wholeNumberText_data();
    void wholeNumberText();
    void badNumberText_data();
    void badNumberText();
    void storedValueOutOfRange_data();
    void storedValueOutOfRange();
    void valueOutOfRange_data();
    void valueOutOfRange();
    void storedDateTimeText_data();
    void storedDateTimeText();
    void textIsCutToSize();
    void emptyTextIsNull_data();
    void emptyTextIsNull();
    void postgresUri_data();
    void postgresUri();
    void postgresUriRefusesPassword_data();
    void postgresUriRefusesPassword();
    void openMessageNamesAliasDatabaseAndReason();
};
