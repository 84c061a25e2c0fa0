#include "importer.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace accessimport {

using platform::db::Database;

namespace {

QString usage()
{
    return QStringLiteral(
        "Aufruf:\n"
        "  kalvor-import angebot <quelle> <angebot-db> [--replace]\n"
        "      übernimmt FaxAdresse und Gruppen aus der alten Angebotsdatenbank.\n"
        "  kalvor-import velmaro <quelle> <velmaro-db> [--replace]\n"
        "      übernimmt Anzpreise, Rubriken und MA aus der alten Datenbank VelmaroMDB.\n"
        "  kalvor-import staff <alte ma.dbf> <büroordner> [--replace]\n"
        "      übernimmt die Mitarbeiter in <büroordner>/system/ma.dbf; die alten Passwörter\n"
        "      bleiben gültig und werden bei der nächsten Anmeldung ersetzt.\n"
        "  kalvor-import show <quelle>\n"
        "      zeigt die Tabellen der Quelle mit ihren Spalten und Zeilenzahlen.\n"
        "<quelle> ist eine Access-Datei (.mdb, .accdb; gelesen mit mdbtools) oder ein Ordner mit\n"
        "einer Datei <Tabelle>.csv je Tabelle, wie mdb-export sie schreibt. Jede Datenbank ist\n"
        "eine SQLite-Datei oder eine Adresse postgresql://... Eine Datenbank, die schon Daten\n"
        "enthält, wird nur mit --replace überschrieben.\n");
}

// The target database; remembers whether this run made its SQLite file, to take it back.
struct Target
{
    std::unique_ptr<Database> db;
    QString file;
    bool madeFile = false;

    void open(const QString &alias, const QString &name)
    {
        db = std::make_unique<Database>(alias);
        db->setDatabaseName(name);
        if (!platform::db::isPostgresName(name)) {
            // On the command line a relative path counts from the current folder.
            const QFileInfo info(name);
            file = info.absoluteFilePath();
            if (!info.absoluteDir().exists())
                throw ImportError(
                    QStringLiteral("Den Ordner „%1“ gibt es nicht.").arg(info.absolutePath()));
            madeFile = !info.exists();
            db->setCreateIfMissing(true);
            db->setDatabaseName(file);
        }
        db->setKeepConnection(true);
        db->open();
    }

    void discard()
    {
        db.reset();
        if (madeFile)
            QFile::remove(file);
        madeFile = false;
    }
};

int importDatabase(data::OfficeDatabase which, const QString &sourcePath, const QString &target,
                   bool replace, QTextStream &out, QTextStream &err)
{
    Target t;
    ImportOptions options;
    options.replace = replace;
    options.progress = [&err](const QString &table, qint64 rows, qint64 total, bool done) {
        err << QStringLiteral("\r  %1: %2").arg(table).arg(rows)
            << (total >= 0 ? QStringLiteral(" von %1").arg(total) : QString())
            << QStringLiteral(" Zeilen") << (done ? "\n" : "");
        err.flush();
    };
    options.note = [&err](const QString &text) { err << QStringLiteral("  ") << text << Qt::endl; };
    try {
        const std::unique_ptr<Source> source = Source::open(sourcePath);
        t.open(which == data::OfficeDatabase::Angebot ? data::angebotAlias() : data::velmaroAlias(),
               target);
        const ImportReport report =
            importTables(*source, *t.db, data::schema::tablesOf(which), options);
        out << formatReport(report);
        out.flush();
    } catch (const platform::Error &e) {
        t.discard();
        err << QStringLiteral("kalvor-import: ") << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

int importStaffTable(const QString &oldTable, const QString &office, bool replace, QTextStream &out,
                     QTextStream &err)
{
    if (!QFileInfo(office).isDir()) {
        err << QStringLiteral("kalvor-import: Den Büroordner %1 gibt es nicht.")
                   .arg(QDir::toNativeSeparators(office))
            << Qt::endl;
        return 1;
    }
    const QDir dir(office);
    if (!dir.mkpath(QStringLiteral("system"))) {
        err << QStringLiteral("kalvor-import: Der Ordner %1 kann nicht angelegt werden.")
                   .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("system"))))
            << Qt::endl;
        return 1;
    }
    try {
        const StaffReport r =
            importStaff(oldTable, dir.filePath(QStringLiteral("system/ma.dbf")), replace);
        out << QStringLiteral("Übernommen aus %1 nach %2: %3 Mitarbeiter\n")
                   .arg(QDir::toNativeSeparators(r.source), QDir::toNativeSeparators(r.target))
                   .arg(r.rows);
        if (r.oldPasswords > 0)
            out << QStringLiteral("  %1 Passwörter in der alten Form: sie gelten weiter, wenn "
                                  "kalvor.ini unter [Anmeldung] den alten Schlüssel "
                                  "(AltSchluessel) nennt, und werden bei der nächsten Anmeldung "
                                  "ersetzt.\n")
                       .arg(r.oldPasswords);
        if (r.emptyPasswords > 0)
            out << QStringLiteral("  %1 ohne Passwort: die nächste Anmeldung fragt nach einem "
                                  "neuen.\n")
                       .arg(r.emptyPasswords);
        out.flush();
    } catch (const platform::Error &e) {
        err << QStringLiteral("kalvor-import: ") << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

int show(const QString &sourcePath, QTextStream &out, QTextStream &err)
{
    try {
        const std::unique_ptr<Source> source = Source::open(sourcePath);
        const QStringList tables = source->tables();
        out << QStringLiteral("Tabellen in %1:\n").arg(source->displayName());
        for (const QString &table : tables) {
            const QVector<SourceColumn> columns = source->columns(table);
            qint64 rows = source->rowCount(table);
            QStringList header;
            {
                const std::unique_ptr<RowReader> reader = source->read(table);
                header = reader->header();
                if (rows < 0) {
                    CsvRecord record;
                    rows = 0;
                    while (reader->next(record))
                        ++rows;
                    reader->finish();
                }
            }
            out << QStringLiteral("  %1: %2 Zeilen\n").arg(table).arg(rows);
            for (const QString &name : std::as_const(header)) {
                QString type;
                for (const SourceColumn &c : columns) {
                    if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                        type = c.typeName;
                }
                out << QStringLiteral("    %1%2\n")
                           .arg(name,
                                type.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(type));
            }
        }
        out.flush();
    } catch (const platform::Error &e) {
        err << QStringLiteral("kalvor-import: ") << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int runKalvorImport(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList positional;
    bool replace = false;
    for (const QString &a : arguments) {
        if (a == u"--replace") {
            replace = true;
        } else if (a == u"--help" || a == u"-h") {
            out << usage();
            return 0;
        } else if (a.startsWith(u"--")) {
            err << QStringLiteral("kalvor-import: unbekannte Option %1\n").arg(a) << usage();
            return 2;
        } else {
            positional.append(a);
        }
    }
    const QString command = positional.value(0);
    if ((command == u"angebot" || command == u"velmaro") && positional.size() == 3)
        return importDatabase(command == u"angebot" ? data::OfficeDatabase::Angebot
                                                    : data::OfficeDatabase::Velmaro,
                              positional[1], positional[2], replace, out, err);
    if (command == u"staff" && positional.size() == 3)
        return importStaffTable(positional[1], positional[2], replace, out, err);
    if (command == u"show" && positional.size() == 2 && !replace)
        return show(positional[1], out, err);
    err << usage();
    return 2;
}

} // namespace accessimport
