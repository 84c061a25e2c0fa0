/*
 * Runs the prospect test objects one after another in one process, under one QApplication. The
 * German default locale, the font substitutes and the panel cache are set before the first test
 * object is made, so the windows under test start with them. Failure counts add up across the
 * runs, and a failing object does not stop the next.
 */
#include "platform/shell/fonts.h"
#include "platform/shell/panelcache.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <cstdio>
#include <memory>

QObject *newRecordRulesTest();
QObject *newFInteressentTest();
QObject *newPricePickTest();
QObject *newFneuInteressentTest();
QObject *newProspectActionsTest();
QObject *newLostConnectionTest();
QObject *newKeyboardWalkTest();
int runNewOfferTests(int argc, char **argv);
QObject *newFInteressentTestOnPostgres(const QString &uri);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    platform::installFontSubstitutes();
    platform::installPanelCache();
    int failed = 0;
    for (auto make : {newRecordRulesTest, newFInteressentTest, newPricePickTest,
                      newFneuInteressentTest, newProspectActionsTest, newLostConnectionTest,
                      newKeyboardWalkTest}) {
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    failed += runNewOfferTests(argc, argv);
    // The prospect window once more on PostgreSQL, when the test server is given.
    const QString postgres = qEnvironmentVariable("ZZ_TEST_PG_URI");
    if (!postgres.isEmpty()) {
        std::unique_ptr<QObject> test(newFInteressentTestOnPostgres(postgres));
        failed += QTest::qExec(test.get(), argc, argv);
    } else {
        std::fprintf(stderr, "Prospect window on PostgreSQL not run: ZZ_TEST_PG_URI is not set.\n");
    }
    // On Unix the exit status keeps 8 bits: 256 failures returned as they are would read as 0.
    return failed == 0 ? 0 : 1;
}
