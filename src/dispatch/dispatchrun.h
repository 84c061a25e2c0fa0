#pragma once

#include "app/currentuser.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

namespace platform::db {
class Database;
class RecordSet;
class RunLock;
} // namespace platform::db

namespace dispatch {

// The name of the markers a dispatch number clears, for the clearing question.
QString markerName(int number);

// Represents the dispatch run of the prospect window: one batch of marked offers written to a
// protocol file and a mail-merge file, handed to the word processor, and its markers cleared on
// confirmation. The purpose of this class is to keep the run out of the window, which gives it
// the prospect database, its prospect table, the current user, and which owns it as its child.
//
// The steps throw (platform::Error, DatabaseError, Abort) and stop the run where they fail; the
// window runs them inside the handler guard.
class DispatchRun : public QObject
{
    Q_OBJECT

public:
    // adresse: the prospect table, whose pending record is posted (through its record rules)
    // before a batch is selected and before markers are cleared.
    DispatchRun(platform::db::Database &angebot, platform::db::RecordSet &adresse,
                app::CurrentUser user, QObject *parent = nullptr);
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

signals:
    // Markers were cleared in the database: the window reads the table and its label again.
    void markersCleared();

private:
    platform::db::Database &m_angebot;
    platform::db::RecordSet &m_adresse;
    app::CurrentUser m_user;
    // The ids the last protocol lists, and for which number and type.
    QVector<qint64> m_batch;
    int m_batchNumber = -1;
    QString m_batchType;
    std::unique_ptr<platform::db::RunLock> m_batchLock;

    void takeBatch(int number, const QString &typeText);
};

} // namespace dispatch
