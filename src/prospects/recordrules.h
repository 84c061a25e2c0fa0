#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

namespace platform::db {
class Database;
class Query;
class Table;
} // namespace platform::db

namespace prospects {

// Represents the rules that the prospect table applies to its records by itself, whoever starts
// the change: the customer number and defaults of a new record, the checks before a post, saving,
// cancelling, deleting and the question when the window closes. The purpose of this class is to
// keep those rules out of the window, which only wires its controls to them.
//
// The handlers and actions throw (DatabaseError, Abort) like every record-set operation; the
// window runs them inside the handler guard.
class RecordRules : public QObject
{
    Q_OBJECT

public:
    // adresse: the prospect table (FaxAdresse); angebot: its database, on which the number query
    // runs. Attaches the four record-set handlers to adresse.
    RecordRules(platform::db::Table &adresse, platform::db::Database &angebot,
                QObject *parent = nullptr);
    ~RecordRules() override;

    // The number condition (kalvor.ini db/minsql, SQL written right after the column name) and
    // the number minimum (db/min), as the main window read them at start-up.
    void setNumberRule(const QString &condition, int minimum);
    // The current user's short code (upper case), written into Bearbeiter of new records.
    void setUserCode(const QString &shortCode);
    // The first line of the type list, written into Typ of a new record once it is stored.
    void setFirstType(const QString &type);

    // True: the next post must pass the name rule.
    bool nameCheck() const { return m_nameCheck; }
    // How long the last numbering waited for the write lock (the load figures print it).
    qint64 lastLockWaitMs() const { return m_lastLockWaitMs; }

    // Record-set events.
    void AdresseAfterInsert();
    void AdresseBeforePost();
    void AdresseAfterPost();
    void AdresseAfterEdit();

    // A new record, numbered and stored at once inside the database's write lock, so that two
    // workstations never share a number; afterwards the record is in the edit state with its
    // type pending.
    void insertNew();
    // Posts a pending record; does nothing in browse (save button, page change, new offer,
    // dispatch run).
    void postIfPending();
    // Drops the pending change.
    void cancel();
    // Right 41 (the main window's rights check), the question with the name, then the delete.
    void deleteCurrent();
    // The question when the window closes with a pending change; false keeps it open. A refused
    // name throws nothing here (false); a database error while posting throws, and the window
    // then stays open as well.
    bool closeQuery();

    platform::db::Query *updatesql = nullptr;

signals:
    // A post succeeded (the marker label reads the record again); editingChanged(false) follows.
    void posted();
    // True when the record entered the edit state, false after a post: what the save button
    // shows. A cancel tells nothing, so the button stays as it was.
    void editingChanged(bool editing);

private:
    // editingChanged, or noted while a step holds it.
    void tellEditing(bool editing);
    // Holds editingChanged for one step; its end tells the last state noted, if any.
    class HeldEditing
    {
    public:
        explicit HeldEditing(RecordRules &rules);
        ~HeldEditing();
        HeldEditing(const HeldEditing &) = delete;
        HeldEditing &operator=(const HeldEditing &) = delete;

    private:
        RecordRules &m_rules;
    };
    int m_editingHeld = 0;
    std::optional<bool> m_heldEditing;

    qint64 nextCustomerNumber();
    void clearInsertDefaults();

    platform::db::Table &m_adresse;
    // The window may destroy its table first; the handlers are detached only while it lives.
    QPointer<platform::db::Table> m_adresseAlive;
    platform::db::Database &m_angebot;
    QString m_condition;
    int m_minimum = 0;
    QString m_userCode;
    QString m_firstType;
    bool m_nameCheck = true;
    qint64 m_lastLockWaitMs = 0;
};

} // namespace prospects
