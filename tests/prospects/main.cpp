#include "platform/shell/fonts.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <memory>

QObject *newRecordRulesTest();
QObject *newFInteressentTest();
QObject *newPricePickTest();
QObject *newFneuInteressentTest();
int runNewOfferTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    platform::installFontSubstitutes();
    int failed = 0;
    for (auto make : {newRecordRulesTest, newFInteressentTest, newPricePickTest,
                      newFneuInteressentTest}) {
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    failed += runNewOfferTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
