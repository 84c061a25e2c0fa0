#pragma once

#include "app/currentuser.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace platform::db {
class Database;
class RunLock;
} // namespace platform::db

namespace dispatch {

// The name of the markers a dispatch number clears, for the clearing question.
QString markerName(int number);

// Represents the dispatch run of the prospect window: one batch of marked offers written to a
// protocol file and a mail-merge file, handed to the word processor, and its markers cleared on
// confirmation. The purpose of this class is to keep the run out of the window, which gives it
// the prospect database, the current user and three hooks, and which owns it as its child.
//
// The steps throw (platform::Error, DatabaseError, Abort) and stop the run where they fail; the
// window runs them inside the handler guard.
class DispatchRun : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<bool(int)> checkRight; // the main window's rights check
        std::function<void()> postIfPending; // the record rules' post of a pending record
        std::function<void()> afterClear;    // re-read the prospect table and its marker label
    };

    DispatchRun(platform::db::Database &angebot, app::CurrentUser user, Hooks hooks,
                QObject *parent = nullptr);
    ~DispatchRun() override;

    // Right 49, the pending record, the document of section Word, the protocol, the document
    // opened, the clearing question.
    void RunDispatch(int number, const QString &typeText, const QString &dispatchText);
    // Selects the batch, writes its protocol and its mail-merge file, shows the count; returns
    // the protocol's path relative to the program folder. The batch of a number and type is
    // held for this run on every workstation until its markers' question is answered: another
    // run of it is refused at once (platform::Error naming who runs it since when).
    QString WriteProtocol(int number, const QString &typeText, const QString &documentKey);
    // The question, the clearing and its line in the protocol (when one is given and exists).
    // A run clears just the records its protocol lists; number 0 clears every record. The line
    // is written before the clearing is stored and taken out again when storing fails.
    void ClearMarkers(int number, const QString &typeText, const QString &protocolPath);

private:
    platform::db::Database &m_angebot;
    app::CurrentUser m_user;
    Hooks m_hooks;
    // The ids the last protocol lists, and for which number and type.
    QVector<qint64> m_batch;
    int m_batchNumber = -1;
    QString m_batchType;
    std::unique_ptr<platform::db::RunLock> m_batchLock;

    void takeBatch(int number, const QString &typeText);
};

} // namespace dispatch
