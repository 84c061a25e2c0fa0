#include "importer.h"

#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "data/setup.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <limits>

namespace accessimport {

using platform::db::Database;
using platform::db::DatabaseError;
using platform::db::FieldDef;
using platform::db::FieldType;

namespace {

constexpr qint64 kScale = 10000;
constexpr int kShownProblems = 10;

[[noreturn]] void refuse(const QString &reason)
{
    throw ImportError(reason);
}

bool parseWhole(const QString &text, qint64 *n)
{
    bool ok = false;
    *n = text.toLongLong(&ok);
    if (ok)
        return true;
    // A whole number held in a number or amount column of the old table ("12.0000").
    qint64 units = 0;
    if (!parseAmount(text, &units) || units % kScale != 0)
        return false;
    *n = units / kScale;
    return true;
}

bool fitsField(FieldType type, qint64 n)
{
    if (type == FieldType::SmallInt)
        return n >= std::numeric_limits<qint16>::min() && n <= std::numeric_limits<qint16>::max();
    if (type == FieldType::Integer || type == FieldType::AutoInc)
        return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
    return true;
}

// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd", as exportOptions() asks mdb-export for; read by hand,
// since QDateTime's format parser would be the slowest step of a large import.
QDateTime parseIsoDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() != 10 && t.size() != 19)
        return {};
    bool ok = true;
    const auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                ok = false;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    if (!ok || t[4] != u'-' || t[7] != u'-' || !date.isValid())
        return {};
    if (t.size() == 10)
        return QDateTime(date, QTime(0, 0));
    const QTime time(num(11, 2), num(14, 2), num(17, 2));
    if (!ok || t[10] != u' ' || t[13] != u':' || t[16] != u':' || !time.isValid())
        return {};
    return QDateTime(date, time);
}

bool parseFlag(const QString &text, bool *flag)
{
    const QString t = text.trimmed().toLower();
    if (t == u"1" || t == u"-1" || t == u"true") {
        *flag = true;
        return true;
    }
    if (t == u"0" || t == u"false") {
        *flag = false;
        return true;
    }
    return false;
}

} // namespace

bool parseAmount(const QString &text, qint64 *units)
{
    const QString t = text.trimmed();
    int i = 0;
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+'))
        i = 1;
    // Wide enough for every digit an amount may have; the range is checked at the end.
    __int128 value = 0;
    int wholeDigits = 0;
    int fracDigits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i) {
        if (++wholeDigits > 20)
            return false;
        value = value * 10 + (t[i].unicode() - u'0');
    }
    if (i < t.size() && t[i] == u'.') {
        for (++i; i < t.size() && t[i].isDigit(); ++i) {
            const int d = t[i].unicode() - u'0';
            if (fracDigits < 4) {
                value = value * 10 + d;
                ++fracDigits;
            } else if (d != 0) {
                return false; // more exact than an amount can hold: never rounded away
            }
        }
    }
    if (i != t.size() || wholeDigits + fracDigits == 0)
        return false;
    for (; fracDigits < 4; ++fracDigits)
        value *= 10;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        return false;
    *units = qint64(value);
    return true;
}

QString amountText(qint64 units)
{
    const bool negative = units < 0;
    const quint64 abs = negative ? quint64(-(units + 1)) + 1 : quint64(units);
    QString frac = QString::number(abs % kScale).rightJustified(4, u'0');
    while (frac.size() > 2 && frac.endsWith(u'0'))
        frac.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(abs / kScale) + u',' +
           frac;
}

