/*
 * Keeps a stored sort key beside a text column so the database can order and search names by plain
 * byte comparison. Column, index and trigger are set up by separate calls, and each needs the key
 * column to be there first. From then on a NULL key marks work to do: new columns and the trigger
 * leave NULLs, and filling turns them into keys. Filling and correcting both compute keys in the
 * program and store them through the same private write.
 */
#include "platform/db/sortkeyupkeep.h"

#include "platform/db/sortkey.h"

#include <limits>

namespace platform::db {

// Holds db by reference, so the database must outlive this object. Names go into the SQL unquoted,
// so they must be valid identifiers.
SortKeyUpkeep::SortKeyUpkeep(Database &db, const QString &table, const QString &keyColumn)
    : m_db(db), m_table(table), m_keyColumn(keyColumn)
{
}

void SortKeyUpkeep::addColumn(const QString &field)
{
    // Keys compare byte by byte on both engines. Another workstation may have added the column
    // since this one read the table's columns: then it stays as it is.
    const QString column = sortKeyColumn(field);
    if (m_db.backend() == Backend::Postgres) {
        m_db.run(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 text COLLATE \"C\"")
                     .arg(m_table, column));
        return;
    }
    try {
        m_db.run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(m_table, column));
    } catch (const DatabaseError &) {
        // SQLite has no IF NOT EXISTS for columns, so the failure is examined afterwards: if the
        // column is there, the error is dropped, otherwise the original one is rethrown.
        QSqlQuery there = m_db.run(
            QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE lower(name) = lower(?)"),
            {m_table, column});
        if (!there.next())
            throw;
    }
}

void SortKeyUpkeep::addIndex(const QString &field)
{
    const QString column = sortKeyColumn(field);
    // SQLite index entries already end with the rowid, and rowid cannot be named as an index
    // column, so it is left out.
    m_db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2_idx ON %1 (%2%3)")
                 .arg(m_table, column,
                      m_keyColumn == u"rowid" ? QString() : QStringLiteral(", ") + m_keyColumn));
}

void SortKeyUpkeep::watch(const QString &field)
{
    const QString key = sortKeyColumn(field);
    const QString name = sortKeyTriggerName(m_table, field);
    // A change of the text that leaves the key as it was empties the key; the next open or
    // refresh of a Table fills it. Table itself writes text and key together.
    if (m_db.backend() == Backend::Postgres) {
        // The comparisons treat NULL as a value, so a text changing to or from NULL counts as a
        // change. The row is altered before it is stored, which needs no second UPDATE.
        m_db.run(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE "
                                "plpgsql AS $$BEGIN IF NEW.%2 IS DISTINCT FROM OLD.%2 AND NEW.%3 "
                                "IS NOT DISTINCT FROM OLD.%3 THEN NEW.%3 := NULL; END IF; RETURN "
                                "NEW; END$$")
                     .arg(name, field, key));
        m_db.run(QStringLiteral("CREATE OR REPLACE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 FOR "
                                "EACH ROW EXECUTE FUNCTION %1()")
                     .arg(name, field, m_table));
    } else {
        // An AFTER trigger must update the row again. That update sets only the key column, so
        // this trigger, bound to the text column, does not fire for it.
        m_db.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 WHEN "
                                "NEW.%2 IS NOT OLD.%2 AND NEW.%4 IS OLD.%4 BEGIN UPDATE %3 SET "
                                "%4 = NULL WHERE %5 = NEW.%5; END")
                     .arg(name, field, m_table, key, m_keyColumn));
    }
}

QStringList SortKeyUpkeep::watchedFields(const QStringList &triggers) const
{
    const QString prefix = (m_table + u'_').toLower();
    // The name made from empty parts leaves the fixed ending; its first character is cut because
    // the prefix already ends with the underscore.
    const QString suffix = sortKeyTriggerName(QString(), QString()).mid(1).toLower();
    QStringList fields;
    for (const QString &trigger : triggers) {
        const QString name = trigger.toLower();
        if (name.startsWith(prefix) && name.endsWith(suffix))
            fields.append(name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()));
    }
    return fields;
}

void SortKeyUpkeep::fill(const QString &field)
{
    // No offset is needed, since written rows no longer match. With 12000 empty keys the rounds
    // take 5000, 5000 and 2000 rows, and a fourth finds none.
    const QString select = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 IS NULL LIMIT 5000")
                               .arg(m_keyColumn, field, m_table, sortKeyColumn(field));
    qint64 lastFirst = std::numeric_limits<qint64>::min();
    for (;;) {
        QVector<std::pair<qint64, QString>> batch;
        {
            QSqlQuery q = m_db.run(select);
            while (q.next())
                batch.append({q.value(0).toLongLong(), germanSortKey(q.value(1).toString())});
        }
        if (batch.isEmpty())
            return;
        // The same rows again would mean the database does not keep what we write.
        if (batch.first().first == lastFirst)
            throw DatabaseError(QStringLiteral("Die Sortierschlüssel der Tabelle „%1“ lassen "
                                               "sich nicht speichern.")
                                    .arg(m_table));
        lastFirst = batch.first().first;
        write(field, batch);
    }
}

int SortKeyUpkeep::correct(const QString &field)
{
    const QString column = sortKeyColumn(field);
    QVector<std::pair<qint64, QString>> wrong;
    {
        // NULL keys are left to fill, so they are not counted as wrong.
        QSqlQuery q = m_db.run(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %3 IS NOT NULL")
                                   .arg(m_keyColumn, field, column, m_table));
        while (q.next()) {
            const QString key = germanSortKey(q.value(1).toString());
            if (key != q.value(2).toString())
                wrong.append({q.value(0).toLongLong(), key});
        }
    }
    write(field, wrong);
    return int(wrong.size());
}

void SortKeyUpkeep::write(const QString &field, const QVector<std::pair<qint64, QString>> &keys)
{
    if (keys.isEmpty())
        return;
    Transaction tx(m_db);
    QSqlQuery u = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                   .arg(m_table, sortKeyColumn(field), m_keyColumn));
    for (const auto &[id, key] : keys) {
        u.bindValue(0, key);
        u.bindValue(1, qlonglong(id));
        m_db.exec(u);
    }
    // Lets go of the prepared statement before the commit.
    u = QSqlQuery();
    tx.commit();
}

} // namespace platform::db
