#pragma once

#include "platform/db/catalog.h"
#include "platform/db/recordset.h"
#include "platform/db/rowchanges.h"

#include <QCache>
#include <QSet>
#include <QSqlQuery>
#include <memory>

namespace platform::db {

class OrderKeys;
class SortKeyUpkeep;
struct KeyPart;

// Represents one table of a database as a record set in an order of its index fields. The
// purpose of this class is the table component of the office programs over tables of any size:
// it holds in memory only the row ids and sort keys of the current order and reads the rows
// themselves in small pages (the current record, the visible rows of a grid).
//
// The table needs a whole-number primary key (an auto-increment "id" in the office's schema; a
// SQLite table without one is read by its rowid). String fields are ordered by their German sort
// key (see germanSortKey), kept by this class in the column <field>_sortkey; a missing key column
// is added, filled and indexed the first time the field is used for ordering. A trigger beside
// it empties the key when another program changes the text, and a Table fills missing keys when
// it opens or refreshes. Ties are ordered by id. The current record is always read fresh from
// the database; a transaction that is rolled back makes the table read its keys again.
class Table : public RecordSet
{
    Q_OBJECT

public:
    explicit Table(QObject *parent = nullptr);
    Table(Database *db, const QString &tableName, QObject *parent = nullptr);
    ~Table() override;

    void setTableName(const QString &name);
    QString tableName() const { return m_tableName; }

    // The order: field names separated by ";" ("Name", "KDNr", "Name;Vorname"); empty is the
    // primary key. Changing it on an open table settles a pending record first and keeps the
    // current record current.
    void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return m_indexFieldNames; }

    // Makes current the first record whose key is at or after the given values (compared on as
    // many index fields as values are given), in the order and comparison of the index; when
    // no key is that large, the last record. Texts convert to the index field's type (a text
    // that is no number throws DatabaseError in a number order); an empty value sorts first.
    void findNearest(const QVariantList &values);
    void findNearest(const QString &text) { findNearest(QVariantList{text}); }
    // Makes current the first record whose key equals the values, in the index's comparison;
    // false and no move when there is none.
    bool findKey(const QVariantList &values);

    QVariant lookup(const QString &keyField, const QVariant &key,
                    const QString &resultField) override;

    static constexpr int PageSize = 40;

    // The keys sit in blocks of 4096 rows; tests make them small to reach every split and merge.
    static void setKeyBlockSizeForTesting(int rows);

protected:
    void doOpen() override;
    void doClose() override;
    int storedCount() const override;
    QVector<QVariant> storedRow(int row) override;
    QVector<QVariant> freshRow(int row) override;
    QVector<QVariant> currentRow(int *row) override;
    void catchUp() override;
    int doInsert(const QVector<QVariant> &values) override;
    int doUpdate(int row, const QVector<QVariant> &values, const QVector<QVariant> &original,
                 const QVector<bool> &modified) override;
    void doDelete(int row) override;
    int doRefresh(int currentRow) override;
    int doRefreshValues(int currentRow, const QStringList &changedFields) override;
    int findMatch(const Filter &filter, int from, bool forward) override;
    bool storedText(int row, int field, QString *text) override;

private:
    TableCatalog readColumns();
    QVector<int> resolveIndex(const QString &names);
    SortKeyUpkeep upkeep();
    void ensureSortKeyColumn(int field);
    void ensureSortKeyTriggers(const QStringList &triggers);
    void fillSortKeys(int field);
    // rowEstimate: how many rows to make room for when no keys were read before (-1: unknown).
    std::unique_ptr<OrderKeys> readKeys(const QVector<int> &fields, qint64 rowEstimate = -1);
    void databaseRolledBack();
    // Reads all keys again, the current record kept where it is still stored.
    void rereadKeys();
    // Takes into the keys the rows of ids as they are stored now (inserted, deleted or moved
    // elsewhere); false when nothing changed.
    bool mergeChanges(const QVector<qint64> &ids);
    std::vector<KeyPart> keyOf(const QVector<QVariant> &row) const;
    std::vector<KeyPart> keyFromValues(const QVariantList &values, int *parts) const;
    // Settles a pending record, then gives the first position at or after the key of `values`
    // in the current order (-1 on an empty table) and the key searched for.
    int seekKey(const QVariantList &values, std::vector<KeyPart> *key, int *parts);
    int positionOf(const std::vector<KeyPart> &key, qint64 id) const;
    QVector<QVariant> fetchById(qint64 id);
    // Inside a transaction: holds the row against other writers until it ends; false when it is
    // gone.
    bool lockRow(qint64 id);
    void fetchPage(int row);
    // Reads the texts of the text fields for the page from row on.
    void fetchTexts(int row);
    QVector<QVariant> readRow(const QSqlQuery &query, int offset) const;
    QString whereClause(const Filter &filter, QVariantList *binds) const;
    void preparePageFetch();

    QString m_tableName;
    QString m_indexFieldNames;
    QVector<int> m_indexFields; // stored field numbers of the current order
    QVector<CatalogColumn> m_columns;
    QString m_keyColumn;        // the primary key column, or "rowid"
    int m_keyField = -1;        // its field number, -1 for rowid
    QVector<bool> m_hasSortKey; // per stored field
    std::unique_ptr<OrderKeys> m_keys;
    QCache<qint64, QVector<QVariant>> m_cache;
    // The texts of the fields that rowText was asked for (a grid's columns, a list's field), by
    // id, in m_textFields order; read in pages of those columns only. Every change of m_cache
    // drops the id here too, so that no text is older than the row.
    QCache<qint64, QVector<QString>> m_texts;
    QVector<int> m_textFields; // stored field numbers, ascending
    QVector<int> m_textSlot;   // per stored field: its place in m_textFields, -1 if none
    QByteArray m_textSql;      // the statement that reads them, made when first needed
    // The texts of the id asked for last; null whenever m_texts changes.
    qint64 m_lastTextId = -1;
    const QVector<QString> *m_lastTexts = nullptr;
    void dropText(qint64 id)
    {
        m_lastTexts = nullptr;
        m_texts.remove(id);
    }
    void dropTexts()
    {
        m_lastTexts = nullptr;
        m_texts.clear();
    }
    QSqlQuery m_fetch;
    quint64 m_fetchGeneration = 0;
    QString m_selectList;
    QByteArray m_insertSql;    // the insert's text, made for these sort keys
    QByteArray m_fetchByIdSql; // the read of one row by its id
    QVector<bool> m_insertSqlKeys;
    qint64 m_justStored = -1; // read back by the last insert or update: current without a re-read
    // Rows this table inserted and read back by RETURNING whose entry in the change log has not
    // come yet: that entry needs no read of the row.
    QSet<qint64> m_ownInserts;
    // The row the last insert read back inside a transaction, and where the connection stood
    // then: while that transaction is open and nothing was sent or written since, no other
    // connection can have changed the row (it is not even committed) and this one did not.
    struct ReadBack
    {
        qint64 id = -1;
        quint64 generation = 0;
        quint64 statements = 0;
        qint64 changes = -1;
    };
    ReadBack m_readBack;
    bool readBackStands(qint64 id) const;
    bool m_keysStale = false;   // a transaction was rolled back: read the keys again
    RowChanges::Mark m_changes; // what of the others' inserts and deletes the keys hold
    int m_ownTransactions = 0;  // the table's own key upkeep, whose rollback changes no row
    QMetaObject::Connection m_rollbackConnection;
};

} // namespace platform::db
