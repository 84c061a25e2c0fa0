/*
 * Creates the tables of the two office databases, fills them with repeatable demo rows and runs
 * the command line around both. runKalvorDb sorts the arguments and hands "create" and "demo" to
 * make, which opens both targets, looks for tables that exist, creates the new ones and fills them
 * last. The two fill functions turn constant lists into rows of plain values and pass them to
 * insertRows, one transaction per table. Rubrics, staff and price list are shared by both
 * databases, so the prospects hold texts that match the other database without a key between them.
 * Groups are stored before prospects, because their ids are read back.
 */
#include "data/setup.h"

#include "platform/db/schema.h"
#include "platform/db/table.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <memory>

namespace data {

using platform::db::Database;
using platform::db::DatabaseError;

// The caller opens db first. With replace, the same table list is used for dropping and for
// creating, so tables outside tablesOf(which) are left alone.
void createOfficeDatabase(Database &db, OfficeDatabase which, bool replace)
{
    const QVector<TableDef> tables = schema::tablesOf(which);
    if (replace)
        schema::dropTables(db, tables);
    // Without replace this call is also the refusal: it throws when one of the tables exists
    // already.
    schema::createTables(db, tables);
}

namespace {

// Inserts rows given as natural values (texts, numbers, QDateTime, bool, null) in one
// transaction, converted and bound as the record sets would store them.
void insertRows(Database &db, const TableDef &table, const QStringList &columns,
                const QList<QVariantList> &rows)
{
    // The columns are looked up before the transaction starts, so an unknown name throws with
    // nothing written. Position i means the same column in defs, in the placeholders and in each
    // row.
    QVector<platform::db::FieldDef> defs;
    QStringList marks;
    for (const QString &c : columns) {
        const platform::db::FieldDef *def = table.field(c);
        if (!def)
            throw DatabaseError(QStringLiteral("Feld „%1“ nicht gefunden.").arg(c));
        defs.append(*def);
        marks.append(QStringLiteral("?"));
    }
    // The commit comes after the last row, so an exception on the way leaves this function before
    // anything is committed.
    platform::db::Transaction tx(db);
    {
        // The inner block destroys the query before the commit, so no statement is still alive
        // when the transaction ends.
        QSqlQuery q = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table.name, columns.join(QStringLiteral(", ")),
                                          marks.join(QStringLiteral(", "))));
        for (const QVariantList &row : rows) {
            for (int i = 0; i < defs.size(); ++i) {
                // Two steps: fromAny brings the plain value into the form a record set holds for
                // this field, toDb then turns that into what the backend in use takes.
                // row.value(i) yields an invalid value when a row is shorter than the column list,
                // so a missing entry is not reported as an error.
                const QVariant held = platform::db::value::fromAny(defs[i], row.value(i));
                q.bindValue(i, platform::db::value::toDb(defs[i].type, held, db.backend()));
            }
            db.exec(q);
        }
    }
    tx.commit();
    // Opening a table gives the new rows their sort keys.
    platform::db::Table t(&db, table.name);
    // The rows are committed by now; an error thrown from here on no longer takes them back.
    t.open();
    t.close();
}

// One demo employee. aktiv decides two things: whether the ma row gets a leaving date, and whether
// prospects can be assigned to this person.
struct Staff
{
    const char16_t *name;
    const char16_t *vorname;
    bool aktiv;
};

// The position in this list feeds the hiring date, commission, minimum amounts and account number
// in fillVelmaroDemo, so reordering changes those values. Adding or removing an active entry also
// changes which agents the demo prospects draw.
const Staff kStaff[] = {
    {u"Müller", u"Jürgen", true}, {u"Schäfer", u"Anja", true},    {u"Öztürk", u"Selin", true},
    {u"Weiß", u"Thomas", true},   {u"Hoffmann", u"Birgit", true}, {u"Krüger", u"Lars", true},
    {u"Becker", u"Klaus", false}, {u"Groß", u"Renate", false},
};

