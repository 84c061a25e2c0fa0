#pragma once

#include "app/login.h"
#include "app/passworddlg.h"
#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "data/daten.h"
#include "data/faxdata.h"
#include "data/schema.h"
#include "data/setup.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"
#include "prospects/finteressent.h"
#include "testsupport/quickpasswords.h"
#include "testsupport/tempoffice.h"
#include "testsupport/testdatabases.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QVariantMap>
#include <memory>

namespace fixtures {

// One prospect row: field name to value.
using Row = QVariantMap;

// The PostgreSQL test server the offices put their databases on (as schemas of its database);
// empty: SQLite files in the office folder.
inline QString &postgresServer()
{
    static QString uri;
    return uri;
}

inline Row prospect(int kdnr, const QString &name, const QString &vorname = {})
{
    return {{QStringLiteral("KDNr"), kdnr},
            {QStringLiteral("Name"), name},
            {QStringLiteral("Vorname"), vorname}};
}

// A price-list entry of a quarter page, one month and three months.
inline Row price(double nr, const QString &text, const QVariant &preis,
                 const QVariant &folge = 10.0, const QVariant &preis2 = 5.0)
{
    return {{QStringLiteral("Nr"), nr},
            {QStringLiteral("Beschreibung"), text},
            {QStringLiteral("Groesse"), QStringLiteral("1/4 Seite")},
            {QStringLiteral("Laufzeit"), QStringLiteral("1 Monat")},
            {QStringLiteral("Laufzeit2"), QStringLiteral("3 Monate")},
            {QStringLiteral("Preis"), preis},
            {QStringLiteral("Folge"), folge},
            {QStringLiteral("Preis2"), preis2}};
}

// The two schemas of an office on the PostgreSQL test server, with the connections that made them
// and the make-up they were made with; dropped at the end.
struct OfficeSchemas
{
    QString server, velmaro, angebot;
    QStringList schemas;
    std::unique_ptr<platform::db::Database> fixtureVelmaro, fixtureAngebot;
    QString made[2];

    ~OfficeSchemas()
    {
        fixtureVelmaro.reset();
        fixtureAngebot.reset();
        if (schemas.isEmpty())
            return;
        try {
            // A connection of its own: the test may have ended every session of the server.
            platform::db::Database admin(QStringLiteral("Fixture"));
            admin.setDatabaseName(server);
            admin.setKeepConnection(true);
            for (const QString &schema : std::as_const(schemas))
                admin.run(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        } catch (const platform::Error &e) {
            qWarning("%s", qPrintable(e.message()));
        }
    }

    // Empties the tables for the next office, if the schemas still stand as they were made.
    bool empty()
    {
        const auto unchanged = [](platform::db::Database &db, const QString &madeAs) {
            try {
                return schemaFingerprint(db) == madeAs;
            } catch (const platform::Error &) {
                // The test may have ended the session: once more on a new one.
                return !db.isConnected() && schemaFingerprint(db) == madeAs;
            }
        };
        try {
            if (made[0].isEmpty() || !unchanged(*fixtureVelmaro, made[0]) ||
                !unchanged(*fixtureAngebot, made[1]))
                return false;
            for (auto [db, which] :
                 {std::pair{fixtureVelmaro.get(), data::OfficeDatabase::Velmaro},
                  std::pair{fixtureAngebot.get(), data::OfficeDatabase::Angebot}}) {
                QStringList tables;
                for (const data::TableDef &t : data::schema::tablesOf(which))
                    tables.append(t.name);
                db->run(QStringLiteral("TRUNCATE %1 RESTART IDENTITY")
                            .arg(tables.join(QStringLiteral(", "))));
            }
            return true;
        } catch (const platform::Error &) {
            return false;
        }
    }
};

inline std::unique_ptr<OfficeSchemas> &pooledSchemas()
{
    static std::unique_ptr<OfficeSchemas> kept;
    return kept;
}

// An office with both databases, kalvor.ini, the type list and a staff member DEMO (password
// "geheim"), filled with the given prospects in the order given (which is the order of their
// ids), two groups, two rubrics and two active agents. The data modules are made on request, after
// the test has had its chance to spoil the office.
struct ProspectOffice
{
    testsupport::TempOffice folder;
    std::unique_ptr<data::TData> Data;
    std::unique_ptr<data::TDataF> DataF;
    QString m_velmaro, m_angebot;
    QStringList m_schemas;

