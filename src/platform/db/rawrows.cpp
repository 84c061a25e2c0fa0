/*
 * Runs one SQL text and passes its rows one at a time to a callback, by the route that suits the
 * connection. PostgreSQL goes through libpq, SQLite through its own interface, and where that
 * declines, through Qt's driver. Each route in this code keeps one row object and refills it for
 * every row, so the callback must copy what it wants to keep.
 */
#include "platform/db/rawrows.h"

#include "platform/db/postgres.h"
#include "platform/db/sqlitenative.h"

#include <QSqlRecord>
#include <cstdlib>

namespace platform::db {

namespace {

// A row of PostgreSQL's text result.
class PostgresRow : public RawRow
{
public:
    const PGresult *result = nullptr;
    // Stays 0: each result handed over is read at its first row only.
    int row = 0;

    RawKind kind(int col) const override
    {
        return PQgetisnull(result, row, col) ? RawKind::Null : RawKind::Text;
    }
    QByteArrayView text(int col) const override
    {
        return QByteArrayView(PQgetvalue(result, row, col), PQgetlength(result, row, col));
    }
    qint64 integer(int col) const override
    {
        // A null arrives from libpq as an empty string and so gives 0; kind() tells the two apart.
        return std::strtoll(PQgetvalue(result, row, col), nullptr, 10);
    }
    QVariant raw(int col) const override
    {
        if (PQgetisnull(result, row, col))
            return {};
        return QString::fromUtf8(PQgetvalue(result, row, col), PQgetlength(result, row, col));
    }
};

// A row through Qt's driver, where SQLite's own interface is not at hand.
class DriverRow : public RawRow
{
public:
    QVector<QVariant> values;
    // Owns the bytes that text() returns a view of, one slot per column, so views of different
    // columns in a row stay valid together.
    mutable QVector<QByteArray> texts;

    RawKind kind(int col) const override
    {
        const QVariant &v = values[col];
        if (!v.isValid() || v.isNull())
            return RawKind::Null;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            return RawKind::Integer;
        case QMetaType::Double:
            return RawKind::Float;
        default:
            return RawKind::Text;
        }
    }
    QByteArrayView text(int col) const override
    {
        texts[col] = kind(col) == RawKind::Null ? QByteArray() : values[col].toString().toUtf8();
        return texts[col];
    }
    qint64 integer(int col) const override { return values[col].toLongLong(); }
    QVariant raw(int col) const override { return values[col]; }
};

// sql with $1, $2 ... for its "?".
QString numbered(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    int n = 0;
    for (const QChar c : sql) {
        // Every "?" counts, even one inside quotes: "a = ? AND b = ?" becomes "a = $1 AND b = $2".
        if (c == u'?')
            out += u'$' + QString::number(++n);
        else
            out += c;
    }
    return out;
}

qint64 forEachPostgres(Database &db, const QString &sql, const QVariantList &values,
                       const std::function<void(const RawRow &)> &each)
{
    PostgresRow row;
    return pg::forEachRow(db, numbered(sql), QVector<QVariant>(values.begin(), values.end()),
                          [&](const PGresult *result) {
                              row.result = result;
                              each(row);
                          });
}

qint64 forEachDriver(Database &db, const QString &sql, const QVariantList &values,
                     const std::function<void(const RawRow &)> &each)
{
    QSqlQuery query = db.run(sql, values);
    DriverRow row;
    const int columns = query.record().count();
    row.values.resize(columns);
    row.texts.resize(columns);
    qint64 count = 0;
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            row.values[i] = query.value(i);
        each(row);
        ++count;
    }
    query.finish();
    return count;
}

} // namespace

qint64 forEachRow(Database &db, const QString &sql, const QVariantList &values,
                  const std::function<void(const RawRow &)> &each)
{
    if (db.backend() == Backend::Postgres)
        return forEachPostgres(db, sql, values, each);
    qint64 count = 0;
    // False must mean that no row was handed over yet, because the driver then runs the text from
    // its start.
    if (sqlite::forEachRow(db, sql, values, each, &count))
        return count;
    return forEachDriver(db, sql, values, each);
}

} // namespace platform::db