// Used twice: as the rows of the rubrics table and as the pool for the prospects' Rubrik text.
// Renaming an entry here keeps both in step.
const char16_t *const kRubriken[] = {
    u"Immobilien",       u"Stellenmarkt",        u"Kfz-Markt",        u"Gastronomie",
    u"Veranstaltungen",  u"Bekanntschaften",     u"Tiermarkt",        u"Reisen & Urlaub",
    u"Gesundheit",       u"Bauen & Wohnen",      u"Dienstleistungen", u"Computer & Technik",
    u"Möbel & Haushalt", u"Garten & Landschaft", u"Verschiedenes",
};

const char16_t *const kGruppen[] = {
    u"Stammkunde",
    u"Neukunde",
    u"Gastronomie",
    u"Handwerk",
    u"Einzelhandel",
    u"Vereine & Verbände",
    // Longer than the 20 characters the prospect window shows.
    u"Immobilienmakler und Hausverwaltungen",
};

// One line of the price list. Amounts stay in whole cents while priceList calculates with them;
// money turns them into amounts just before they are stored.
struct Price
{
    double nr;
    QString beschreibung;
    QString groesse;
    QString laufzeit;
    qint64 preisCents;
    qint64 folgeCents;
    QString laufzeit2;
    qint64 preis2Cents; // 0: none
};

// Builds 12 formats in two variants each, 24 entries with Nr 11 to 34. It depends on constants
// alone, so the call for the price table and the call for the prospects get identical lists.
QList<Price> priceList()
{
    struct Format
    {
        const char16_t *beschreibung;
        const char16_t *groesse;
        qint64 cents;
    };
    const Format formats[] = {
        {u"Kleinanzeige", u"1-spaltig 45 × 20 mm", 1990},
        {u"Kleinanzeige", u"1-spaltig 45 × 40 mm", 3490},
        {u"Fließtextanzeige", u"bis 5 Zeilen", 1250},
        {u"Fließtextanzeige", u"bis 10 Zeilen", 2200},
        {u"Rahmenanzeige", u"2-spaltig 90 × 50 mm", 8900},
        {u"Rahmenanzeige", u"2-spaltig 90 × 100 mm", 15900},
        {u"Farbanzeige", u"3-spaltig 140 × 100 mm", 29900},
        {u"Farbanzeige", u"Viertelseite", 44900},
        {u"Sonderseite", u"Halbe Seite", 79000},
        {u"Sonderseite", u"Ganze Seite", 139000},
        {u"Titelseite", u"Kopfleiste 190 × 30 mm", 54900},
        {u"Banner", u"Internet 468 × 60 Pixel", 9900},
    };
    QList<Price> out;
    int n = 11;
    for (const Format &f : formats) {
        for (int variant = 0; variant < 2; ++variant) {
            Price p;
            // n moves on here, so the test n % 3 further down sees Nr + 1. Nr 11 is tested as 12
            // and has no second offer, and the same holds for 14, 17 and so on.
            p.nr = n++;
            p.beschreibung = QString::fromUtf16(f.beschreibung);
            p.groesse = QString::fromUtf16(f.groesse);
            p.laufzeit = variant == 0 ? QStringLiteral("1 Monat") : QStringLiteral("3 Monate");
            // Three months cost 2.7 times one month. Multiplying before dividing keeps this in
            // integers: 1990 * 27 / 10 = 5373 cents.
            p.preisCents = variant == 0 ? f.cents : f.cents * 27 / 10;
            // 85 percent of the price, with the fraction of a cent cut off: 1990 * 85 / 100 gives
            // 1691, not 1691.5.
            p.folgeCents = p.preisCents * 85 / 100;
            // The second offer is priced from this variant's own price: six months cost five times
            // the monthly price (1990 becomes 9950), twelve months three times the quarterly one
            // (5373 becomes 16119).
            p.laufzeit2 = variant == 0 ? QStringLiteral("6 Monate") : QStringLiteral("12 Monate");
            // Every third entry has no second offer.
            p.preis2Cents = (n % 3 == 0) ? 0 : p.preisCents * (variant == 0 ? 5 : 3);
            out.append(p);
        }
    }
    return out;
}