QVariant convertValue(const FieldDef &target, SourceKind kind, const QString &text, bool null)
{
    if (null)
        return {};
    switch (target.type) {
    case FieldType::String:
        if (target.size > 0 && text.size() > target.size)
            refuse(QStringLiteral("Der Text „%1“ hat %2 Zeichen; das Feld fasst nur %3.")
                       .arg(text)
                       .arg(text.size())
                       .arg(target.size));
        [[fallthrough]];
    case FieldType::Memo:
        // Empty texts are held as null, as the record sets store them.
        return text.isEmpty() ? QVariant() : QVariant(text);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc: {
        if (text.trimmed().isEmpty())
            return {};
        qint64 n = 0;
        bool flag = false;
        if (kind == SourceKind::Boolean && parseFlag(text, &flag))
            return qint64(flag ? 1 : 0);
        if (!parseWhole(text.trimmed(), &n) || !fitsField(target.type, n))
            refuse(QStringLiteral("„%1“ ist keine ganze Zahl, die das Feld fasst.").arg(text));
        return n;
    }
    case FieldType::Float: {
        if (text.trimmed().isEmpty())
            return {};
        bool ok = false;
        const double d = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(d))
            refuse(QStringLiteral("„%1“ ist keine gültige Zahl.").arg(text));
        return d;
    }
    case FieldType::Currency: {
        if (text.trimmed().isEmpty())
            return {};
        qint64 units = 0;
        if (!parseAmount(text, &units))
            refuse(QStringLiteral("„%1“ ist kein gültiger Betrag (höchstens vier "
                                  "Nachkommastellen).")
                       .arg(text));
        return units;
    }
    case FieldType::Boolean: {
        if (text.trimmed().isEmpty())
            return {};
        bool flag = false;
        if (!parseFlag(text, &flag))
            refuse(QStringLiteral("„%1“ ist kein gültiger Wahrheitswert.").arg(text));
        return flag;
    }
    case FieldType::DateTime: {
        if (text.trimmed().isEmpty())
            return {};
        const QDateTime when = parseIsoDateTime(text);
        if (!when.isValid())
            refuse(QStringLiteral("„%1“ ist kein gültiges Datum.").arg(text));
        return when;
    }
    case FieldType::Lookup:
        break;
    }
    return {};
}

namespace {

// Keeps the connection made for the whole import, transaction included.
class Use
{
public:
    explicit Use(Database &db) : m_db(db) { m_db.acquire(); }
    ~Use() { m_db.release(); }

private:
    Database &m_db;
};

QString findIn(const QStringList &names, const QString &wanted)
{
    for (const QString &n : names) {
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    }
    return {};
}

qint64 countRows(Database &db, const QString &table)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toLongLong() : 0;
}

struct Mapping
{
    int sourceIndex;
    FieldDef target;
    SourceKind kind;
};

class TableImport
{
public:
    TableImport(Source &source, Database &db, const data::TableDef &def, const QString &sourceTable,
                const ImportOptions &options, TableReport &report)
        : m_source(source), m_db(db), m_def(def), m_table(sourceTable), m_options(options),
          m_report(report)
    {
    }

    void run()
    {
        const QVector<SourceColumn> described = m_source.columns(m_table);
        const std::unique_ptr<RowReader> reader = m_source.read(m_table);
        const QStringList &header = reader->header();
        map(header, described);
        if (m_mappings.isEmpty()) {
            reader->finish();
            refuse(QStringLiteral("Die Tabelle „%1“ der Quelle hat keine Spalte der Tabelle %2.")
                       .arg(m_table, m_def.name));
        }
        m_report.sourceCount = m_source.rowCount(m_table);
        insertAll(*reader, int(header.size()));
        reader->finish();
        check();
    }

private:
    void map(const QStringList &header, const QVector<SourceColumn> &described)
    {
        QStringList used;
        for (int i = 0; i < header.size(); ++i) {
            SourceColumn column;
            for (const SourceColumn &c : described) {
                if (c.name.compare(header[i], Qt::CaseInsensitive) == 0)
                    column = c;
            }
            const FieldDef *target = m_def.field(header[i]);
            if (!target || target->type == FieldType::Lookup || column.kind == SourceKind::Binary ||
                used.contains(target->name)) {
                m_report.unusedColumns.append(header[i]);
                continue;
            }
            used.append(target->name);
            m_mappings.append({i, *target, column.kind});
            if (target->type == FieldType::AutoInc)
                m_report.idsKept = true;
            if (target->type == FieldType::Currency)
                m_report.sums.append({target->name, 0});
        }
        for (const FieldDef &f : m_def.fields) {
            if (f.type != FieldType::Lookup && !used.contains(f.name))
                m_report.emptyFields.append(f.name);
        }
    }

    void problem(qint64 row, const QString &field, const QString &reason)
    {
        if (++m_problemCount <= kShownProblems)
            m_problems.append(
                QStringLiteral("  Datensatz %1%2, Feld %3: %4")
                    .arg(row)
                    .arg(m_rowId.isEmpty() ? QString() : QStringLiteral(" (id %1)").arg(m_rowId),
                         field, reason));
    }

