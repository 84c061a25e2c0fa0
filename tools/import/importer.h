#pragma once

#include "data/schema.h"
#include "source.h"

#include <QTextStream>
#include <functional>

namespace platform::db {
class Database;
}

namespace accessimport {

// The held value (see platform::db::value) of one exported field for a target field; `null` is
// an empty unquoted field. Throws ImportError with a German reason when the text does not fit:
// amounts are taken digit for digit, a text longer than its field is refused, not cut.
QVariant convertValue(const platform::db::FieldDef &target, SourceKind kind, const QString &text,
                      bool null);

// The same for a field's bytes as the import reads them (UTF-8): the usual forms are converted
// straight from the bytes, the rest through convertValue; values and refusals are convertValue's.
QVariant convertBytes(const platform::db::FieldDef &target, SourceKind kind, QByteArrayView bytes,
                      bool null);

// Reads an exact decimal ("12.7500", "-3", "0.5") into ten-thousandths; false when it is not one
// or has non-zero digits beyond the fourth place.
bool parseAmount(const QString &text, qint64 *units);
// Ten-thousandths as the German amount text ("1234,50").
QString amountText(qint64 units);

struct ColumnSum
{
    QString column;
    qint64 units = 0;
};

// What was done with one target table.
struct TableReport
{
    QString target;
    QString source; // empty: the source has no such table
    qint64 rows = 0;
    qint64 sourceCount = -1;   // as the source counted them, -1 when it cannot
    QVector<ColumnSum> sums;   // each currency column, checked against the source
    QStringList unusedColumns; // source columns without a target field
    QStringList emptyFields;   // target fields without a source column
    bool idsKept = false;      // the auto-increment ids came from the source
};

struct ImportReport
{
    QString source;
    QString target;
    QVector<TableReport> tables;
    QStringList unusedTables; // source tables without a target table
    qint64 milliseconds = 0;
};

struct ImportOptions
{
    bool replace = false; // tables that hold rows already are emptied first
    // Called every `progressEvery` rows of a table, and with done = true after a table that got
    // at least one such call.
    std::function<void(const QString &table, qint64 rows, qint64 total, bool done)> progress;
    qint64 progressEvery = 50000;
    // Told what a long table waits for after its rows are written.
    std::function<void(const QString &text)> note;
};

// Fills the target tables from the source's tables of the same names (names of tables and
// columns compared without regard to case), in one transaction: creates missing tables, refuses
// with ImportError when one of them holds rows already (unless options.replace), keeps the
// auto-increment ids and sets the counters past them, checks row counts and each currency
// column's sum against the source, and writes the derived columns (sort keys) with the rows.
// The tables it makes get their indexes and triggers after their rows. On any failure nothing
// of the import stays in the database.
ImportReport importTables(Source &source, platform::db::Database &db,
                          const QVector<data::TableDef> &targets, const ImportOptions &options);

// The short report of an import, for people.
QString formatReport(const ImportReport &report);

// What was done with an old staff table.
struct StaffReport
{
    QString source;
    QString target;
    int rows = 0;
    int oldPasswords = 0; // scrambled by the old program, replaced at the next login
    int emptyPasswords = 0;
};

// Writes the staff of an old ma.dbf into `target` (a new ma.dbf): names, short codes and the
// passwords' stored bytes as they are. Refuses an existing target that holds staff unless
// `replace`; then the new table replaces it only once it is completely written and checked.
StaffReport importStaff(const QString &oldTable, const QString &target, bool replace);

// The command line tool kalvor-import (arguments without the program name). Returns the exit
// status: 0 done, 1 refused or failed (the reason is on err), 2 wrong arguments.
int runKalvorImport(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace accessimport
