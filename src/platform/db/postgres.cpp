/*
 * Runs SQL on PostgreSQL through libpq, over the connection a Database already holds, and turns
 * results into the data layer's fields and values. SQL with named placeholders becomes numbered
 * SQL first; values then travel as texts beside it, and results come back as texts too, except in
 * the binary COPY path. Errors end in db.failStatement, and the code after such a call counts on
 * it not returning. Since one connection serves every call, a function has to read its results to
 * the end before it returns or throws, or the next statement could not be sent. Names of prepared
 * statements are kept by the Database, not here.
 */
#include "platform/db/postgres.h"

#include "platform/db/value.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <charconv>
#include <cstring>
#include <exception>

namespace platform::db::pg {

namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed since long ago.
enum : Oid
{
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestamptz = 1184,
    kNumeric = 1700,
};

// Decides both where a placeholder's name ends and whether an E or a $ belongs to a longer word
// before it.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The text form of a value that is not null; Params deals with nulls before it calls this.
QByteArray paramText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits are enough for a double to come back from its text as the same
        // double.
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime:
        return db::value::storedDateTimeText(value.toDateTime(), Backend::Postgres).toUtf8();
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // The digits straight away, without a QString between (every read by id).
        char digits[24];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value.toLongLong());
        Q_UNUSED(error); // 24 places hold every qint64
        return QByteArray(digits, end - digits);
    }
    default:
        return value.toString().toUtf8();
    }
}

// Prefers the server's bare message from the result. Without a result, or when it carries no such
// field, the connection's own message is taken, whose closing line break trimmed() removes.
QString errorText(PGconn *conn, const PGresult *result)
{
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
    return text.isEmpty() ? QStringLiteral("unbekannter Fehler") : text;
}

} // namespace

// Walks the text once, copying each stretch where a colon means nothing as a whole. "a = :x OR b =
// :y OR c = :x" becomes "a = $1 OR b = $2 OR c = $1", with ":x" and ":y" in names, colon included.
// Numbers are places in names, so a list that already holds entries is continued, not restarted.
QString positionalSql(const QString &text, QStringList *names)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Copies from i through the next end, or through the end of the text when none follows. The
    // caller must have moved i past an opening mark that looks like the closing one, or the search
    // would find the opening mark itself.
    const auto copyUntil = [&](const QString &end) {
        const qsizetype stop = text.indexOf(end, i);
        const qsizetype to = stop < 0 ? n : stop + end.size();
        out += QStringView(text).mid(i, to - i);
        i = to;
    };
    while (i < n) {
        const QChar c = text[i];
        // The E must stand alone: in DATE'2020-01-01' it ends a longer word, and the text after it
        // is an ordinary one in which a backslash escapes nothing.
        if (c == u'\'' && i > 0 && (text[i - 1] == u'E' || text[i - 1] == u'e') &&
            (i == 1 || !isNameChar(text[i - 2]))) {
            // E'...': a backslash escapes the next character, a quote too.
            qsizetype end = i + 1;
            while (end < n && text[end] != u'\'')
                end += text[end] == u'\\' ? 2 : 1;
            // A backslash as the last character makes end jump past n by one; the limit brings it
            // back.
            end = qMin(end + 1, n);
            out += QStringView(text).mid(i, end - i);
            i = end;
        } else if (c == u'\'' || c == u'"') {
            // A doubled quote inside simply closes and opens again.
            out += c;
            ++i;
            copyUntil(QString(c));
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            copyUntil(QStringLiteral("\n"));
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            out += QStringLiteral("/*");
            i += 2;
            // A colon in the comment is copied with it and gives no parameter.
            copyUntil(QStringLiteral("*/"));
        } else if (c == u'$' && (i == 0 || !isNameChar(text[i - 1]))) {
            // Looks for a tag such as $$ or $body$. A digit cannot come first in it, so $1 is no
            // opening tag and its $ is copied as a plain character.
            qsizetype end = i + 1;
            while (end < n && (text[end].isLetter() || text[end] == u'_' ||
                               (end > i + 1 && text[end].isDigit())))
                ++end;
            if (end < n && text[end] == u'$') {
                const QString tag = text.mid(i, end - i + 1);
                out += tag;
                i = end + 1;
                copyUntil(tag);
            } else {
                out += c;
                ++i;
            }
        } else if (c == u':' && i + 1 < n && text[i + 1] == u':') {
            out += QStringLiteral("::");
            // Only a letter or an underscore starts a name, so the colon in an array slice such as
            // a[1:2] stays as it is.
            i += 2;
        } else if (c == u':' && i + 1 < n && (text[i + 1].isLetter() || text[i + 1] == u'_')) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(text[end]))
                ++end;
            const QString name = text.mid(i, end - i);
            qsizetype index = names->indexOf(name);
            if (index < 0) {
                index = names->size();
                names->append(name);
            }
            out += u'$' + QString::number(index + 1);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

