#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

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

// Represents the new-offer action of the prospect window ("&Anlegen"): the right check, the
// dialog, the duplicate check among the stored fax numbers or addresses, the question and the
// new record. The
// purpose of this class is to keep that sequence out of the window, which calls
// SpeedButton10Click inside the handler guard and lends its table, database and query.
//
// It throws like every record-set operation (DatabaseError, and Abort for a refused post).
class NewOffer : public QObject
{
    Q_OBJECT

public:
    // adresse: the prospect table; angebot: its database; insquery: the window's query for the
    // check, closed and emptied after every check.
    NewOffer(platform::db::Table &adresse, platform::db::Database &angebot,
             platform::db::Query &insquery, QObject *parent = nullptr);
    // Destroys the dialog, as the prospect window's close does.
    ~NewOffer() override;

    // The rights check; the main window's (app::checkRight) unless another is given.
    void setCheckRight(std::function<bool(int)> checkRight);
    // Posts a pending record through the record rules; a refused name rule shows its message
    // and throws Abort.
    void setPostIfPending(std::function<void()> postIfPending);
    // Inserts the new record, numbered, stored and back in edit (RecordRules::insertNew).
    void setInsertNew(std::function<void()> insertNew);
    // Puts the focus into the window's name field EdName.
    void setFocusName(std::function<void()> focusName);
    // The three steps above from the record rules.
    void useRules(RecordRules &rules);

    // The click on "&Anlegen".
    void SpeedButton10Click();
    // The duplicate check and the new record for an entry of the given dispatch kind (0 fax,
    // 1 e-mail), as after the dialog's OK. Returns true when a record was created.
    bool checkAndCreate(const QString &text, int kind);

    // Null until the first "&Anlegen" and after destroyDialog.
    TFneuInteressent *dialog() const;
    void destroyDialog();

private:
    struct Found
    {
        bool any = false;
        QVariant kdnr;
        QString name;
    };
    Found lookUp(const QString &text, int kind);
    void ensureIndex();
    // Cancels the new record that insertNew began and could not store.
    void dropUnstoredInsert();

    platform::db::Table &m_adresse;
    platform::db::Database &m_angebot;
    platform::db::Query &m_insquery;
    std::function<bool(int)> m_checkRight;
    std::function<void()> m_postIfPending;
    std::function<void()> m_insertNew;
    std::function<void()> m_focusName;
    QPointer<TFneuInteressent> m_dialog;
    bool m_indexChecked = false;
};

} // namespace prospects