// Zero cents means "no amount" and becomes null, so an entry without a second offer stores an
// empty field instead of 0.00. Other values are divided once: 1990 gives 19.9.
QVariant money(qint64 cents)
{
    return cents == 0 ? QVariant() : QVariant(double(cents) / 100.0);
}

// Gives "Müller, Jürgen", the "Name, Vorname" form of the agent list. Prospects store this text in
// Vermittler rather than an id, so the form has to stay the same in both places.
QString displayName(const Staff &s)
{
    return QString::fromUtf16(s.name) + QStringLiteral(", ") + QString::fromUtf16(s.vorname);
}

// The e-mail part of a name: lower case, umlauts written out, blanks as hyphens.
QString mailPart(const QString &text)
{
    // Lower-casing comes first, so the cases below need just the small letters. "von Bülow"
    // becomes "von-buelow", "Renée" becomes "renee".
    QString out;
    for (const QChar c : text.toLower()) {
        switch (c.unicode()) {
        case u'ä':
            out += QStringLiteral("ae");
            break;
        case u'ö':
            out += QStringLiteral("oe");
            break;
        case u'ü':
            out += QStringLiteral("ue");
            break;
        case u'ß':
            out += QStringLiteral("ss");
            break;
        case u'é':
            out += u'e';
            break;
        case u' ':
            out += u'-';
            break;
        default:
            // A character outside a-z, 0-9 and the hyphen is dropped, which keeps the result plain
            // ASCII.
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
                out += c;
        }
    }
    return out;
}

} // namespace

// Needs the tables to exist. Price list, rubrics and staff go in as three separate transactions,
// so a failure in a later one leaves the earlier tables filled; make then discards the lot.
void fillVelmaroDemo(Database &velmaro)
{
    QList<QVariantList> prices;
    // The order of these values must follow the column list below, since insertRows binds by
    // position.
    for (const Price &p : priceList())
        prices.append({p.nr, p.beschreibung, p.groesse, p.laufzeit, money(p.preisCents),
                       money(p.folgeCents), p.laufzeit2, money(p.preis2Cents)});
    insertRows(velmaro, schema::anzpreise(),
               {QStringLiteral("Nr"), QStringLiteral("Beschreibung"), QStringLiteral("Groesse"),
                QStringLiteral("Laufzeit"), QStringLiteral("Preis"), QStringLiteral("Folge"),
                QStringLiteral("Laufzeit2"), QStringLiteral("Preis2")},
               prices);

    QList<QVariantList> rubrics;
    for (const char16_t *r : kRubriken)
        rubrics.append({QString::fromUtf16(r)});
    insertRows(velmaro, schema::rubriken(), {QStringLiteral("Rubrik")}, rubrics);

    QList<QVariantList> staff;
    int i = 0;
    for (const Staff &s : kStaff) {
        // Spreads the hiring dates by position: entry 6 gets year 2015 + 6 = 2021 and month 7.
        // With eight entries the latest year is 2022, which lies before the leaving date used for
        // former staff.
        const QDateTime hired(QDate(2015 + i % 8, 1 + i % 12, 1), QTime(0, 0));
        // Active staff get a null leaving date. The other figures rise with the position: entry 2
        // has commission 7, minimum amounts 2200 and 9000, and an account number ending in 15838
        // (2 * 7919).
        staff.append({QString::fromUtf16(s.name), QString::fromUtf16(s.vorname), hired,
                      s.aktiv ? QVariant() : QVariant(QDateTime(QDate(2024, 6, 30), QTime(0, 0))),
                      5.0 + i, s.aktiv, 2100.0 + 50 * i, 8000.0 + 500 * i,
                      QStringLiteral("DE%1").arg(1000000000 + 7919 * i),
                      QString::fromUtf16(s.vorname) + u' ' + QString::fromUtf16(s.name),
                      QStringLiteral("60050101"), QStringLiteral("Demo-Sparkasse")});
        ++i;
    }
    insertRows(velmaro, schema::ma(),
               {QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Einstellung"),
                QStringLiteral("Kuendigung"), QStringLiteral("Provision"), QStringLiteral("aktiv"),
                QStringLiteral("Mindestlohn"), QStringLiteral("Mindestumsatz"),
                QStringLiteral("Kontonr"), QStringLiteral("Kontoinhaber"),
                QStringLiteral("Kontoblz"), QStringLiteral("Kontobank")},
               staff);
}

