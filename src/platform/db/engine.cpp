#include "platform/db/engine.h"

#include "platform/db/orderkeys.h"
#include "platform/db/postgres.h"
#include "platform/db/sqlitenative.h"

#include <QSqlQuery>
#include <cstdlib>
#include <optional>

namespace platform::db {

namespace {

bool isWholeNumber(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer ||
           type == FieldType::LargeInt || type == FieldType::AutoInc;
}

// The keys of a million rows through Qt's driver cost a QVariant per value, and one libpq result
// would hold them all at once. Ids, whole numbers and sort keys come through COPY, row by row in
// their binary form; other keys through a cursor in blocks.
void readKeysPostgres(Database &db, const QString &sql, const std::vector<FieldType> &types,
                      OrderKeys &keys)
{
    const int parts = keys.parts();
    bool copyable = true;
    for (int c = 0; c < parts; ++c)
        copyable = copyable && (keys.kind(c) == KeyKind::Text || isWholeNumber(types[size_t(c)]));
    if (copyable) {
        // A result of a query still being read ends first, as before any statement of the table.
        db.connection();
        // Inside a transaction a failure undoes only the reading.
        std::optional<Transaction> tx;
        if (db.inTransaction())
            tx.emplace(db);
        bool whole = true;
        pg::copyRows(db, sql, [&](const pg::CopyField *fields, int count) {
            if (count != parts + 1 || fields[0].length < 0) {
                whole = false;
                return;
            }
            keys.pushId(pg::binaryInteger(fields[0]));
            for (int c = 0; c < parts; ++c) {
                const pg::CopyField &f = fields[c + 1];
                if (keys.kind(c) == KeyKind::Text)
                    keys.pushText(c, f.length < 0 ? "" : f.data, size_t(qMax(0, f.length)));
                else if (f.length < 0)
                    keys.pushPart(c, KeyPart());
                else
                    keys.pushInt(c, pg::binaryInteger(f));
            }
        });
        if (!whole)
            db.failStatement(QStringLiteral("Die Schlüssel der Tabelle sind unvollständig."));
        if (tx)
            tx->commit();
        return;
    }
    constexpr int kBlock = 50000;
    Transaction tx(db);
    pg::exec(db, QStringLiteral("DECLARE zz_table_keys NO SCROLL CURSOR FOR ") + sql);
    for (;;) {
        const pg::Result block =
            pg::exec(db, QStringLiteral("FETCH %1 FROM zz_table_keys").arg(kBlock));
        PGresult *r = block.get();
        const int rows = PQntuples(r);
        for (int row = 0; row < rows; ++row) {
            keys.pushId(std::strtoll(PQgetvalue(r, row, 0), nullptr, 10));
            for (int c = 0; c < parts; ++c) {
                const int col = c + 1;
                if (keys.kind(c) == KeyKind::Text)
                    keys.pushText(c, PQgetvalue(r, row, col), size_t(PQgetlength(r, row, col)));
                else
                    keys.pushPart(c, keyPartOfHeld(types[size_t(c)],
                                                   pg::heldValue(r, row, col, types[size_t(c)])));
            }
        }
        if (rows < kBlock)
            break;
    }
    pg::exec(db, QStringLiteral("CLOSE zz_table_keys"));
    tx.commit();
}

} // namespace

QString KeySelect::sql() const
{
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(columns.join(QStringLiteral(", ")), table, order.join(QStringLiteral(", ")));
}

void readOrderKeys(Database &db, const KeySelect &select, const std::vector<FieldType> &types,
                   OrderKeys &keys)
{
    const QString sql = select.sql();
    if (db.backend() == Backend::Postgres) {
        readKeysPostgres(db, sql, types, keys);
        return;
    }
    if (sqlite::readKeys(db, select, types, keys))
        return;
    QSqlQuery q = db.run(sql);
    while (q.next()) {
        keys.pushId(q.value(0).toLongLong());
        for (int c = 0; c < int(types.size()); ++c)
            keys.pushPart(c, keyPartOfStored(types[size_t(c)], q.value(c + 1)));
    }
}

QString inByteOrder(Database &db, const QString &sortKeyColumn)
{
    return db.backend() == Backend::Postgres ? sortKeyColumn + QStringLiteral(" COLLATE \"C\"")
                                             : sortKeyColumn;
}

bool lockRow(Database &db, const QString &table, const QString &keyColumn, qint64 id)
{
    if (db.backend() == Backend::Postgres) {
        QSqlQuery q = db.run(
            QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? FOR UPDATE").arg(keyColumn, table),
            {qlonglong(id)});
        return q.next();
    }
    // The first write of the transaction takes the file's write lock and reads the newest state.
    QSqlQuery q = db.run(QStringLiteral("UPDATE %2 SET %1 = %1 WHERE %1 = ?").arg(keyColumn, table),
                         {qlonglong(id)});
    return q.numRowsAffected() > 0;
}

} // namespace platform::db
