#include <QObject>
#include <QTest>

class RecordRulesTest : public QObject
{
    Q_OBJECT
};

QObject *newRecordRulesTest()
{
    return new RecordRulesTest;
}

#include "tst_recordrules.moc"