    void insertAll(RowReader &reader, int columns)
    {
        QStringList names, marks;
        for (const Mapping &m : std::as_const(m_mappings)) {
            names.append(m.target.name);
            marks.append(QStringLiteral("?"));
        }
        QSqlQuery insert = m_db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                            .arg(m_def.name, names.join(QStringLiteral(", ")),
                                                 marks.join(QStringLiteral(", "))));
        const platform::db::Backend backend = m_db.backend();
        int idMapping = -1;
        for (int k = 0; k < m_mappings.size(); ++k) {
            if (m_mappings[k].target.type == FieldType::AutoInc)
                idMapping = k;
        }
        CsvRecord record;
        QVector<QVariant> held(m_mappings.size());
        qint64 row = 0;
        bool progressShown = false;
        while (reader.next(record)) {
            ++row;
            if (record.size() != columns)
                refuse(QStringLiteral("Tabelle %1, Datensatz %2 (Zeile %3 der Ausgabe von "
                                      "mdb-export): %4 Felder statt %5.")
                           .arg(m_def.name)
                           .arg(row)
                           .arg(reader.line())
                           .arg(record.size())
                           .arg(columns));
            m_rowId = idMapping >= 0 ? record.text(m_mappings[idMapping].sourceIndex) : QString();
            bool good = true;
            int sum = 0;
            for (int k = 0; k < m_mappings.size(); ++k) {
                const Mapping &m = m_mappings[k];
                try {
                    held[k] = convertValue(m.target, m.kind, record.text(m.sourceIndex),
                                           record.isNull(m.sourceIndex));
                    if (m.target.type == FieldType::AutoInc && !held[k].isValid())
                        refuse(QStringLiteral("Die Nummer fehlt."));
                } catch (const ImportError &e) {
                    problem(row, m.target.name, e.message());
                    good = false;
                    if (m.target.type == FieldType::Currency)
                        ++sum; // the next amount column keeps its own sum
                    continue;
                }
                if (m.target.type == FieldType::Currency) {
                    qint64 &total = m_report.sums[sum++].units;
                    if (held[k].isValid() &&
                        __builtin_add_overflow(total, held[k].toLongLong(), &total))
                        refuse(QStringLiteral("Die Summe der Spalte %1 der Tabelle %2 ist zu groß.")
                                   .arg(m.target.name, m_def.name));
                }
            }
            if (good && m_problemCount == 0) {
                for (int k = 0; k < m_mappings.size(); ++k)
                    insert.bindValue(
                        k, platform::db::value::toDb(m_mappings[k].target.type, held[k], backend));
                try {
                    m_db.exec(insert);
                } catch (const DatabaseError &e) {
                    refuse(QStringLiteral("Tabelle %1, Datensatz %2%3: %4")
                               .arg(m_def.name)
                               .arg(row)
                               .arg(m_rowId.isEmpty() ? QString()
                                                      : QStringLiteral(" (id %1)").arg(m_rowId),
                                    e.message()));
                }
            }
            if (m_options.progress && m_options.progressEvery > 0 &&
                row % m_options.progressEvery == 0) {
                m_options.progress(m_def.name, row, m_report.sourceCount, false);
                progressShown = true;
            }
        }
        if (progressShown)
            m_options.progress(m_def.name, row, m_report.sourceCount, true);
        m_report.rows = row;
        if (m_problemCount > 0) {
            QString text =
                QStringLiteral("Die Tabelle %1 der Quelle hat %2 Wert(e), die sich nicht "
                               "übernehmen lassen; nichts wurde übernommen:\n")
                    .arg(m_def.name)
                    .arg(m_problemCount);
            text += m_problems.join(u'\n');
            if (m_problemCount > kShownProblems)
                text += QStringLiteral("\n  … und %1 weitere").arg(m_problemCount - kShownProblems);
            refuse(text);
        }
    }

    void check()
    {
        if (m_report.sourceCount >= 0 && m_report.sourceCount != m_report.rows)
            refuse(QStringLiteral("Tabelle %1: mdb-count zählt %2 Zeilen, gelesen wurden %3.")
                       .arg(m_def.name)
                       .arg(m_report.sourceCount)
                       .arg(m_report.rows));
        const qint64 stored = countRows(m_db, m_def.name);
        if (stored != m_report.rows)
            refuse(QStringLiteral("Tabelle %1: %2 Zeilen gelesen, aber %3 gespeichert.")
                       .arg(m_def.name)
                       .arg(m_report.rows)
                       .arg(stored));
        for (const ColumnSum &sum : std::as_const(m_report.sums)) {
            qint64 total = 0;
            QSqlQuery q = m_db.run(QStringLiteral("SELECT %1 FROM %2").arg(sum.column, m_def.name));
            while (q.next()) {
                const QVariant v = platform::db::value::fromDb(FieldType::Currency, q.value(0));
                if (v.isValid() && __builtin_add_overflow(total, v.toLongLong(), &total))
                    break;
            }
            if (total != sum.units)
                refuse(QStringLiteral("Tabelle %1: Die Summe der Spalte %2 stimmt nicht: Quelle "
                                      "%3, gespeichert %4.")
                           .arg(m_def.name, sum.column, amountText(sum.units), amountText(total)));
        }
    }

    Source &m_source;
    Database &m_db;
    const data::TableDef &m_def;
    QString m_table;
    const ImportOptions &m_options;
    TableReport &m_report;
    QVector<Mapping> m_mappings;
    QString m_rowId;
    int m_problemCount = 0;
    QStringList m_problems;
};

