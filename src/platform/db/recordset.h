#pragma once

#include "platform/db/database.h"
#include "platform/db/field.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVector>
#include <functional>

namespace platform::db {

// One condition of a filter: field, comparison and value. The value is converted to the field's
// type like a written value (a text through the field's text rules); a null value compares as
// "is null" (Equal) or "is not null" (NotEqual).
struct Condition
{
    enum Op
    {
        Equal,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        IsNull,
        NotNull
    };
    QString field;
    Op op = Equal;
    QVariant value;
};

// All conditions must hold. Used to search (findFirst and the others), never to hide rows.
using Filter = QList<Condition>;

// Represents a set of records with one current record, as the office programs know it from their
// platform. The purpose of this class is the common behaviour of Table and Query: states, events,
// navigation, field access, posting rules and searching by filter; subclasses provide the rows.
//
// Rules that every caller may count on:
// - Moving (first, last, next, prior, moveBy, moveTo), searching, changing the order, refreshing,
//   inserting and closing first settle a pending record: one with modified fields is posted (the
//   before-post handler may refuse by throwing platform::Abort; the move then does not happen), one
//   without modified fields simply returns to browse (an unmodified insert stores nothing).
// - Handlers are plain functions and may throw; an exception from before-post refuses the post and
//   leaves state and values as they are (including what the handler itself wrote).
// - Signals only report; views follow the record set through them.
class RecordSet : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)
    using Handler = std::function<void()>;

    explicit RecordSet(QObject *parent = nullptr);
    ~RecordSet() override;

    void setDatabase(Database *db);
    Database *database() const { return m_db.data(); }

    // Opening connects the database if needed and makes the first record current.
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isPending() const { return m_state == State::Edit || m_state == State::Insert; }

    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    void moveTo(int row); // row 0 .. recordCount()-1; clamped
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return !isOpen() || !hasRow(0); }
    int recordCount() const; // stored rows (a record being inserted is not counted)
    int recNo() const
    {
        return m_pos;
    } // current row, -1 when empty; during insert the row
      // before which the new record stands

    // Fields: stored fields in table order, then lookup fields. Names compare case-insensitively.
    int fieldCount() const { return int(m_fields.size()); }
    const QVector<FieldDef> &fieldDefs() const { return m_fields; }
    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const; // -1 when there is none
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    Field field(const QString &name); // throws DatabaseError for an unknown name
    Field field(int index) { return Field(this, index); }
    // Changes whenever the list of fields may have changed (open, close, a query read again):
    // an index asked for before stays valid as long as this stays the same.
    quint64 fieldsSerial() const { return m_fieldsSerial; }

    // A lookup field shows lookupResultField of the row of def.lookupSource whose
    // lookupKeyField equals this set's def.keyField; writing a text writes the key. Add before
    // open.
    void addLookupField(const FieldDef &def);

    // The value of field `field` in row `row` without moving the current record (for grids);
    // the current row in the edit state gives its pending values.
    QVariant rowValue(int row, int field);
    QString rowText(int row, int field);

    void insert(); // the new record stands before the current one; after-insert runs inside
    void append(); // the same, at the end
    void edit();   // on an empty set: insert
    void post();   // runs before-post even when nothing is modified; stores only what changed
    void cancel();
    void deleteRecord(); // the following record becomes current; in insert state: cancel
    void refresh();      // re-reads rows and order from the database, keeps the current record
    // Re-reads the values of the rows after a change of the given fields by a statement of this
    // program (markers cleared on many rows, say): when none of them is part of the order, the
    // rows and their order stay and only what was read of them goes; otherwise a refresh.
    void refreshValues(const QStringList &changedFields);
    bool isModified() const;
    // The settling rule above, for callers that need it on their own (a page change, say).
    void checkBrowseMode();

    // Finds the first row, in the current order, whose field equals value; makes it current.
    bool locate(const QString &field, const QVariant &value);
    void setFilter(const Filter &filter) { m_filter = filter; }
    Filter filter() const { return m_filter; }
    // Move to the first / next / last / prior row that meets the filter; false and no move when
    // there is none. The rows themselves are never restricted.
    bool findFirst();
    bool findNext();
    bool findLast();
    bool findPrior();

    // Generic search without moving: resultField of the first row whose keyField equals key,
    // or null. Lookup fields use it.
    virtual QVariant lookup(const QString &keyField, const QVariant &key,
                            const QString &resultField);

    // Controls that hold typed text not yet written register here. The handlers run first in
    // post() and when a pending record is settled, and may throw to stop the post or the move.
    int addUpdateRecordHandler(Handler handler);
    void removeUpdateRecordHandler(int id);
    // Whether records of this set can be changed at all (an open query cannot).
    bool isModifiable() const { return isOpen() && canModify(); }

    // True while dataReset is being emitted and currentChanged follows right after it: a view
    // that shows the current record only may wait for that.
    bool currentFollowsReset() const { return m_currentFollowsReset; }

    void setAfterInsert(Handler handler) { m_afterInsert = std::move(handler); }
    void setBeforePost(Handler handler) { m_beforePost = std::move(handler); }
    void setAfterPost(Handler handler) { m_afterPost = std::move(handler); }
    void setAfterEdit(Handler handler) { m_afterEdit = std::move(handler); }

    // Holds the set's signals (but activeChanged) for one step that changes the record several
    // times (a new record numbered, stored and edited again), so that views follow it once, at
    // the end: the state if it changed, a reset of the rows if one came (else the rows changed),
    // then the current record if anything of it changed (else the fields written). Steps nest;
    // release() ends the step, the destructor does if it was not ended. Like every operation, a
    // step follows the rows of other workstations once, at its first operation.
    class HeldSignals
    {
    public:
        explicit HeldSignals(RecordSet &set);
        ~HeldSignals();
        HeldSignals(const HeldSignals &) = delete;
        HeldSignals &operator=(const HeldSignals &) = delete;
        void release();

    private:
        RecordSet *m_set;
    };

    // Held-value access used by Field.
    QVariant heldValue(int index) const;
    void setHeldValue(int index, const QVariant &held);

