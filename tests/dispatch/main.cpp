/*
 * Runs three test objects one after another in one application with a German default locale and
 * substitute fonts, and returns 1 unless their results add up to 0.
 */
#include "platform/shell/fonts.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <memory>

QObject *newDispatchRunTest();
QObject *newFversandTest();
QObject *newMarkersTest();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    platform::installFontSubstitutes();
    int failed = 0;
    for (auto make : {newDispatchRunTest, newFversandTest, newMarkersTest}) {
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
