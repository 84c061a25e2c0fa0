#pragma once

#include "platform/db/recordset.h"

namespace platform::db {

// Represents one SQL text with named parameters (":name"), run as a query or as a statement.
// The purpose of this class is the query component of the office programs: lists for lookups
// and drop-downs, numbering and duplicate checks, statements that change many rows at once.
// An open query holds its result rows and is read-only (edit, insert and delete refuse).
// Values always go in as parameters; the SQL text is the caller's and is run as written.
class Query : public RecordSet
{
    Q_OBJECT

public:
    explicit Query(QObject *parent = nullptr);
    Query(Database *db, const QString &sql, QObject *parent = nullptr);

    // Replacing the text closes the query and forgets the parameter values.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value); // name with or without ":"
    void clearParams() { m_params.clear(); }

    // Runs the text as a statement without a result; returns the number of rows it changed.
    int execSql();

protected:
    void doOpen() override;
    void doClose() override;
    int storedCount() const override { return int(m_rows.size()); }
    QVector<QVariant> storedRow(int row) override;
    bool canModify() const override { return false; }
    int doInsert(const QVector<QVariant> &) override { return -1; }
    int doUpdate(int row, const QVector<QVariant> &, const QVector<bool> &) override { return row; }
    void doDelete(int) override {}
    int doRefresh(int currentRow) override;
    int findMatch(const Filter &filter, int from, bool forward) override;

private:
    QSqlQuery run();
    void readResult(QSqlQuery &query);

    QString m_sql;
    QList<std::pair<QString, QVariant>> m_params;
    QVector<QVector<QVariant>> m_rows;
};

} // namespace platform::db