signals:
    void stateChanged(platform::db::RecordSet::State state);
    void activeChanged(bool open);
    void currentChanged();                   // another record is current, or it was re-read
    void fieldChanged(const QString &field); // a value of the current record was written
    void dataReset();                        // rows, their number or their order changed
    void rowChanged(int row);                // stored values of one row changed in place

protected:
    // Subclass hooks. Rows are counted from 0 in the current order; values are held values.
    virtual void doOpen() = 0; // sets the stored field list with setStoredFields
    virtual void doClose() = 0;
    virtual int storedCount() const = 0;
    // Whether row exists. A subclass that reads its rows as they are asked for reads up to row
    // only, where storedCount() must read to the end.
    virtual bool hasRow(int row) const { return row >= 0 && row < storedCount(); }
    virtual QVector<QVariant> storedRow(int row) = 0;
    virtual QVector<QVariant> freshRow(int row) { return storedRow(row); } // re-read for edit
    // The row that becomes current; a subclass may read just that one instead of a page. It may
    // move *row when rows turn out to be gone (-1 when none is left).
    virtual QVector<QVariant> currentRow(int *row) { return storedRow(*row); }
    // Called before every operation: a subclass whose rows went stale (a rolled-back
    // transaction) reads them again here, and throws when it cannot.
    virtual void catchUp() {}
    // The text of a stored field of a row that is not current, as rowText shows it, when the
    // subclass reads texts apart from whole rows (a grid's columns); false: rowText takes the
    // row's value.
    virtual bool storedText(int row, int field, QString *text)
    {
        Q_UNUSED(row)
        Q_UNUSED(field)
        Q_UNUSED(text)
        return false;
    }
    // The text of a held value of field as rowText shows it.
    QString heldText(int field, const QVariant &held) const;
    virtual bool canModify() const { return true; }
    virtual int doInsert(const QVector<QVariant> &values) = 0; // returns the new row
    // original: the values as read when the edit began; a subclass refuses (DatabaseError) a
    // modified field that is stored differently now, unless it is stored as written.
    virtual int doUpdate(int row, const QVector<QVariant> &values,
                         const QVector<QVariant> &original,
                         const QVector<bool> &modified) = 0; // returns the row afterwards
    virtual void doDelete(int row) = 0;
    virtual int doRefresh(int currentRow) = 0; // returns the row of the former current record
    // refreshValues: forgets the values read; returns the row of the current record. The
    // default reads everything again.
    virtual int doRefreshValues(int currentRow, const QStringList &changedFields)
    {
        Q_UNUSED(changedFields);
        return doRefresh(currentRow);
    }
    // The first row after `from` (forward) or before it that meets the filter, or -1.
    virtual int findMatch(const Filter &filter, int from, bool forward) = 0;

    void setStoredFields(const QVector<FieldDef> &fields);
    int storedFieldCount() const { return m_storedCount; }
    const FieldDef &fieldDef(int index) const { return m_fields.at(index); }
    int requireField(const QString &name) const;
    // Follows the rows of other workstations first (catchUp), once per operation: the parts of
    // an operation (its handlers included) do not ask again.
    void requireOpen();
    // The rows went stale inside an operation (a rolled-back transaction): its next part follows
    // them again.
    void forgetCatchUp() { m_caughtUp = false; }
    // The held value a condition compares with; a search value is not a stored value, so a text
    // is not cut to the field's size, and an empty text searches for null.
    static QVariant searchValue(const FieldDef &def, const Condition &c);
    // Moves to row (already settled) and announces it.
    void setCurrent(int row, bool forceReload = false);
    // For subclasses that change their order: the rows were re-sorted, row is current.
    void resetTo(int row);
    // For subclasses whose rows were read again underneath (a rolled-back transaction): row is
    // the current record's place now; currentStored false means its row is gone, so an edit of
    // it ends. A pending insert stays pending.
    void reseat(int row, bool currentStored);
    Backend backend() const { return m_db ? m_db->backend() : Backend::None; }
    // For currentRow: reading the current row took rows out of the set (another workstation
    // deleted them).
    void noteRowsChanged() { m_rowsChanged = true; }