// Works without the other database: agents, rubrics and prices come from the same constants that
// fillVelmaroDemo writes.
void fillAngebotDemo(Database &angebot)
{
    QList<QVariantList> groups;
    for (const char16_t *g : kGruppen)
        groups.append({QString::fromUtf16(g)});
    insertRows(angebot, schema::gruppen(), {QStringLiteral("Gruppe")}, groups);
    // The database assigns the group ids, so they are read back after the insert instead of being
    // assumed to run from 1.
    QList<qint64> groupIds;
    {
        QSqlQuery q = angebot.run(QStringLiteral("SELECT id FROM Gruppen ORDER BY id"));
        while (q.next())
            groupIds.append(q.value(0).toLongLong());
    }

    // Several names differ only in spelling details: "Straßer" and "Strasser" both end up as
    // "strasser" in mailPart, so two prospects can share an e-mail address.
    static const char16_t *const surnames[] = {
        u"Müller",     u"Schmidt",    u"Schneider", u"Fischer",  u"Weber",    u"Meyer",
        u"Wagner",     u"Becker",     u"Schulz",    u"Hoffmann", u"Schäfer",  u"Koch",
        u"Bauer",      u"Richter",    u"Klein",     u"Wolf",     u"Schröder", u"Neumann",
        u"Schwarz",    u"Zimmermann", u"Braun",     u"Krüger",   u"Hartmann", u"Lange",
        u"Werner",     u"Krause",     u"Meier",     u"Lehmann",  u"Köhler",   u"König",
        u"Walter",     u"Huber",      u"Kaiser",    u"Fuchs",    u"Peters",   u"Möller",
        u"Weiß",       u"Jung",       u"Hahn",      u"Vogel",    u"Günther",  u"Böhm",
        u"Krämer",     u"Vogt",       u"Jäger",     u"Sommer",   u"Groß",     u"Kuhn",
        u"Kühn",       u"Pohl",       u"Engel",     u"Voigt",    u"Straßer",  u"Strasser",
        u"von Bülow",  u"de Vries",   u"Äbischer",  u"Özdemir",  u"Übelhör",  u"Ebner",
        u"Ölschläger", u"Außerhofer", u"Zöllner",   u"Dürr",     u"Bäumler",  u"Fröhlich",
    };
    static const char16_t *const firstNames[] = {
        u"Anna",    u"Jürgen",     u"Sören",  u"Björn",   u"Jörg",   u"Günter",
        u"Käthe",   u"Bärbel",     u"Hans",   u"Peter",   u"Monika", u"Ursula",
        u"Michael", u"Sabine",     u"Thomas", u"Andrea",  u"Stefan", u"Claudia",
        u"Frank",   u"Petra",      u"Ralf",   u"Susanne", u"Uwe",    u"Birgit",
        u"Jörn",    u"Maximilian", u"Lea",    u"Felix",   u"Renée",  u"Gisela",
    };
    static const char16_t *const trades[] = {
        u"Bäckerei",       u"Metzgerei",     u"Autohaus",     u"Blumenhaus",
        u"Gaststätte",     u"Friseursalon",  u"Malerbetrieb", u"Fahrschule",
        u"Zahnarztpraxis", u"Getränkemarkt", u"Schreinerei",  u"Reisebüro",
    };
    static const char16_t *const streets[] = {
        u"Hauptstraße",  u"Bahnhofstraße",  u"Gartenweg",  u"Schulstraße",  u"Dorfstraße",
        u"Lindenallee",  u"Am Mühlbach",    u"Kirchplatz", u"Königsweg",    u"Marktstraße",
        u"Goethestraße", u"Schillerstraße", u"Rosenweg",   u"Birkenstraße", u"Talstraße",
    };
    // Postcode and area code are texts because their leading zeros count: "04109" or "0711" would
    // lose them as numbers.
    struct Town
    {
        const char16_t *plz;
        const char16_t *ort;
        const char16_t *vorwahl;
    };
    static const Town towns[] = {
        {u"70173", u"Stuttgart", u"0711"},
        {u"80331", u"München", u"089"},
        {u"50667", u"Köln", u"0221"},
        {u"20095", u"Hamburg", u"040"},
        {u"04109", u"Leipzig", u"0341"},
        {u"90402", u"Nürnberg", u"0911"},
        {u"60311", u"Frankfurt am Main", u"069"},
        {u"01067", u"Dresden", u"0351"},
        {u"79098", u"Freiburg im Breisgau", u"0761"},
        {u"97070", u"Würzburg", u"0931"},
        {u"89073", u"Ulm", u"0731"},
        {u"72070", u"Tübingen", u"07071"},
        {u"33602", u"Bielefeld", u"0521"},
        {u"48143", u"Münster", u"0251"},
        {u"86150", u"Augsburg", u"0821"},
        {u"93047", u"Regensburg", u"0941"},
        {u"78462", u"Konstanz", u"07531"},
        {u"66111", u"Saarbrücken", u"0681"},
        {u"24103", u"Kiel", u"0431"},
        {u"99084", u"Erfurt", u"0361"},
    };
    static const char16_t *const types[] = {u"AZ", u"SO", u"KL"};
    static const char16_t *const editors[] = {u"DEMO", u"DEMO", u"JM", u"AS"};

    // Active staff only. The pointers lead into the constant kStaff, which outlives this list.
    QList<const Staff *> agents;
    for (const Staff &s : kStaff) {
        if (s.aktiv)
            agents.append(&s);
    }
    const QList<Price> prices = priceList();

    // A fixed seed: every demo office holds the same prospects.
    QRandomGenerator gen(20261230);
    // Returns a reference to the element, so a Town is not copied. It draws from the one generator
    // shared by the whole loop; adding, removing or moving a draw therefore changes the values
    // that come after it.
    const auto pick = [&gen](auto &list) -> decltype(auto) {
        return list[gen.bounded(int(std::size(list)))];
    };
    QList<QVariantList> rows;
    constexpr int kProspects = 320;
    // Customer number (10001 to 10320) and creation day follow from i; the remaining varying
    // values are drawn.
    for (int i = 0; i < kProspects; ++i) {
        const QString name = QString::fromUtf16(pick(surnames));
        const QString vorname = QString::fromUtf16(pick(firstNames));
        const Town &town = pick(towns);
        // About one prospect in three is a company. It gets a second name such as "Bäckerei
        // Müller" and the general salutation, whatever the next draw says.
        const bool company = gen.bounded(3) == 0;
        const QString name2 = company ? QString::fromUtf16(pick(trades)) + u' ' + name : QString();
        const bool frau = gen.bounded(2) == 0;
        const QString anrede = company ? QStringLiteral("Sehr geehrte Damen und Herren,")
                               : frau  ? QStringLiteral("Sehr geehrte Frau %1,").arg(name)
                                       : QStringLiteral("Sehr geehrter Herr %1,").arg(name);
        // 200000 to 999999, so the phone number has six digits. The fax number below is one higher
        // and can reach 1000000, which has seven.
        const QString number = QString::number(200000 + gen.bounded(800000));
        const QString telefon = QString::fromUtf16(town.vorwahl) + u' ' + number;
        // One prospect in five has no fax, stored as null. The others keep a blank after the area
        // code, so the stored text differs from the digits-only form that the duplicate check
        // compares.
        const QVariant telefax = gen.bounded(5) == 0
                                     ? QVariant()
                                     : QVariant(QString::fromUtf16(town.vorwahl) + u' ' +
                                                QString::number(number.toInt() + 1));
        // Three in five have an address. The first name goes through mailPart before it is cut to
        // one letter, so "Jürgen Müller" gives "j.mueller" in front of the @.
        const QVariant email = gen.bounded(5) < 3
                                   ? QVariant(mailPart(vorname).left(1) + u'.' + mailPart(name) +
                                              QStringLiteral("@example.org"))
                                   : QVariant();
        // Duration, prices and size of a row come from this one entry, so they fit together as a
        // line of the price list does.
        const Price &price = prices[gen.bounded(int(prices.size()))];
        // Of 20 outcomes, 0 gives null; 1 to 19 are reduced modulo 4, which makes 0 come up four
        // times and 1, 2 and 3 five times each.
        const int marker = gen.bounded(20);
        const QVariant versandart = marker == 0 ? QVariant() : QVariant(marker % 4);
        // 37 and 720 have no common divisor, so the 320 rows fall on 320 different days. Row 20
        // gives 740 % 720 = 20 days after the start. The hours run from 8 to 17.
        const QDateTime angelegt(QDate(2025, 1, 2).addDays((i * 37) % 720),
                                 QTime(8 + gen.bounded(10), gen.bounded(60)));
        // Seven in ten belong to a group. groupIds cannot be empty here, because insertRows has
        // either stored the groups or thrown.
        const QVariant gruppe = gen.bounded(10) < 7
                                    ? QVariant(groupIds.value(gen.bounded(int(groupIds.size()))))
                                    : QVariant();
        // One value per column, in the order of the list given to insertRows below. The entries of
        // a braced list are evaluated from left to right, so the draws of one entry come before
        // those of the next.
        rows.append(
            {10001 + i,
             name,
             vorname,
             name2.isEmpty() ? QVariant() : QVariant(name2),
             anrede,
             QString::fromUtf16(pick(streets)) + u' ' + QString::number(1 + gen.bounded(120)),
             QString::fromUtf16(town.plz),
             QString::fromUtf16(town.ort),
             telefon,
             telefax,
             email,
             true,
             QVariant(),
             false,
             price.laufzeit,
             money(price.preisCents),
             money(price.folgeCents),
             QString::fromUtf16(pick(kRubriken)),
             displayName(*agents[gen.bounded(int(agents.size()))]),
             angelegt,
             true,
             QString::fromUtf16(pick(editors)),
             price.laufzeit2,
             money(price.preis2Cents),
             versandart,
             price.groesse,
             QString::fromUtf16(pick(types)),
             gruppe});
    }
    // 28 names for the 28 values of a row. A new column needs its value at the same position
    // above, as a shifted list would bind values to the wrong fields.
    insertRows(
        angebot, schema::faxAdresse(),
        {QStringLiteral("KDNr"),       QStringLiteral("Name"),       QStringLiteral("Vorname"),
         QStringLiteral("Name2"),      QStringLiteral("Anrede"),     QStringLiteral("Strasse"),
         QStringLiteral("PLZ"),        QStringLiteral("Ort"),        QStringLiteral("Telefon"),
         QStringLiteral("Telefax"),    QStringLiteral("email"),      QStringLiteral("aktiv"),
         QStringLiteral("Bemerkung"),  QStringLiteral("Marker"),     QStringLiteral("Laufzeit"),
         QStringLiteral("Preis"),      QStringLiteral("Folgemonat"), QStringLiteral("Rubrik"),
         QStringLiteral("Vermittler"), QStringLiteral("angelegt"),   QStringLiteral("Interessent"),
         QStringLiteral("Bearbeiter"), QStringLiteral("Laufzeit2"),  QStringLiteral("Preis2"),
         QStringLiteral("Versandart"), QStringLiteral("Groesse"),    QStringLiteral("Typ"),
         QStringLiteral("Gruppe")},
        rows);
}

