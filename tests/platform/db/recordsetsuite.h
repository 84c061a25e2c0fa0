#pragma once

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"

#include <QObject>
#include <memory>

// The record-set cases, run once per database engine. A subclass names the database and
// knows how to cut its connection; every case starts from freshly created tables.
class RecordSetSuite : public QObject
{
    Q_OBJECT

protected:
    // "DATABASE NAME" value of the database the suite may fill; empty with skipReason() set.
    virtual QString databaseName() = 0;
    virtual QString skipReason() { return {}; }
    // Cuts the connection of db the way a network or server failure would.
    virtual void breakConnection(platform::db::Database &db) = 0;
    virtual void removeDatabase() {}
    // What identifies the make-up of the tables in the database (columns, indexes, triggers,
    // rights); empty where every case gets a database of its own.
    virtual QString tablesFingerprint() { return {}; }
    // The connection that reads that and empties the tables for the next case.
    virtual platform::db::Database &fixtureDatabase() { return *m_db; }

    std::unique_ptr<platform::db::Database>
    newDatabase(const QString &alias = QStringLiteral("Angebot"));
    // Kunden: id, KDNr, Name(20), Vorname(50), Bemerkung(memo), Preis(currency), Faktor(float),
    // aktiv(bool), angelegt(date-time), Versandart(smallint), Gruppe(int).
    void createTables();
    void addKunde(const QString &name, int kdnr, int gruppe = 0);
    QString storedName(qint64 id);
    int storedCount(const QString &where = QStringLiteral("1 = 1"));
    QStringList namesInOrder(platform::db::Table &t);

    std::unique_ptr<platform::db::Database> m_db;
    std::unique_ptr<platform::db::Table> m_table;

private:
    // Empties the tables of the case before when they still stand as createTables() made them.
    bool emptyTables();
    QString m_madeTables; // the fingerprint of the tables as made

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openShowsFirstRecord();
    void navigationFlags();
    void nameOrderIsGerman();
    void numberOrderIsNumeric();
    void fractionalNumberOrder_data();
    void fractionalNumberOrder();
    void wholeNumberOrderPlacesEmptyFirst_data();
    void wholeNumberOrderPlacesEmptyFirst();
    void nearestSearch_data();
    void nearestSearch();
    void nearestSearchInNumberOrder();
    void nearestSearchRefusesNonNumber();
    void findKey();
    void orderChangeKeepsCurrentRecord();

    void refusedPostLeavesStateAndValues_data();
    void refusedPostLeavesStateAndValues();
    void autoPost_data();
    void autoPost();
    void refusedAutoPostStopsTheMove();
    void editWithoutChangesPostsNothing();
    void explicitPostWithoutChangesRunsHandlers();
    void handlersSeeTheirStateAndRecord();
    void unmodifiedInsertStoresNothing();
    void afterInsertMayPostAndEditAgain();
    void longTextIsCut();
    void cutKeepsWholeCharacters_data();
    void cutKeepsWholeCharacters();
    void nullInEveryFieldType();
    void valuesRoundTrip();
    void hostileTextsStoredVerbatim_data();
    void hostileTextsStoredVerbatim();
    void insertedRecordTakesItsPlaceInTheOrder();
    void editedKeyMovesRecord();
    void deleteMakesNextCurrent();
    void writingInBrowseIsRefused();
    void numberTooLargeIsRefusedOnWriting();
    void editReadsWhatIsStoredNow();
    void editAfterOwnInsertReadsWhatIsStored_data();
    void editAfterOwnInsertReadsWhatIsStored();
    void updateOfRecordDeletedElsewhere();
    void sameFieldChangedElsewhere_data();
    void sameFieldChangedElsewhere();
    void recordsStoredElsewhereAreFound();
    void recordsStoredElsewhereDuringAStepShowAfterIt_data();
    void recordsStoredElsewhereDuringAStepShowAfterIt();
    void ownInsertDeletedElsewhere_data();
    void ownInsertDeletedElsewhere();

    void locateFindsExactValue();
    void filterFindsWithoutRestrictingRows();
    void filterErrors();
    void rowValueDoesNotMove();
    void signalsFollowTheRecord();
    void heldSignalsComeOnceAtTheEnd_data();
    void heldSignalsComeOnceAtTheEnd();
    void refreshSeesOtherWorkstations();
    void refreshValuesKeepsTheOrder_data();
    void refreshValuesKeepsTheOrder();
    void forEachRowHandsOverEveryRow();
    void forEachRowKeepsEachValuesKind();
    void lookupField();
    void missingSortKeysAreFilledOnOpen();

    void queryWithParameters();
    void queryStatement();
    void queryIsReadOnly();
    void queryReadsFieldsAsTheTableDoes();
    void emptyQueryReadsZero();
    void idListSelectsJustThoseRows_data();
    void idListSelectsJustThoseRows();
    void catalogKnowsIndexes();
    void idsContinueAfterOwnIds();

    void keepConnection();
    void lostConnectionGivesErrorAndReopens();
    void lostConnectionInAMove();
    void openFailureNamesAliasAndRetries();
    void tableOutlivesItsDatabase();
    void orderStaysRightThroughManyChanges();

    // recordsetsuite_query.cpp: the write lock, and queries that read as rows are asked for.
    void writeLockKeepsNumbersUnique();
    void writeLockRollback_data();
    void writeLockRollback();
    void writeLockRefusedInsideTransaction();
    void writeLockNesting();
    void refusedCommitEndsTransaction_data();
    void refusedCommitEndsTransaction();
    void writeLockWaitEnds();
    void queryReadsRowsAsTheyAreAsked();
    void queryNavigatesBeyondItsFirstPage();
    void queryTextIsOneStatement_data();
    void queryTextIsOneStatement();
    void queryValuesStayBound();
    void partlyReadQueryHoldsNoOtherWork();
    void finishedQueryHoldsNothing_data();
    void finishedQueryHoldsNothing();
    void halfReadQueryLosesItsConnection_data();
    void halfReadQueryLosesItsConnection();
    void statementReusedWithNewValues_data();
    void statementReusedWithNewValues();
    void statementAfterTheConnectionCameBack_data();
    void statementAfterTheConnectionCameBack();
    void statementAfterTheTableChanged_data();
    void statementAfterTheTableChanged();
    void firstRowOnlyLetsGoAtOnce();
    void gridTextsAsTheRecordShowsThem_data();
    void gridTextsAsTheRecordShowsThem();
    void gridTextsOfEveryKindOfValue_data();
    void gridTextsOfEveryKindOfValue();
    void gridTextsFollowChangesAndOrder();
    // recordsetsuite_table.cpp: the table's keys against the database
    void failedOrderChangeChangesNothing_data();
    void failedOrderChangeChangesNothing();
    void rolledBackWriteLeavesKeysAsStored_data();
    void rolledBackWriteLeavesKeysAsStored();
    void currentRecordIsReadFresh_data();
    void currentRecordIsReadFresh();
    void sortKeyFollowsTextChangedElsewhere_data();
    void sortKeyFollowsTextChangedElsewhere();
    void ownChangeKeepsAnUnchangedSortKey();
    void sortKeyColumnAddedByAnotherWorkstation();
    void sortKeyOfATableWithoutPrimaryKey();
    void olderDatabaseOpensWithoutTheRightToChangeIt();
};
