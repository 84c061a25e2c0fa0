#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace platform::db {
class Database;
class Query;
class Table;
} // namespace platform::db

namespace prospects {

class RecordRules;
class TFneuInteressent;

// The statement of the duplicate check, with the parameters :digits (the entry without blanks
// and separators) and :fax (the entry as typed). looseFax: a fax number, which also matches a
// stored number written with blanks or separators; otherwise only the text as typed matches.
QString duplicateCheckSql(bool looseFax);
// The statement of the duplicate check of an e-mail address, with the parameter :mail: the stored
// addresses equal to it without regard to case.
QString duplicateMailCheckSql();

// The first stored record that the duplicate check found, if any: its customer number (null when
// it has none) and name.
struct DuplicateFound
{
    bool any = false;
    QVariant kdnr;
    QString name;
};

// The duplicate check of an entry on query, as the new-offer action runs it: an e-mail address
// (mail) or a fax number against the stored ones of db, the first match read as the only row (the
// statement prepared once per connection); the query is closed and emptied afterwards.
DuplicateFound findDuplicate(platform::db::Query &query, platform::db::Database &db,
                             const QString &text, bool mail);

// Represents the new-offer action of the prospect window ("&Anlegen"): the right check, the
// dialog, the duplicate check among the stored fax numbers or addresses, the question and the
// new record. The purpose of this class is to keep that sequence out of the window, which calls
// SpeedButton10Click inside the handler guard and lends its record rules, table, database and
// query.
//
// It throws like every record-set operation (DatabaseError, and Abort for a refused post).
class NewOffer : public QObject
{
    Q_OBJECT

public:
    // rules: the record rules of adresse, which post a pending record and insert the new one;
    // adresse: the prospect table; angebot: its database; insquery: the window's query for the
    // check, closed and emptied after every check.
    NewOffer(RecordRules &rules, platform::db::Table &adresse, platform::db::Database &angebot,
             platform::db::Query &insquery, QObject *parent = nullptr);
    // Destroys the dialog, as the prospect window's close does.
    ~NewOffer() override;

    // The click on "&Anlegen": right 35 (the main window's rights check), the pending record
    // posted (a refused name rule shows its message and throws Abort), the dialog, the check.
    void SpeedButton10Click();
    // The duplicate check and the new record for an entry of the given dispatch kind (0 fax,
    // 1 e-mail), as after the dialog's OK. Returns true when a record was created.
    bool checkAndCreate(const QString &text, int kind);

    // Null until the first "&Anlegen" and after destroyDialog.
    TFneuInteressent *dialog() const;
    void destroyDialog();

signals:
    // A new record waits in the edit state with the entry and its marker: the window puts the
    // focus into its name field.
    void created();

private:
    using Found = DuplicateFound;
    Found lookUp(const QString &text, int kind);
    void ensureIndex();
    // Cancels the new record that insertNew began and could not store.
    void dropUnstoredInsert();

    RecordRules &m_rules;
    platform::db::Table &m_adresse;
    platform::db::Database &m_angebot;
    platform::db::Query &m_insquery;
    QPointer<TFneuInteressent> m_dialog;
    bool m_indexChecked = false;
};

} // namespace prospects
