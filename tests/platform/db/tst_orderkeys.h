#pragma once

#include <QObject>

// The in-memory keys of an order, without a database: searching, keeping the order through
// inserts and deletes across block splits, sorting what a database returned in another order.
class TestOrderKeys : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void searchesOnSomeOrAllParts_data();
    void searchesOnSomeOrAllParts();
    void emptyKeys();
    void staysInOrderThroughChanges_data();
    void staysInOrderThroughChanges();
    void rowsReadInRunsAcrossChanges_data();
    void rowsReadInRunsAcrossChanges();
    void sortPutsNullsFirst();
    void sortednessOfEveryKind_data();
    void sortednessOfEveryKind();
    void storedAndHeldPartsAgree_data();
    void storedAndHeldPartsAgree();
};
