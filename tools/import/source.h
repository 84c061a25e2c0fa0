#pragma once

#include "csvreader.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <memory>

class QProcess;
class QFile;

namespace accessimport {

// What kind of values an old database's column holds, as mdb-schema names its type.
enum class SourceKind
{
    Unknown, // only the column's name is known (a CSV file)
    Text,
    Memo,
    Integer,
    Float,
    Currency,
    Boolean,
    DateTime,
    Binary, // OLE objects and the like: never taken over
};

struct SourceColumn
{
    QString name;
    QString typeName; // as mdb-schema writes it ("Currency", "Text (50)"); empty when unknown
    SourceKind kind = SourceKind::Unknown;
    int size = 0; // characters of a Text column
};

// The kind and size of an Access type as mdb-schema writes it in its "access" form.
SourceColumn parseAccessType(const QString &name, const QString &typeText);
// The tables and columns of mdb-schema's "access" output, by table name.
QHash<QString, QVector<SourceColumn>> parseAccessSchema(const QString &text);

// Reads one table's rows, the header first.
class RowReader
{
public:
    virtual ~RowReader() = default;
    // The column names of the header line.
    const QStringList &header() const { return m_header; }
    bool next(CsvRecord &record) { return m_csv->next(record); }
    qint64 line() const { return m_csv->line(); }
    // Called after the last row: throws ImportError when the reading program failed.
    virtual void finish() {}

protected:
    void readHeader(const QString &where);

    std::unique_ptr<CsvReader> m_csv;
    QStringList m_header;
};

// Represents an old database to import from. The purpose of this class is to hand out its tables
// with their columns and their rows in mdb-export's CSV form, whether they come from an Access
// file (through mdbtools) or from a folder of CSV files that mdb-export wrote elsewhere.
class Source
{
public:
    virtual ~Source() = default;
    virtual QString displayName() const = 0;
    virtual QStringList tables() = 0;
    // The columns as the source describes them; empty when it knows only the header's names.
    virtual QVector<SourceColumn> columns(const QString &table) = 0;
    // The number of rows as the source counts them apart from reading them; -1 when unknown.
    virtual qint64 rowCount(const QString &table) = 0;
    virtual std::unique_ptr<RowReader> read(const QString &table) = 0;

    // An Access file (.mdb, .accdb) or a folder of <Tabelle>.csv files; throws ImportError when
    // the path is neither.
    static std::unique_ptr<Source> open(const QString &path);
};

// What an mdbtools program may use on one file. A damaged file can make them allocate without
// end or wait for ever; past either limit the program is ended and its failure reported.
struct ToolLimits
{
    qint64 memoryBytes = qint64(1) << 30; // address space
    qint64 waitMs = 30000;                // of waiting for the program's output and its end

    // 30 seconds and 2 more for every started megabyte of the file.
    static ToolLimits forFile(qint64 size);
};

// An Access database read with mdbtools' programs (mdb-tables, mdb-schema, mdb-count,
// mdb-export), each run with an argument list and under the limits for the file's size.
class MdbSource : public Source
{
public:
    explicit MdbSource(const QString &file);
    const ToolLimits &limits() const { return m_limits; }
    void setLimits(const ToolLimits &limits) { m_limits = limits; }
    QString displayName() const override { return m_file; }
    QStringList tables() override;
    QVector<SourceColumn> columns(const QString &table) override;
    qint64 rowCount(const QString &table) override;
    std::unique_ptr<RowReader> read(const QString &table) override;

    // The options mdb-export is run with: ISO dates, binary fields left out, the rest default
    // (comma, double quotes doubled inside, 0/1 for flags, NULL as an empty unquoted field).
    static QStringList exportOptions();

private:
    QString run(const QString &program, const QStringList &arguments);

    QString m_file;
    ToolLimits m_limits;
    bool m_schemaRead = false;
    QHash<QString, QVector<SourceColumn>> m_schema;
};

// A folder with one <Tabelle>.csv per table, as mdb-export writes them with exportOptions().
class CsvFolderSource : public Source
{
public:
    explicit CsvFolderSource(const QString &folder);
    QString displayName() const override { return m_folder; }
    QStringList tables() override;
    QVector<SourceColumn> columns(const QString &) override { return {}; }
    qint64 rowCount(const QString &) override { return -1; }
    std::unique_ptr<RowReader> read(const QString &table) override;

private:
    QString m_folder;
};

} // namespace accessimport