namespace {

// Ends with a line break, so callers print it without adding one. It goes to out for --help and to
// err for wrong arguments.
QString usage()
{
    return QStringLiteral(
        "Aufruf:\n"
        "  kalvor-db create <velmaro-db> <angebot-db> [--demo] [--replace]\n"
        "      legt die Tabellen der Datenbanken VelmaroMDB (Preisliste, Rubriken, Mitarbeiter)\n"
        "      und Angebot (Interessenten, Gruppen) an, leer oder mit --demo mit Beispieldaten.\n"
        "      Jede Datenbank ist eine SQLite-Datei oder eine Adresse postgresql://...\n"
        "  kalvor-db demo <geschaeftsstelle> [--replace]\n"
        "      legt <geschaeftsstelle>/daten/velmaro.db und angebot.db mit Beispieldaten an.\n"
        "  kalvor-db backup <büroordner> <neuer ordner>\n"
        "      sichert die beiden Datenbanken, die kalvor.ini des Büros nennt, in den Ordner.\n"
        "  kalvor-db restore <büroordner> <sicherung>\n"
        "      schreibt eine solche Sicherung zurück, wenn kein kalvor die Datenbanken offen hat.\n"
        "Eine Datenbank, die schon Tabellen des Programms enthält, wird nur mit --replace neu\n"
        "angelegt; dabei gehen ihre Daten verloren.\n");
}

// One database to be made; remembers whether this run made its SQLite file.
struct Target
{
    // Must be set before open, which picks the alias by it.
    OfficeDatabase which = OfficeDatabase::Velmaro;
    std::unique_ptr<Database> db;
    // Stays empty for a PostgreSQL database, so discard has no file to remove there.
    QString file;
    bool madeFile = false;
    // Set by make once the tables stand; until then discard drops none.
    bool madeTables = false;