private:
    void requireWritable();
    bool isFieldModified(int index) const; // pending value differs from the one read
    void loadCurrent();
    void setState(State state);
    void startInsert(int row);
    // row bounded to the stored rows; -1 when there are none.
    int boundedRow(int row) const;
    // The shown text of a lookup field for the key of its record; null without a match.
    QVariant lookupText(const FieldDef &def, int keyIndex, const QVariant &key) const;

    QPointer<Database> m_db; // a data module may destroy its connection before its tables
    State m_state = State::Inactive;
    QVector<FieldDef> m_fields;
    // fieldIndex's answers for the names asked for, as long as m_fields stays as it is.
    mutable QHash<QString, int> m_fieldIndexes;
    static constexpr int kMaxFieldIndexes = 512;
    quint64 m_fieldsSerial = 0;
    bool m_currentFollowsReset = false;
    int m_storedCount = 0;
    QVector<FieldDef> m_lookups;
    QVector<QVariant> m_buf;
    QVector<QVariant> m_orig;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_acquired = false;
    Filter m_filter;
    Handler m_afterInsert, m_beforePost, m_afterPost, m_afterEdit;
    QList<std::pair<int, Handler>> m_updateRecordHandlers;
    int m_nextHandlerId = 1;
    bool m_updatingRecord = false;
    // One operation of the set, from its start to its end, the handlers it runs included.
    class Step
    {
    public:
        explicit Step(RecordSet &set);
        ~Step();
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        RecordSet &m_set;
    };
    int m_steps = 0;
    bool m_caughtUp = false; // caught up in the operation running now
    bool m_rowsChanged = false;

    void runUpdateRecordHandlers();
    // The signals as the operations give them, or noted while they are held.
    void announceState();
    void announceReset();
    void announceCurrent();
    // A reset of the rows together with the current record, in that order.
    void announceResetAndCurrent();
    void emitResetAndCurrent();
    void announceField(const QString &name);
    void announceRow(int row);
    int m_held = 0;
    bool m_heldState = false;
    bool m_heldReset = false;
    bool m_heldCurrent = false;
    QStringList m_heldFields;
    QList<int> m_heldRows;
    // The current row is read after the pending record is settled, since posting may move it.
    static constexpr int kFromCurrent = -2;
    bool findFrom(int from, bool forward);
};

} // namespace platform::db
