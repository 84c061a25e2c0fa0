// The main of a test executable that runs one test class (see zz_add_test in cmake/Zazevor.cmake).
// ZZ_TEST_SUITE names the function that makes the class; null from it means the class is not run
// here (it says why), which CTest shows as skipped.
// ZZ_TEST_APPLICATION: 0 a QCoreApplication, 1 a QApplication, 2 a QApplication set up as kalvor
// sets up its own (German locale, font substitutes, panel cache).
// ZZ_TEST_ENGINE: 0 none; 1 the class gets fresh SQLite databases; 2 PostgreSQL databases of the
// test server (ZZ_TEST_PG_URI), skipped when none is given; 3 the test server's databases or null.
#include <QTest>
#include <cstdio>
#include <memory>

#if ZZ_TEST_APPLICATION > 0
#include "platform/shell/fonts.h"
#include "platform/shell/panelcache.h"

#include <QApplication>
#include <QLocale>
#endif

#if ZZ_TEST_ENGINE > 0
#include "testsupport/testdatabases.h"
QObject *ZZ_TEST_SUITE(TestDatabases *databases);
#else
QObject *ZZ_TEST_SUITE();
#endif

// The exit code that CTest counts as skipped.
constexpr int kSkipped = 77;

int main(int argc, char *argv[])
{
#if ZZ_TEST_APPLICATION > 0
    QApplication app(argc, argv);
#if ZZ_TEST_APPLICATION > 1
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    platform::installFontSubstitutes();
    platform::installPanelCache();
#endif
#else
    QCoreApplication app(argc, argv);
#endif
    // Qt Test reports an exception that leaves a test function as a failure and then throws it
    // on; caught here it fails the run instead of aborting into the crash handler, which can hang.
    try {
#if ZZ_TEST_ENGINE == 1
        SqliteDatabases databases;
        const std::unique_ptr<QObject> suite(ZZ_TEST_SUITE(&databases));
#elif ZZ_TEST_ENGINE > 1
        bool failed = false;
        const std::unique_ptr<PostgresDatabases> databases =
            PostgresDatabases::fromEnvironment(&failed);
        if (failed)
            return 1; // a server that was promised but does not answer is a failure
#if ZZ_TEST_ENGINE == 2
        if (!databases)
            return kSkipped;
#endif
        const std::unique_ptr<QObject> suite(ZZ_TEST_SUITE(databases.get()));
#else
        const std::unique_ptr<QObject> suite(ZZ_TEST_SUITE());
#endif
        if (!suite)
            return kSkipped;
        return QTest::qExec(suite.get(), argc, argv);
    } catch (...) {
        std::fprintf(stderr, "A test ended with an exception.\n");
        return 1;
    }
}