PGconn *connectionOf(Database &db)
{
    // Every statement sent through libpq takes the connection here first.
    db.noteStatement();
    return idleConnectionOf(db);
}

// Leaves the statement count alone, unlike connectionOf, which ends here after counting.
PGconn *idleConnectionOf(Database &db)
{
    const QVariant handle = db.resultConnection().driver()->handle();
    // The variant holds a PGconn pointer under the type name "pg_conn*". The name is compared
    // first because constData() is untyped and the cast below would accept the data of any
    // driver's handle.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        db.failStatement(QStringLiteral("Die Verbindung ist keine PostgreSQL-Verbindung."));
    return *static_cast<PGconn *const *>(handle.constData());
}

namespace {

// Holds the texts and the array of pointers into them that libpq reads, so it must live until the
// call that takes the pointers has returned.
struct Params
{
    explicit Params(const QVector<QVariant> &values)
    {
        for (const QVariant &value : values)
            texts.append(value.isNull() ? QByteArray() : paramText(value));
        // A null pointer means NULL to libpq, while an empty text that is not null points to a
        // lone zero byte and arrives as ''. The pointers are taken in a second loop, when texts no
        // longer grows.
        for (int i = 0; i < values.size(); ++i)
            pointers.append(values[i].isNull() ? nullptr : texts[i].constData());
    }
    QList<QByteArray> texts;
    QVector<const char *> pointers;
};

// Passes only a finished command or a complete set of rows. A missing result, which libpq gives
// when it could not send or ran out of memory, counts as a fatal error. Single rows and COPY have
// other states, so firstRow, forEachRow and copyRows judge their results themselves.
void check(Database &db, PGconn *conn, const Result &result)
{
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        db.failStatement(errorText(conn, result.get()));
}

// The name sql is prepared under on the connection, prepared now if it is not yet.
QByteArray preparedOnce(Database &db, PGconn *conn, const QByteArray &sql)
{
    QByteArray name = db.preparedName(sql);
    if (name.isEmpty()) {
        // The Database gives the name, so the statement is noted before the server knows it. If
        // preparing fails, the note must go before check() raises the error, or the next call
        // would run a name that the server never took.
        name = db.notePrepared(sql);
        const Result prepared(PQprepare(conn, name.constData(), sql.constData(), 0, nullptr));
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            db.forgetPrepared(sql);
        check(db, conn, prepared);
    }
    return name;
}

} // namespace

Result exec(Database &db, const QString &sql, const QVector<QVariant> &values)
{
    PGconn *conn = connectionOf(db);
    const Params params(values);
    // Types are left to the server, which takes them from where each value stands.
    Result result(PQexecParams(conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                               params.pointers.constData(), nullptr, nullptr, 0));
    check(db, conn, result);
    return result;
}

Result execPipelined(Database &db, const QList<QByteArray> &sqls,
                     const QList<QVector<QVariant>> &values)
{
    PGconn *conn = connectionOf(db);
    // What Qt's driver left unread of its last statement goes first.
    while (PGresult *pending = PQgetResult(conn))
        PQclear(pending);
    // Pipeline mode can be entered only on an idle connection, hence the reading above.
    if (!PQenterPipelineMode(conn))
        db.failStatement(errorText(conn, nullptr));
    std::vector<Params> params;
    params.reserve(size_t(sqls.size()));
    QString failure;
    int sent = 0;
    for (int i = 0; i < sqls.size(); ++i) {
        // value(i) gives an empty list when values is shorter than sqls, so statements without
        // parameters at the end need no entry.
        params.emplace_back(values.value(i));
        const Params &p = params.back();
        if (!PQsendQueryParams(conn, sqls[i].constData(), int(p.pointers.size()), nullptr,
                               p.pointers.constData(), nullptr, nullptr, 0)) {
            failure = errorText(conn, nullptr);
            break;
        }
        // Counts what really went out; after a failed send the loop below must wait for the
        // results of these statements only.
        ++sent;
    }
    // The sync ends the pipeline's implicit transaction and makes the server send out its results.
    // It is sent after a failed send as well, so that the earlier statements can be read to their
    // end.
    const bool synced = PQpipelineSync(conn) == 1;
    if (!synced && failure.isEmpty())
        failure = errorText(conn, nullptr);
    Result last;
    // Each statement's results end with a null; the sync's result comes last.
    for (int i = 0; i < sent; ++i) {
        while (PGresult *raw = PQgetResult(conn)) {
            Result result(raw);
            const ExecStatusType status = PQresultStatus(raw);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                // Kept for the final statement of the list only. If an earlier one fails or the
                // final one was never sent, last stays null, and an empty list of statements ends
                // in failStatement for the same reason.
                if (i == sqls.size() - 1)
                    last = std::move(result);
            } else if (failure.isEmpty() && status != PGRES_PIPELINE_ABORTED) {
                failure = errorText(conn, raw);
            }
        }
    }
    if (synced) {
        // Reading stops at the sync result itself, as no null has to follow it.
        while (PGresult *raw = PQgetResult(conn)) {
            const bool sync = PQresultStatus(raw) == PGRES_PIPELINE_SYNC;
            PQclear(raw);
            if (sync)
                break;
        }
    }
    // Comes before any failStatement below, since an exception would otherwise leave the
    // connection in pipeline mode for the next user.
    PQexitPipelineMode(conn);
    if (!failure.isEmpty() || !last)
        db.failStatement(failure.isEmpty() ? errorText(conn, nullptr) : failure);
    return last;
}

