#include <QObject>
#include <QTest>

class FInteressentTest : public QObject
{
    Q_OBJECT
};

QObject *newFInteressentTest()
{
    return new FInteressentTest;
}

#include "tst_finteressent.moc"