    void open(const QString &name)
    {
        db = std::make_unique<Database>(which == OfficeDatabase::Velmaro ? velmaroAlias()
                                                                         : angebotAlias());
        QString value = name;
        if (!platform::db::isPostgresName(name)) {
            // On the command line a relative path counts from the current folder.
            const QFileInfo info(name);
            file = info.absoluteFilePath();
            // A missing folder is refused, not created. The throw comes before madeFile is set, so
            // discard leaves the disk alone.
            if (!info.absoluteDir().exists())
                throw DatabaseError(
                    QStringLiteral("Den Ordner „%1“ gibt es nicht.").arg(info.absolutePath()));
            // Recorded before the database is opened, because opening may create the file. If open
            // then throws, discard still knows that a file at this path belongs to this run.
            madeFile = !info.exists();
            value = file;
            db->setCreateIfMissing(true);
        }
        db->setDatabaseName(value);
        db->open();
    }

    // Takes back what this run made, after a failure: the tables, or the whole new file.
    void discard()
    {
        // Tables are dropped one by one just for a database that was there before; a new file
        // disappears as a whole below. Tables that --replace removed earlier do not come back. An
        // error while dropping is swallowed, so the message about the first failure is the one
        // shown.
        if (madeTables && !madeFile && db) {
            try {
                schema::dropTables(*db, schema::tablesOf(which));
            } catch (const platform::Error &) {
            }
        }
        madeTables = false;
        // The connection goes before the file is removed, since Windows does not delete a file
        // that is still open. Clearing the flags makes a second call harmless.
        db.reset();
        if (madeFile && !file.isEmpty())
            QFile::remove(file);
        madeFile = false;
    }
};

// Runs each stage over both databases before the next stage begins: open, check, create, fill.
// Returns 0, or 1 after taking back what was made.
int make(const QString &velmaro, const QString &angebot, bool demo, bool replace, QTextStream &out,
         QTextStream &err)
{
    Target targets[2];
    targets[0].which = OfficeDatabase::Velmaro;
    targets[1].which = OfficeDatabase::Angebot;
    const QString names[] = {velmaro, angebot};
    // Discards both targets, including one that was not opened yet, and returns the exit status,
    // so callers can write "return fail(...)".
    const auto fail = [&](const QString &message) {
        for (Target &t : targets)
            t.discard();
        err << QStringLiteral("kalvor-db: ") << message << Qt::endl;
        return 1;
    };
    try {
        for (int i = 0; i < 2; ++i)
            targets[i].open(names[i]);
        if (!replace) {
            // Nothing is made unless both databases may be made.
            for (Target &t : targets) {
                const QStringList existing =
                    schema::existingTables(*t.db, schema::tablesOf(t.which));
                // If the first path is new and the second database has tables, the first file has
                // been created by now; fail removes it again.
                if (!existing.isEmpty())
                    return fail(QStringLiteral("Die Datenbank „%1“ enthält schon die Tabelle(n) "
                                               "%2. Mit --replace wird sie neu angelegt; ihre "
                                               "Daten gehen dabei verloren.")
                                    .arg(t.db->displayName(), existing.join(QStringLiteral(", "))));
            }
        }
        for (Target &t : targets) {
            createOfficeDatabase(*t.db, t.which, replace);
            // Set after the creation succeeded, so a refusal does not lead discard to drop tables
            // this run did not make.
            t.madeTables = true;
        }
        // Both databases have their tables by now. An error while filling either one discards
        // both.
        if (demo) {
            fillVelmaroDemo(*targets[0].db);
            fillAngebotDemo(*targets[1].db);
        }
    } catch (const platform::Error &e) {
        return fail(e.message());
    }
    for (const Target &t : targets)
        out << QStringLiteral("kalvor-db: %1 angelegt in %2")
                   .arg(t.db->alias(), t.db->displayName())
            << (demo ? QStringLiteral(" (mit Beispieldaten)") : QString()) << Qt::endl;
    return 0;
}

} // namespace