Result execScript(Database &db, const QByteArray &script)
{
    PGconn *conn = connectionOf(db);
    // PQexec reads away what an earlier statement left and gives the last result, or the
    // first that failed.
    Result result(PQexec(conn, script.constData()));
    check(db, conn, result);
    return result;
}

Result execPrepared(Database &db, const QByteArray &sql)
{
    return execPrepared(db, sql, {});
}

Result execPrepared(Database &db, const QByteArray &sql, const QVector<QVariant> &values)
{
    const Params params(values);
    return execPrepared(db, sql, int(values.size()), params.pointers.constData());
}

// The other two forms end here. texts must hold count entries, and they have to stay valid until
// the call returns.
Result execPrepared(Database &db, const QByteArray &sql, int count, const char *const *texts)
{
    PGconn *conn = connectionOf(db);
    const QByteArray name = preparedOnce(db, conn, sql);
    Result result(PQexecPrepared(conn, name.constData(), count, texts, nullptr, nullptr, 0));
    check(db, conn, result);
    return result;
}

// Makes at most two passes: the second happens only when a changed table made the prepared
// statement useless.
Result firstRow(Database &db, const QByteArray &sql, const QVector<QVariant> &values)
{
    db.connection(); // other results leave the connection first
    PGconn *conn = connectionOf(db);
    const Params params(values);
    for (int attempt = 0;; ++attempt) {
        // What Qt's driver left unread of its last statement goes first.
        while (PGresult *pending = PQgetResult(conn))
            PQclear(pending);
        const QByteArray name = preparedOnce(db, conn, sql);
        if (!PQsendQueryPrepared(conn, name.constData(), int(values.size()),
                                 params.pointers.constData(), nullptr, nullptr, 0))
            db.failStatement(errorText(conn, nullptr));
        // Takes effect only between the send and the first PQgetResult.
        PQsetSingleRowMode(conn);
        Result first;
        QString failure;
        QByteArray state;
        // Every result up to the end is read, so that the connection takes the next statement.
        while (PGresult *raw = PQgetResult(conn)) {
            Result result(raw);
            const ExecStatusType status = PQresultStatus(raw);
            if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK ||
                status == PGRES_COMMAND_OK) {
                // Three rows arrive as three single-row results and a closing one with no rows;
                // the first is kept and the others are freed. With no rows the closing result is
                // the first, and it still has the columns.
                if (!first && failure.isEmpty())
                    first = std::move(result);
            } else if (failure.isEmpty()) {
                failure = errorText(conn, raw);
                const char *code = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
                state = code ? QByteArray(code) : QByteArray();
                // An error can come after rows were sent, and a row of a failed statement must not
                // be returned.
                first.reset();
            }
        }
        if (failure.isEmpty() && first)
            return first;
        // Reached on failure only, so that preparedOnce prepares the statement again on the next
        // pass or the next call.
        db.forgetPrepared(sql);
        // "cached plan must not change result type": the table changed under the statement.
        if (state == "0A000" && attempt == 0 && !db.inTransaction()) {
            PQclear(PQexec(conn, ("DEALLOCATE " + name).constData()));
            continue;
        }
        db.failStatement(failure.isEmpty() ? errorText(conn, nullptr) : failure);
    }
}

