#pragma once

#include <QString>

// The offer that load worker `worker` enters as its insert number `i`: the worker stores it, the
// driver checks that the database holds it with exactly these values.
struct LoadOffer
{
    QString name;
    QString vorname;
    QString plz;
    QString ort;
    QString telefax;
    QString preis; // as typed, German form
    qint64 preisCents;
    QString typ;
    int marker;
    QString bearbeiter;
};

inline LoadOffer loadOffer(int worker, int i)
{
    LoadOffer o;
    o.name = QStringLiteral("Müller-%1-%2").arg(worker).arg(i, 3, 10, QLatin1Char('0'));
    o.vorname = QStringLiteral("Jörg %1").arg(i % 17);
    o.plz = QStringLiteral("%1").arg(10000 + worker * 1000 + i, 5, 10, QLatin1Char('0'));
    o.ort = QStringLiteral("Ort %1").arg(i % 9);
    o.telefax = QStringLiteral("0%1 %2").arg(30 + worker).arg(100000 + i);
    o.preisCents = 1000 * worker + i * 5 + 25;
    o.preis = QStringLiteral("%1,%2")
                  .arg(o.preisCents / 100)
                  .arg(o.preisCents % 100, 2, 10, QLatin1Char('0'));
    // Most are fax offers of the first type; some e-mail offers and some of another type, so
    // that a run selects by both and leaves the others alone.
    o.typ = i % 5 == 4 ? QStringLiteral("SO") : QStringLiteral("AZ");
    o.marker = i % 7 == 3 ? 2 : 1;
    o.bearbeiter = QStringLiteral("LW%1").arg(worker);
    return o;
}

// The dispatch runs of the dispatch worker, in turn: dispatch number, type, dispatch text.
struct LoadRun
{
    int number;
    const char16_t *typ;
    const char16_t *art;
};
inline constexpr LoadRun kLoadRuns[] = {
    {1, u"AZ", u"Fax"}, {2, u"AZ", u"Email"}, {1, u"SO", u"Fax"}};

// The records whose counter (field Gruppe) the editing workstations count up, by number; their
// numbers lie above the number rule's, so no new offer takes one.
inline constexpr int kCounterRecords = 3;
inline int counterKdnr(int record)
{
    return 60001 + record;
}
inline QString counterName(int record)
{
    return QStringLiteral("Zähler-%1").arg(record);
}

// The office folder's file that tells the browsing and dispatch workers to finish.
inline QString loadStopFile()
{
    return QStringLiteral("stop");
}