// The counter of an auto-increment column continues after the highest kept id.
void setCounters(Database &db, const data::TableDef &def)
{
    for (const FieldDef &f : def.fields) {
        if (f.type == FieldType::AutoInc)
            platform::db::continueIds(db, def.name, f.name);
    }
}

// Opening a table on each field it is ordered by makes the record-set layer add and fill what it
// keeps beside the rows (the sort keys), as it does for rows that other programs wrote.
void fillDerivedColumns(Database &db, const data::TableDef &def)
{
    QStringList orders = def.indexFields;
    if (orders.isEmpty())
        orders.append(QString());
    for (const QString &order : std::as_const(orders)) {
        platform::db::Table table(&db, def.name);
        table.setIndexFieldNames(order);
        table.open();
        table.close();
    }
}

} // namespace

ImportReport importTables(Source &source, Database &db, const QVector<data::TableDef> &targets,
                          const ImportOptions &options)
{
    QElapsedTimer timer;
    timer.start();
    ImportReport report;
    report.source = source.displayName();
    report.target = db.displayName();
    const Use use(db);

    const QStringList sourceTables = source.tables();
    QStringList matched;
    for (const data::TableDef &def : targets) {
        const QString name = findIn(sourceTables, def.name);
        if (!name.isEmpty())
            matched.append(name);
    }
    if (matched.isEmpty()) {
        QStringList wanted;
        for (const data::TableDef &def : targets)
            wanted.append(def.name);
        refuse(QStringLiteral("„%1“ enthält keine der Tabellen %2. Ist es die richtige "
                              "Datenbank?")
                   .arg(source.displayName(), wanted.join(QStringLiteral(", "))));
    }
    for (const QString &t : sourceTables) {
        if (!matched.contains(t))
            report.unusedTables.append(t);
    }

    const QStringList existing = data::schema::existingTables(db, targets);
    QStringList filled;
    for (const QString &t : existing) {
        const qint64 n = countRows(db, t);
        if (n > 0)
            filled.append(QStringLiteral("%1 (%2 Zeilen)").arg(t).arg(n));
    }
    if (!filled.isEmpty() && !options.replace)
        refuse(QStringLiteral("Die Datenbank „%1“ enthält schon Daten: %2. Mit --replace werden "
                              "sie durch die Daten der Quelle ersetzt.")
                   .arg(db.displayName(), filled.join(QStringLiteral(", "))));

    // A million rows spread over the table and its indexes.
    platform::db::prepareBulkLoad(db);
    platform::db::Transaction tx(db);
    if (options.replace) {
        data::schema::dropTables(db, targets);
        data::schema::createTables(db, targets);
    } else {
        QVector<data::TableDef> missing;
        for (const data::TableDef &def : targets) {
            if (!existing.contains(def.name))
                missing.append(def);
        }
        data::schema::createTables(db, missing);
    }
    for (const data::TableDef &def : targets) {
        TableReport table;
        table.target = def.name;
        table.source = findIn(sourceTables, def.name);
        if (!table.source.isEmpty()) {
            TableImport(source, db, def, table.source, options, table).run();
            setCounters(db, def);
        }
        if (options.note && options.progressEvery > 0 && table.rows >= options.progressEvery)
            options.note(QStringLiteral("%1: Sortierschlüssel werden eingetragen …").arg(def.name));
        fillDerivedColumns(db, def);
        report.tables.append(table);
    }
    tx.commit();
    report.milliseconds = timer.elapsed();
    return report;
}

