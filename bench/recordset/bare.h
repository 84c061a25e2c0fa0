#pragma once

#include "harness.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace bench {

// Where the floor's reads leave a sum, so that the compiler keeps them.
inline volatile qint64 touched = 0;

// --- The floor's connection: SQLite's C interface or libpq, nothing between. ---

class Bare
{
public:
    Bare(bool pg, const QString &target) : m_pg(pg)
    {
        if (pg) {
            m_conn = PQconnectdb(target.toUtf8().constData());
            if (PQstatus(m_conn) != CONNECTION_OK)
                fail(QStringLiteral("PostgreSQL: %1")
                         .arg(QString::fromUtf8(PQerrorMessage(m_conn))));
            PQsetNoticeProcessor(
                m_conn, [](void *, const char *) {}, nullptr);
        } else if (sqlite3_open_v2(target.toUtf8().constData(), &m_lite,
                                   // as Qt's driver opens it: no locking of the handle per call
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr) != SQLITE_OK) {
            fail(QStringLiteral("SQLite: %1 lässt sich nicht öffnen").arg(target));
        }
    }
    ~Bare()
    {
        for (sqlite3_stmt *s : m_lites)
            sqlite3_finalize(s);
        if (m_lite)
            sqlite3_close(m_lite);
        if (m_conn)
            PQfinish(m_conn);
    }
    bool pg() const { return m_pg; }