    explicit ProspectOffice(const QList<Row> &rows = {})
    {
        // One connection a database, which makes its schema, its tables and its rows: on a server
        // each connection costs a process and its round trips.
        const bool reused = !postgresServer().isEmpty() && takePooled();
        if (!reused) {
            if (postgresServer().isEmpty()) {
                m_velmaro = folder.path(QStringLiteral("daten/velmaro.db"));
                m_angebot = folder.path(QStringLiteral("daten/angebot.db"));
            } else {
                m_velmaro = schemaName(QStringLiteral("velmaro"));
                m_angebot = schemaName(QStringLiteral("angebot"));
            }
            m_fixtureVelmaro = fixtureDatabase(m_velmaro);
            m_fixtureAngebot = fixtureDatabase(m_angebot);
        }
        QDir().mkpath(folder.path(QStringLiteral("daten")));
        QDir().mkpath(folder.path(QStringLiteral("system")));
        testsupport::useQuickPasswordHashes();
        app::StaffTable::create(folder.path(QStringLiteral("system/ma.dbf")),
                                {{QStringLiteral("Demo"), QStringLiteral("Benutzer"),
                                  QStringLiteral("DEMO"), demoPasswordHash()}});
        folder.write(QStringLiteral("kalvor.ini"),
                     "[db]\r\nPath=" + m_velmaro.toUtf8() + "\r\nABPath=" + m_angebot.toUtf8() +
                         "\r\nmin=10000\r\n[Help]\r\ntyp=AZ = Anzeige, SO = Sonderseite\r\n");
        folder.write(QStringLiteral("txt/typen.txt"), "AZ\r\nSO\r\nKL\r\n");
        platform::db::Database &velmaro = *m_fixtureVelmaro;
        platform::db::Database &angebot = *m_fixtureAngebot;
        if (!reused) {
            try {
                // A connection may name a schema that is not there yet; it makes it.
                for (int i = 0; i < m_schemas.size(); ++i)
                    (i == 0 ? velmaro : angebot)
                        .run(QStringLiteral("CREATE SCHEMA %1").arg(m_schemas[i]));
                data::createOfficeDatabase(velmaro, data::OfficeDatabase::Velmaro, false);
                data::createOfficeDatabase(angebot, data::OfficeDatabase::Angebot, false);
                // Opened once, as every other table is below: its watch on changes is there for
                // each office alike, made afresh or emptied.
                if (!m_schemas.isEmpty())
                    append(velmaro, QStringLiteral("Anzpreise"), {});
            } catch (const platform::Error &e) {
                qWarning("%s", qPrintable(e.message()));
            }
        }
        append(angebot, QStringLiteral("Gruppen"),
               {{{QStringLiteral("Gruppe"), QStringLiteral("Autohaus")}},
                {{QStringLiteral("Gruppe"), QStringLiteral("Bäckerei")}}});
        append(velmaro, QStringLiteral("Rubriken"),
               {{{QStringLiteral("Rubrik"), QStringLiteral("Motor")}},
                {{QStringLiteral("Rubrik"), QStringLiteral("Wohnen")}}});
        append(velmaro, QStringLiteral("MA"),
               {{{QStringLiteral("Name"), QStringLiteral("Kramer")},
                 {QStringLiteral("Vorname"), QStringLiteral("Lena")},
                 {QStringLiteral("aktiv"), true}},
                {{QStringLiteral("Name"), QStringLiteral("Ahrens")},
                 {QStringLiteral("Vorname"), QStringLiteral("Tom")},
                 {QStringLiteral("aktiv"), true}}});
        append(angebot, QStringLiteral("FaxAdresse"), rows);
        if (m_schemas.isEmpty()) {
            // SQLite files: nothing is kept for a next office.
            m_fixtureVelmaro.reset();
            m_fixtureAngebot.reset();
        } else if (!reused) {
            m_made[0] = schemaFingerprint(velmaro);
            m_made[1] = schemaFingerprint(angebot);
        }
    }

    ~ProspectOffice()
    {
        // The modules let go of their connections before the schemas go.
        DataF.reset();
        Data.reset();
        if (m_schemas.isEmpty())
            return;
        // Kept for the next office; one at a time is enough for the cases.
        auto kept = std::make_unique<OfficeSchemas>();
        kept->server = postgresServer();
        kept->velmaro = m_velmaro;
        kept->angebot = m_angebot;
        kept->schemas = m_schemas;
        kept->fixtureVelmaro = std::move(m_fixtureVelmaro);
        kept->fixtureAngebot = std::move(m_fixtureAngebot);
        kept->made[0] = m_made[0];
        kept->made[1] = m_made[1];
        pooledSchemas() = std::move(kept);
    }
    ProspectOffice(const ProspectOffice &) = delete;
    ProspectOffice &operator=(const ProspectOffice &) = delete;