namespace {

// Reads what is left of a COPY and its results, so that the connection takes statements again.
void endCopy(PGconn *conn)
{
    char *buffer = nullptr;
    // A positive number is the length of a chunk; the end (-1) and an error (-2) both stop the
    // loop. Where no COPY is running the first call gives -2, so this may also be called after a
    // COPY that did not start.
    while (PQgetCopyData(conn, &buffer, 0) > 0)
        PQfreemem(buffer);
    while (PGresult *r = PQgetResult(conn))
        PQclear(r);
}

quint32 bigEndian32(const char *p)
{
    // Through unsigned char, because a plain char may be signed and a byte such as 0xFF would then
    // fill the upper bits with ones. The bytes 00 00 01 02 give 258.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

} // namespace

qint64 binaryInteger(const CopyField &field)
{
    const auto *u = reinterpret_cast<const unsigned char *>(field.data);
    switch (field.length) {
    case 2:
        // The cast to qint16 brings the sign back: FF FE is 0xFFFE and gives -2.
        return qint16(quint16(u[0]) << 8 | u[1]);
    case 4:
        return qint32(bigEndian32(field.data));
    case 8:
        // The upper half is widened before the shift; the lower half stays unsigned, so its top
        // bit cannot spill into the upper one.
        return qint64(quint64(bigEndian32(field.data)) << 32 | bigEndian32(field.data + 4));
    default:
        // A null field (length -1) gives 0 as well; a caller that must tell it from a real 0 looks
        // at data first.
        return 0;
    }
}

// Rows are handed on as they arrive, so onRow may have seen some of them before a failure shows.
// The field pointers lead into libpq's buffer and hold only during the call of onRow. COPY takes
// no parameters, so any value must already stand in select.
void copyRows(Database &db, const QString &select,
              const std::function<void(const CopyField *fields, int count)> &onRow)
{
    PGconn *conn = connectionOf(db);
    const QByteArray sql = "COPY (" + select.toUtf8() + ") TO STDOUT (FORMAT binary)";
    {
        Result start(PQexec(conn, sql.constData()));
        if (!start || PQresultStatus(start.get()) != PGRES_COPY_OUT) {
            // The message is fetched before endCopy, whose calls on the connection can replace it.
            const QString reason = errorText(conn, start.get());
            start.reset();
            endCopy(conn);
            db.failStatement(reason);
        }
    }
    // The signature, a flags word and the length of a header extension come first.
    static const char signature[] = "PGCOPY\n\377\r\n";
    // Ten characters are written out above; the eleventh byte is the zero that closes the literal,
    // which belongs to the signature too.
    constexpr int kSignature = 11;
    bool header = true;
    bool ended = false;
    std::vector<CopyField> fields;
    QString malformed;
    char *buffer = nullptr;
    int length = 0;
    try {
        while ((length = PQgetCopyData(conn, &buffer, 0)) > 0) {
            // Frees the chunk at the end of each pass, also when onRow throws or a break leaves
            // the loop.
            const std::unique_ptr<char, decltype(&PQfreemem)> owned(buffer, &PQfreemem);
            const char *p = buffer;
            const char *const end = buffer + length;
            if (header) {
                // 19 bytes at least: 11 of signature, 4 of flags and 4 for the length of the
                // extension.
                if (length < kSignature + 8 || memcmp(p, signature, kSignature) != 0) {
                    malformed = QStringLiteral("unbekannter Kopfteil");
                    break;
                }
                p += kSignature + 4;
                const quint32 extension = bigEndian32(p);
                p += 4;
                if (extension > quint32(end - p)) {
                    malformed = QStringLiteral("unbekannter Kopfteil");
                    break;
                }
                // What follows the header in the same chunk is read as rows by the loop below.
                p += extension;
                header = false;
            }
            while (p + 2 <= end && !ended) {
                const qint16 count = qint16(quint16(quint8(p[0])) << 8 | quint8(p[1]));
                p += 2;
                // A count of -1 (FF FF) stands where the next row would and marks the end of the
                // data. The outer loop still goes on until libpq reports the end of the COPY.
                if (count < 0) {
                    ended = true;
                    break;
                }
                fields.resize(size_t(count));
                bool whole = true;
                // Each field is a 4-byte length and then its bytes. After a count of 2, the bytes
                // 00 00 00 04 00 00 00 07 FF FF FF FF give a field of length 4, which
                // binaryInteger reads as 7, and a null, whose length of -1 has no bytes after it.
                // A row must lie whole within one chunk.
                for (int i = 0; i < count && whole; ++i) {
                    whole = end - p >= 4;
                    if (!whole)
                        break;
                    const qint32 len = qint32(bigEndian32(p));
                    p += 4;
                    whole = len <= end - p;
                    fields[size_t(i)] = len < 0 ? CopyField{nullptr, -1} : CopyField{p, len};
                    if (len > 0)
                        p += len;
                }
                if (!whole) {
                    malformed = QStringLiteral("unvollständige Zeile");
                    break;
                }
                onRow(fields.data(), count);
            }
            if (!malformed.isEmpty())
                break;
        }
    } catch (...) {
        // An exception from onRow leaves the rest of the COPY unread; it is read away before the
        // exception goes on.
        endCopy(conn);
        throw;
    }
    if (!malformed.isEmpty()) {
        endCopy(conn);
        db.failStatement(
            QStringLiteral("Die Daten der Abfrage sind fehlerhaft (%1).").arg(malformed));
    }
    QString reason;
    // -1 is the normal end and -2 an error. An error of the server during the COPY can also come
    // as the state of the closing result, which the loop below checks.
    if (length == -2)
        reason = errorText(conn, nullptr);
    while (PGresult *r = PQgetResult(conn)) {
        const Result done(r);
        if (reason.isEmpty() && PQresultStatus(r) != PGRES_COMMAND_OK)
            reason = errorText(conn, r);
    }
    if (!reason.isEmpty())
        db.failStatement(reason);
}

// Returns 0 without calling each when there are no rows. The result passed to each is freed right
// after the call, so each must copy what it wants to keep.
qint64 forEachRow(Database &db, const QString &sql, const QVector<QVariant> &values,
                  const std::function<void(const PGresult *)> &each)
{
    db.connection(); // other results leave the connection first
    PGconn *conn = connectionOf(db);
    const Params params(values);
    // What Qt's driver left unread of its last statement goes first, as libpq's PQexecParams
    // does it for exec above.
    while (PGresult *pending = PQgetResult(conn))
        PQclear(pending);
    if (!PQsendQueryParams(conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                           params.pointers.constData(), nullptr, nullptr, 0))
        db.failStatement(errorText(conn, nullptr));
    PQsetSingleRowMode(conn);
    qint64 count = 0;
    QString failure;
    std::exception_ptr thrown;
    // Every result up to the end is read, whatever happens on the way.
    while (PGresult *raw = PQgetResult(conn)) {
        const Result result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_SINGLE_TUPLE) {
            // After an exception or an error further rows are only freed. The count rises after
            // each returns, so a row whose handling threw is not counted.
            if (!thrown && failure.isEmpty()) {
                try {
                    each(raw);
                    ++count;
                } catch (...) {
                    thrown = std::current_exception();
                }
            }
        } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && failure.isEmpty()) {
            failure = errorText(conn, raw);
        }
    }
    // The caller's own exception goes before an error of the server that came while the rest was
    // read.
    if (thrown)
        std::rethrow_exception(thrown);
    if (!failure.isEmpty())
        db.failStatement(failure);
    return count;
}

