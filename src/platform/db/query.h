#pragma once

#include "platform/db/recordset.h"

#include <memory>

namespace platform::db {

// Represents one SQL text with named parameters (":name"), run as a query or as a statement.
// The purpose of this class is the query component of the office programs: lists for lookups
// and drop-downs, numbering and duplicate checks, statements that change many rows at once.
// An open query is read-only (edit, insert and delete refuse). It reads its rows forward in pages
// as they are asked for, so the first row costs what the database needs for it; the number of
// records, last() and searches read on to the end. One text is one statement: a second one in it
// is refused. Values always go in as parameters; the SQL text is the caller's and is run as
// written.
class Query : public RecordSet, private OpenResult
{
    Q_OBJECT

public:
    explicit Query(QObject *parent = nullptr);
    Query(Database *db, const QString &sql, QObject *parent = nullptr);
    ~Query() override;

    // Replacing the text closes the query and forgets the parameter values.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value); // name with or without ":"
    void clearParams() { m_params.clear(); }

    // Reads the first row only, for a query that looks up one value (the highest number, whether
    // a value is stored): the open query then has that row or none, and its statement is let go
    // at once. On PostgreSQL the statement is prepared once per connection and runs in one round
    // trip, without a cursor; the rest of its result is read away unseen, so the text should
    // give a row or a few (a LIMIT 1). Changing it closes the query.
    void setFirstRowOnly(bool on);
    bool firstRowOnly() const { return m_firstRowOnly; }

    // Runs the text as a statement without a result; returns the number of rows it changed.
    int execSql();

    // Rows read from the database in one go: a page when rows are asked for, more when the
    // whole result is (its number, the last row).
    static constexpr int kPageRows = 200;
    static constexpr int kBulkRows = 5000;

    class Reader;

protected:
    void doOpen() override;
    void doClose() override;
    int storedCount() const override;
    bool hasRow(int row) const override;
    QVector<QVariant> storedRow(int row) override;
    bool canModify() const override { return false; }
    int doInsert(const QVector<QVariant> &) override { return -1; }
    int doUpdate(int row, const QVector<QVariant> &, const QVector<QVariant> &,
                 const QVector<bool> &) override
    {
        return row;
    }
    void doDelete(int) override {}
    int doRefresh(int currentRow) override;
    int findMatch(const Filter &filter, int from, bool forward) override;

private:
    void readToEnd() override;
    void connectionClosing() override;
    void start();
    // Frees the reader; tellServer as in Reader::release.
    void finish(bool tellServer);
    // Reads up to rows more; false once the result has ended.
    bool readPage(int rows);
    // The parameter values as the database takes them; throws for an empty text.
    QList<std::pair<QString, QVariant>> boundParams() const;

    QString m_sql;
    QList<std::pair<QString, QVariant>> m_params;
    bool m_firstRowOnly = false;
    // Read so far; the reader is gone once the last row is read.
    mutable QVector<QVector<QVariant>> m_rows;
    mutable std::unique_ptr<Reader> m_reader;
    mutable QString m_broken; // why the rest of the result cannot be read, if it cannot
};

} // namespace platform::db