    // The databases' names: SQLite files, or PostgreSQL URIs.
    QString velmaroFile() const { return m_velmaro; }
    QString angebotFile() const { return m_angebot; }

    static void append(const QString &file, const QString &table, const QList<Row> &rows)
    {
        platform::db::Database db(QStringLiteral("Fixture"));
        db.setDatabaseName(file);
        append(db, table, rows);
    }

    static void append(platform::db::Database &db, const QString &table, const QList<Row> &rows)
    {
        platform::db::Table t(&db, table);
        t.open();
        for (const Row &row : rows) {
            t.append();
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                t.field(it.key()).setValue(it.value());
            t.post();
        }
        t.close();
    }

    static void drop(const QString &file, const QString &table)
    {
        platform::db::Database db(QStringLiteral("Fixture"));
        db.setDatabaseName(file);
        platform::db::dropTable(db, table);
    }

    void makeDataModules()
    {
        Data = std::make_unique<data::TData>();
        DataF = std::make_unique<data::TDataF>(*Data);
    }

    // The URI of a schema of the test server's database that this office makes and drops.
    QString schemaName(const QString &hint)
    {
        const QString schema = QStringLiteral("zz_prospects_%1_%2_%3")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(++schemaCounter())
                                   .arg(hint);
        m_schemas.append(schema);
        const QString &uri = postgresServer();
        return uri + (uri.contains(u'?') ? u'&' : u'?') +
               QStringLiteral("options=-csearch_path%3D") + schema;
    }
    // The office before on the same server, kept: where its schemas still have the make-up
    // they were made with, their tables are emptied for the next office rather than made again.
    bool takePooled()
    {
        std::unique_ptr<OfficeSchemas> kept = std::move(pooledSchemas());
        if (!kept || kept->server != postgresServer() || !kept->empty())
            return false;
        m_velmaro = kept->velmaro;
        m_angebot = kept->angebot;
        m_schemas = std::exchange(kept->schemas, {});
        m_fixtureVelmaro = std::move(kept->fixtureVelmaro);
        m_fixtureAngebot = std::move(kept->fixtureAngebot);
        m_made[0] = kept->made[0];
        m_made[1] = kept->made[1];
        return true;
    }
    // Drops the schemas of the office kept for the next one; a test calls it at its end.
    static void dropPooled() { pooledSchemas().reset(); }
    static std::unique_ptr<platform::db::Database> fixtureDatabase(const QString &name)
    {
        auto db = std::make_unique<platform::db::Database>(QStringLiteral("Fixture"));
        db->setDatabaseName(name);
        db->setKeepConnection(true);
        db->setCreateIfMissing(true);
        return db;
    }
    std::unique_ptr<platform::db::Database> m_fixtureVelmaro, m_fixtureAngebot;
    QString m_made[2];

    static int &schemaCounter()
    {
        static int count = 0;
        return count;
    }
    // The staff member's password hash: made once, for as long as the hash cost stays the same
    // (each hash costs the work of a login).
    static QByteArray demoPasswordHash()
    {
        static QByteArray hash;
        if (hash.isEmpty() || app::passwordNeedsRehash(hash))
            hash = app::hashPassword(QStringLiteral("geheim"));
        return hash;
    }

    // The window on its own, shown as start-up shows it: on its last record.
    std::unique_ptr<prospects::TFInteressent> window()
    {
        if (!Data)
            makeDataModules();
        auto w = std::make_unique<prospects::TFInteressent>(*Data, *DataF);
        w->FormShow();
        w->resize(800, 600);
        w->show();
        return w;
    }
};

// Logs in as DEMO while it lives.
struct Login
{
    Login()
    {
        app::setPasswordDialogRunner([](app::TPasswordDlg &dialog) {
            dialog.benutzer->setText(QStringLiteral("DEMO"));
            dialog.Password->setText(QStringLiteral("geheim"));
            return int(QDialog::Accepted);
        });
    }
    ~Login() { app::setPasswordDialogRunner({}); }
};

} // namespace fixtures