FieldDef fieldDef(const PGresult *result, int col)
{
    FieldDef def;
    def.name = QString::fromUtf8(PQfname(result, col));
    // The type modifier holds a declared length or precision and is -1 when none was declared.
    const int mod = PQfmod(result, col);
    switch (PQftype(result, col)) {
    case kBool:
        def.type = FieldType::Boolean;
        break;
    case kInt2:
    case kInt4:
        def.type = FieldType::Integer;
        break;
    case kInt8:
    // An oid is an unsigned 32-bit number and its upper half would not fit a signed one.
    case kOid:
        def.type = FieldType::LargeInt;
        break;
    case kFloat4:
    case kFloat8:
        def.type = FieldType::Float;
        break;
    case kNumeric:
        // Four places are the office's currency.
        def.type = mod >= 4 && ((mod - 4) & 0xffff) == 4 ? FieldType::Currency : FieldType::Float;
        break;
    case kDate:
    case kTimestamp:
    case kTimestamptz:
        def.type = FieldType::DateTime;
        break;
    case kVarchar:
    case kBpchar:
        def.type = FieldType::String;
        // varchar(50) has the modifier 54 and gives 50; without a declared length the size is 0.
        def.size = mod > 4 ? mod - 4 : 0;
        break;
    case kText:
    default:
        def.type = FieldType::String;
        break;
    }
    return def;
}

// Expects a result in text form, as exec, execPrepared, firstRow and forEachRow ask for it.
QVariant heldValue(const PGresult *result, int row, int col, FieldType type)
{
    // Asked first because PQgetvalue gives an empty text for a null, which could not be told from
    // a real empty text.
    if (PQgetisnull(result, row, col))
        return {};
    const QString text =
        QString::fromUtf8(PQgetvalue(result, row, col), PQgetlength(result, row, col));
    return value::fromDb(type, text);
}

} // namespace platform::db::pg
