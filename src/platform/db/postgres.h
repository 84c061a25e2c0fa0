#pragma once

#include "platform/db/database.h"
#include "platform/db/value.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <libpq-fe.h>
#include <memory>

// Statements of a Query on PostgreSQL go to libpq's extended protocol: a text there is exactly one
// statement (the server refuses a second), and values travel apart from it. Qt's driver would
// send a prepared text as a plain query, which runs every statement in it.
namespace platform::db::pg {

// text with its ":name" placeholders as $1, $2 ... (one number per name, in order of first
// appearance; names go to *names). Quoted texts, quoted names, comments, dollar-quoted texts and
// "::" casts are left alone.
QString positionalSql(const QString &text, QStringList *names);

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The libpq connection behind db's PostgreSQL connection (connects if needed), for sending a
// statement: counted in db.statementsSent().
PGconn *connectionOf(Database &db);
// The same for reading only what the server sends by itself (notifications): nothing is sent.
PGconn *idleConnectionOf(Database &db);

// Runs one statement with values bound to $1, $2 ...; a failure goes to db.failStatement.
Result exec(Database &db, const QString &sql, const QVector<QVariant> &values = {});

// Runs the statements (values bound to $1, $2 ... of each) one after another in one round trip
// (libpq's pipeline mode) and gives the result of the last. A failure of any goes to
// db.failStatement with the first error; the ones after it do not run.
Result execPipelined(Database &db, const QList<QByteArray> &sqls,
                     const QList<QVector<QVariant>> &values);

// Runs a script of the layer's own, one or several statements without values, in one round
// trip (one message, as the server's simple protocol takes it), and gives the result of the
// last; a failure of any of them goes to db.failStatement.
Result execScript(Database &db, const QByteArray &script);

// As exec, for a statement of the layer's own without values that runs again and again: prepared
// once per connection, so that the server parses and plans it once.
Result execPrepared(Database &db, const QByteArray &sql);
// The same with values bound to $1, $2 ..., for a statement that runs again and again with other
// values (a record read by its key).
Result execPrepared(Database &db, const QByteArray &sql, const QVector<QVariant> &values);
// The same with the values as the texts the server reads (a null pointer for a null), for the
// layer's own reads that make them without QVariants (a grid's page of ids).
Result execPrepared(Database &db, const QByteArray &sql, int count, const char *const *texts);

// Runs sql (values bound to $1, $2 ...), prepared once per connection, and gives the result of
// its first row (libpq's single-row mode), or for an empty result the empty result with the
// columns; the rest of the result is read away unseen. For statements whose result is a row or
// a few (a LIMIT 1, a check for a value). A failure goes to db.failStatement; the statement is
// then prepared anew at its next use. A prepared statement whose result columns changed under it
// (the table changed) is prepared anew and run once more outside a transaction.
Result firstRow(Database &db, const QByteArray &sql, const QVector<QVariant> &values);

// One field of a row in COPY's binary form: the bytes of the type's binary representation
// (network byte order), data null for a null.
struct CopyField
{
    const char *data;
    int length;
};

// Runs "COPY (select) TO STDOUT (FORMAT binary)" and hands every row to onRow as it arrives,
// without holding the result: fields and their count. A failure goes to db.failStatement; the
// connection is left ready for the next statement whatever happens.
void copyRows(Database &db, const QString &select,
              const std::function<void(const CopyField *fields, int count)> &onRow);

// A whole number of 2, 4 or 8 bytes in network byte order.
qint64 binaryInteger(const CopyField &field);

// Runs one statement with values bound to $1, $2 ... and hands every row to each as a result of
// that one row (libpq's single-row mode), as the server sends them: nothing is held whole, and
// the server plans the statement as any other (in parallel where it can, which a cursor cannot).
// Returns the number of rows; a failure goes to db.failStatement. When each throws, the rest of
// the result is read away before the exception goes on, so that the connection stays usable.
qint64 forEachRow(Database &db, const QString &sql, const QVector<QVariant> &values,
                  const std::function<void(const PGresult *)> &each);

// The field of result column col, as a Table on the same column would have it.
FieldDef fieldDef(const PGresult *result, int col);
// The value of one cell as the data layer holds it.
QVariant heldValue(const PGresult *result, int row, int col, FieldType type);

} // namespace platform::db::pg
