#pragma once

#include <QObject>

// The file side of velmaroadmin: its ini reading, the entry rules, the program's own ini path
// and the Windows-1252 text files with their line ends.
class TestAdminFiles : public QObject
{
    Q_OBJECT

private slots:
    void iniValue_data();
    void iniValue();
    void readEntries_data();
    void readEntries();
    void adminIniPath_data();
    void adminIniPath();
    void missingIniHasNoEntries_data();
    void missingIniHasNoEntries();

    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void everyByteComesBack();
    void unmappableChars_data();
    void unmappableChars();

    void readFailures_data();
    void readFailures();
    void writeReplacesFile();
    void failedWriteKeepsOldFile();
    void failedWriteSaysWhy_data();
    void failedWriteSaysWhy();
};
