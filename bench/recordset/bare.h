#pragma once

#include "harness.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace bench {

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

    struct Row
    {
        PGresult *res = nullptr;
        int row = 0;
        sqlite3_stmt *stmt = nullptr;
        int columns() const { return res ? PQnfields(res) : sqlite3_column_count(stmt); }
        const char *text(int c) const
        {
            return res ? PQgetvalue(res, row, c)
                       : reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        }
        qint64 int64(int c) const
        {
            return res ? std::strtoll(PQgetvalue(res, row, c), nullptr, 10)
                       : sqlite3_column_int64(stmt, c);
        }
        void touch() const // every column read as text, as a form shows them
        {
            for (int c = 0, n = columns(); c < n; ++c)
                (void)text(c);
        }
    };

    // Runs a prepared statement with its values; onRow(row) returns false to stop reading. The
    // statement is done (its read transaction ended) when run returns.
    template <class F> int run(int h, const QVariantList &values, F onRow)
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
            PGresult *r = PQexecPrepared(m_conn, m_names[size_t(h)].constData(), int(ptrs.size()),
                                         ptrs.data(), nullptr, nullptr, 0);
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

    // A statement run once, as the number rule builds its text anew each time.
    template <class F> int once(const QByteArray &sql, const QVariantList &values, F onRow)
    {
        const int h = prepare(sql);
        const int rows = run(h, values, onRow);
        finalize(h);
        return rows;
    }

    // Reads just the first row of a statement without a LIMIT, as a record set that pages does:
    // SQLite steps once; PostgreSQL reads one row through a cursor.
    template <class F> void firstRow(const QByteArray &sql, F onRow)
    {
        if (!m_pg) {
            once(sql, {}, [&](const Row &r) {
                onRow(r);
                return false;
            });
            return;
        }
        const bool own = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
        if (own)
            exec("BEGIN");
        exec("DECLARE zz_first NO SCROLL CURSOR FOR " + sql);
        PGresult *r = PQexec(m_conn, "FETCH 1 FROM zz_first");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) {
            Row row;
            row.res = r;
            onRow(std::as_const(row));
        }
        PQclear(r);
        exec("CLOSE zz_first");
        if (own)
            exec("COMMIT");
    }

    // The write lock as the data layer takes it: BEGIN IMMEDIATE, or a transaction holding an
    // advisory lock.
    void beginWriteLock()
    {
        if (m_pg) {
            exec("BEGIN");
            exec("SELECT pg_advisory_xact_lock(hashtext('" + kLockName.toUtf8() + "'))");
        } else {
            exec("BEGIN IMMEDIATE");
        }
    }

    PGconn *pgConnection() const { return m_conn; }

private:
    bool m_pg;
    sqlite3 *m_lite = nullptr;
    PGconn *m_conn = nullptr;
    std::vector<sqlite3_stmt *> m_lites;
    std::vector<QByteArray> m_names;
};

} // namespace bench