QString formatReport(const ImportReport &report)
{
    QString text = QStringLiteral("Übernommen aus %1 nach %2:\n").arg(report.source, report.target);
    for (const TableReport &t : report.tables) {
        if (t.source.isEmpty()) {
            text +=
                QStringLiteral("  %1: keine Tabelle in der Quelle, bleibt leer\n").arg(t.target);
            continue;
        }
        text += QStringLiteral("  %1: %2 Zeilen").arg(t.target).arg(t.rows);
        text += t.sourceCount >= 0 ? QStringLiteral(" (Zeilenzahl der Quelle geprüft)")
                                   : QStringLiteral(" (alle gelesenen Zeilen gespeichert)");
        text += u'\n';
        for (const ColumnSum &s : t.sums)
            text += QStringLiteral("    Summe %1: %2 (wie in der Quelle)\n")
                        .arg(s.column, amountText(s.units));
        if (t.idsKept)
            text +=
                QStringLiteral("    Nummern (id) beibehalten; neue Zeilen zählen danach weiter\n");
        if (!t.unusedColumns.isEmpty())
            text += QStringLiteral("    Spalten der Quelle ohne Ziel, nicht übernommen: %1\n")
                        .arg(t.unusedColumns.join(QStringLiteral(", ")));
        if (!t.emptyFields.isEmpty())
            text += QStringLiteral("    Felder ohne Spalte in der Quelle, bleiben leer%1: %2\n")
                        .arg(t.idsKept ? QString() : QStringLiteral(" (id: fortlaufend vergeben)"),
                             t.emptyFields.join(QStringLiteral(", ")));
    }
    if (!report.unusedTables.isEmpty())
        text += QStringLiteral("  Tabellen der Quelle ohne Ziel, nicht übernommen: %1\n")
                    .arg(report.unusedTables.join(QStringLiteral(", ")));
    text += QStringLiteral("  Dauer: %1 s\n")
                .arg(QLocale(QLocale::German).toString(report.milliseconds / 1000.0, 'f', 1));
    return text;
}

StaffReport importStaff(const QString &oldTable, const QString &target, bool replace)
{
    StaffReport report;
    report.source = oldTable;
    report.target = target;
    QList<app::StaffRow> rows = app::StaffTable(oldTable).rows();
    // Short codes are held in capitals, as kalvor-staff writes them; the login compares them so.
    for (app::StaffRow &row : rows)
        row.kuerzel = row.kuerzel.trimmed().toUpper();
    if (QFileInfo::exists(target)) {
        const int present = int(app::StaffTable(target).rows().size());
        if (present > 0 && !replace)
            refuse(QStringLiteral("Die Mitarbeitertabelle %1 enthält schon %2 Mitarbeiter. Mit "
                                  "--replace wird sie durch die alte Tabelle ersetzt.")
                       .arg(QDir::toNativeSeparators(target))
                       .arg(present));
    }
    // Written and read back beside the target, then put in its place in one step.
    // shapelib names every table *.dbf.
    const QFileInfo info(target);
    const QString fresh =
        info.dir().filePath(info.completeBaseName() + QStringLiteral(".import.dbf"));
    QFile::remove(fresh);
    try {
        app::StaffTable::create(fresh, rows);
        const QList<app::StaffRow> written = app::StaffTable(fresh).rows();
        bool same = written.size() == rows.size();
        for (int i = 0; same && i < rows.size(); ++i)
            same = written[i].kuerzel == rows[i].kuerzel && written[i].pw == rows[i].pw &&
                   written[i].name == rows[i].name && written[i].vorname == rows[i].vorname;
        if (!same)
            refuse(QStringLiteral("Die neue Mitarbeitertabelle %1 gibt nicht alle Zeilen der "
                                  "alten wieder.")
                       .arg(QDir::toNativeSeparators(fresh)));
        app::StaffTable(target).replaceWith(fresh);
    } catch (...) {
        QFile::remove(fresh);
        throw;
    }
    for (const app::StaffRow &row : rows) {
        ++report.rows;
        if (row.pw.isEmpty())
            ++report.emptyPasswords;
        else if (!app::isPasswordHash(row.pw))
            ++report.oldPasswords;
    }
    return report;
}

} // namespace accessimport