// Options may stand before, between or after the other arguments. --help ends the loop at once, so
// an unknown option after it is not reported, while one before it is.
int runKalvorDb(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList positional;
    bool demo = false;
    bool replace = false;
    for (const QString &a : arguments) {
        if (a == u"--demo")
            demo = true;
        else if (a == u"--replace")
            replace = true;
        else if (a == u"--help" || a == u"-h") {
            out << usage();
            return 0;
        } else if (a.startsWith(u"--")) {
            err << QStringLiteral("kalvor-db: unbekannte Option %1\n").arg(a) << usage();
            return 2;
        } else
            positional.append(a);
    }
    // value(0) copes with an empty argument list, which then matches no command and ends with the
    // usage text and status 2.
    const QString command = positional.value(0);
    if (command == u"create" && positional.size() == 3)
        return make(positional[1], positional[2], demo, replace, out, err);
    if (command == u"demo" && positional.size() == 2) {
        const QString office = positional[1];
        // "demo" works on a folder, so a PostgreSQL address is refused with the same message as a
        // folder that does not exist.
        if (platform::db::isPostgresName(office) || !QFileInfo(office).isDir()) {
            err << QStringLiteral("kalvor-db: Den Ordner „%1“ gibt es nicht.").arg(office)
                << Qt::endl;
            return 1;
        }
        const QDir dir(office);
        // mkpath also succeeds when the folder exists. It has to come before make, because
        // Target::open refuses a path whose folder is missing.
        if (!dir.mkpath(QStringLiteral("daten"))) {
            err << QStringLiteral("kalvor-db: Der Ordner „%1“ kann nicht angelegt werden.")
                       .arg(dir.filePath(QStringLiteral("daten")))
                << Qt::endl;
            return 1;
        }
        // Demo data is switched on here whether or not --demo was given.
        return make(dir.filePath(QStringLiteral("daten/velmaro.db")),
                    dir.filePath(QStringLiteral("daten/angebot.db")), true, replace, out, err);
    }
    err << usage();
    return 2;
}

} // namespace data