    void exec(const QByteArray &sql)
    {
        if (m_pg) {
            PGresult *r = PQexec(m_conn, sql.constData());
            const auto status = PQresultStatus(r);
            PQclear(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql),
                                                  QString::fromUtf8(PQerrorMessage(m_conn))));
        } else {
            char *err = nullptr;
            if (sqlite3_exec(m_lite, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                const QString msg = QString::fromUtf8(err);
                sqlite3_free(err);
                fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), msg));
            }
        }
    }

    // A statement with "?" marks, prepared once; the handle is for run().
    int prepare(const QByteArray &sql)
    {
        const int h = int(m_lites.size());
        if (m_pg) {
            QByteArray text;
            int n = 0;
            for (char c : sql) {
                if (c == '?')
                    text += '$' + QByteArray::number(++n);
                else
                    text += c;
            }
            const QByteArray name = "s" + QByteArray::number(h);
            PGresult *r = PQprepare(m_conn, name.constData(), text.constData(), 0, nullptr);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok)
                fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql),
                                                  QString::fromUtf8(PQerrorMessage(m_conn))));
            m_lites.push_back(nullptr);
            m_names.push_back(name);
        } else {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(m_lite, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
                fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql),
                                                  QString::fromUtf8(sqlite3_errmsg(m_lite))));
            m_lites.push_back(s);
            m_names.push_back(QByteArray());
        }
        return h;
    }

    void finalize(int h)
    {
        if (m_pg) {
            exec("DEALLOCATE " + m_names[size_t(h)]);
        } else {
            sqlite3_finalize(m_lites[size_t(h)]);
            m_lites[size_t(h)] = nullptr;
        }
    }

    // How PostgreSQL hands a result over: binary (the values as the server keeps them, no
    // conversion on either side), or as texts where the floor writes texts anyway.
    enum class Format
    {
        Binary,
        Text
    };

    // One row of a result: a PostgreSQL result row, the SQLite statement on its row, or one row
    // of a binary COPY (cells and their lengths, not terminated).
    struct Row
    {
        PGresult *res = nullptr;
        int row = 0;
        sqlite3_stmt *stmt = nullptr;
        const char *const *cells = nullptr;
        const int *lengths = nullptr;
        int count = 0;

        int columns() const
        {
            return cells ? count : res ? PQnfields(res) : sqlite3_column_count(stmt);
        }
        bool isNull(int c) const
        {
            return cells ? lengths[c] < 0
                   : res ? PQgetisnull(res, row, c) != 0
                         : sqlite3_column_type(stmt, c) == SQLITE_NULL;
        }
        // The bytes of a text (NUL-terminated except in a COPY row: use size()).
        const char *text(int c) const
        {
            return cells ? cells[c]
                   : res ? PQgetvalue(res, row, c)
                         : reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        }
        int size(int c) const
        {
            return cells ? qMax(0, lengths[c])
                   : res ? PQgetlength(res, row, c)
                         : sqlite3_column_bytes(stmt, c);
        }
        qint64 int64(int c) const
        {
            if (stmt)
                return sqlite3_column_int64(stmt, c);
            if (res && PQfformat(res, c) == 0)
                return std::strtoll(PQgetvalue(res, row, c), nullptr, 10);
            return bigEndian(text(c), size(c));
        }
        // Every column read as the database holds it (a number as a number, a text as its
        // bytes), as a form that shows the whole record needs it.
        void touch() const
        {
            qint64 sum = 0;
            for (int c = 0, n = columns(); c < n; ++c) {
                if (stmt) {
                    switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER:
                        sum += sqlite3_column_int64(stmt, c);
                        break;
                    case SQLITE_FLOAT:
                        sum += qint64(sqlite3_column_double(stmt, c));
                        break;
                    case SQLITE_NULL:
                        break;
                    default:
                        sum += qint64(reinterpret_cast<quintptr>(sqlite3_column_text(stmt, c))) +
                               sqlite3_column_bytes(stmt, c);
                    }
                } else {
                    sum += qint64(reinterpret_cast<quintptr>(text(c))) + size(c);
                }
            }
            touched = sum;
        }
        // A whole number in PostgreSQL's binary form: two, four or eight bytes, most
        // significant first.
        static qint64 bigEndian(const char *p, int n)
        {
            const auto *b = reinterpret_cast<const unsigned char *>(p);
            quint64 v = 0;
            for (int i = 0; i < n; ++i)
                v = (v << 8) | b[i];
            if (n == 2)
                return qint16(v);
            if (n == 4)
                return qint32(v);
            return qint64(v);
        }
    };

    // Runs a prepared statement with its values; onRow(row) returns false to stop reading. The
    // statement is done (its read transaction ended) when run returns. PostgreSQL: one
    // PQexecPrepared, one round trip; SQLite: the statement reset and bound anew.
    template <class F>
    int run(int h, const QVariantList &values, F onRow, Format format = Format::Binary)
    {
        int rows = 0;
        if (m_pg) {
            std::vector<QByteArray> texts;
            std::vector<const char *> ptrs;
            texts.reserve(size_t(values.size()));
            for (const QVariant &v : values)
                texts.push_back(v.toString().toUtf8());
            for (const QByteArray &t : texts)
                ptrs.push_back(t.constData());
            PGresult *r =
                PQexecPrepared(m_conn, m_names[size_t(h)].constData(), int(ptrs.size()),
                               ptrs.data(), nullptr, nullptr, format == Format::Binary ? 1 : 0);
            const auto status = PQresultStatus(r);
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
                PQclear(r);
                fail(QStringLiteral("PostgreSQL: %1")
                         .arg(QString::fromUtf8(PQerrorMessage(m_conn))));
            }
            Row row;
            row.res = r;
            for (int i = 0, n = PQntuples(r); i < n; ++i) {
                row.row = i;
                ++rows;
                if (!onRow(std::as_const(row)))
                    break;
            }
            PQclear(r);
            return rows;
        }
        sqlite3_stmt *s = m_lites[size_t(h)];
        sqlite3_reset(s);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(s, i + 1, v.toLongLong());
            } else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        Row row;
        row.stmt = s;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++rows;
            if (!onRow(std::as_const(row)))
                break;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(QStringLiteral("SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_lite))));
        sqlite3_reset(s);
        return rows;
    }

    // A statement run once (outside the timed parts: setting up and checking).
    template <class F> int once(const QByteArray &sql, const QVariantList &values, F onRow)
    {
        const int h = prepare(sql);
        const int rows = run(h, values, onRow);
        finalize(h);
        return rows;
    }

    // PostgreSQL only: every row of a SELECT through COPY (...) TO STDOUT (FORMAT binary), the
    // values in the server's binary form, no result kept; onRow sees every row.
    template <class F> int copyOut(const QByteArray &select, F onRow)
    {
        PGresult *r =
            PQexec(m_conn, ("COPY (" + select + ") TO STDOUT (FORMAT binary)").constData());
        const bool copying = PQresultStatus(r) == PGRES_COPY_OUT;
        PQclear(r);
        if (!copying)
            fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(m_conn))));
        std::vector<const char *> cells;
        std::vector<int> lengths;
        bool header = true;
        int rows = 0;
        char *buffer = nullptr;
        int len;
        while ((len = PQgetCopyData(m_conn, &buffer, 0)) > 0) {
            const char *p = buffer;
            const char *end = buffer + len;
            if (header) {
                static const char signature[] = "PGCOPY\n\377\r\n";
                if (len < 19 || memcmp(p, signature, 11) != 0)
                    fail(QStringLiteral("COPY: kein binäres Format"));
                const qint64 extension = Row::bigEndian(p + 15, 4);
                p += 19 + extension;
                header = false;
            }
            while (p + 2 <= end) {
                const int n = int(Row::bigEndian(p, 2));
                p += 2;
                if (n < 0)
                    break; // the trailer
                cells.resize(size_t(n));
                lengths.resize(size_t(n));
                for (int i = 0; i < n; ++i) {
                    const int l = end - p >= 4 ? int(Row::bigEndian(p, 4)) : 0;
                    if (end - p < 4 || l > end - p - 4)
                        fail(QStringLiteral("COPY: eine Zeile reicht über ihre Nachricht hinaus"));
                    p += 4;
                    cells[size_t(i)] = p;
                    lengths[size_t(i)] = l;
                    if (l > 0)
                        p += l;
                }
                Row row;
                row.cells = cells.data();
                row.lengths = lengths.data();
                row.count = n;
                ++rows;
                onRow(std::as_const(row));
            }
            PQfreemem(buffer);
        }
        if (len == -2)
            fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(m_conn))));
        r = PQgetResult(m_conn);
        const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        while ((r = PQgetResult(m_conn)))
            PQclear(r);
        if (!done)
            fail(QStringLiteral("COPY: %1").arg(QString::fromUtf8(PQerrorMessage(m_conn))));
        return rows;
    }

    // The write lock as the data layer takes it: BEGIN IMMEDIATE (prepared once), or a
    // transaction holding an advisory lock (both statements in one message: one round trip).
    void beginWriteLock()
    {
        if (m_pg) {
            exec("BEGIN; SELECT pg_advisory_xact_lock(hashtext('" + kLockName.toUtf8() + "'))");
            return;
        }
        if (m_begin < 0)
            m_begin = prepare("BEGIN IMMEDIATE");
        run(m_begin, {}, [](const Row &) { return false; });
    }
    // Ends the write lock's transaction (on SQLite a statement prepared once).
    void commit()
    {
        if (m_pg) {
            exec("COMMIT");
            return;
        }
        if (m_commit < 0)
            m_commit = prepare("COMMIT");
        run(m_commit, {}, [](const Row &) { return false; });
    }

    PGconn *pgConnection() const { return m_conn; }

private:
    bool m_pg;
    sqlite3 *m_lite = nullptr;
    PGconn *m_conn = nullptr;
    std::vector<sqlite3_stmt *> m_lites;
    std::vector<QByteArray> m_names;
    int m_begin = -1;
    int m_commit = -1;
};

} // namespace bench
