#pragma once

#include <QObject>

// The CSV form of mdb-export and the conversion of its texts into the fields' held values.
class TestReading : public QObject
{
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void brokenText_data();
    void brokenText();
    void values_data();
    void values();
    void refusedValues_data();
    void refusedValues();
    void bytesThatAreNoUtf8_data();
    void bytesThatAreNoUtf8();
};
