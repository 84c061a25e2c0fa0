#include "tst_adminfiles.h"
#include "tst_tform1.h"

#include <QApplication>
#include <QMetaMethod>
#include <QTest>
#include <set>
#include <string>

namespace {

bool hasTestFunction(const QObject &suite, const QByteArray &name)
{
    const QMetaObject *meta = suite.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == name)
            return true;
    }
    return false;
}

// Both suites share one executable; a test function named on the command line goes to the
// suite that has it, and a suite with none of the named functions is left out.
int run(QObject &suite, int argc, char *argv[])
{
    static const std::set<std::string> withValue{
        "-o", "-maxwarnings", "-eventdelay", "-keydelay", "-mousedelay", "-seed", "-platform"};
    QList<char *> args{argv[0]};
    bool named = false;
    bool mine = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith('-')) {
            args.append(argv[i]);
            if (withValue.count(arg.toStdString()) && i + 1 < argc)
                args.append(argv[++i]);
            continue;
        }
        named = true;
        if (hasTestFunction(suite, arg.split(':').front())) {
            mine = true;
            args.append(argv[i]);
        }
    }
    if (named && !mine)
        return 0;
    return QTest::qExec(&suite, int(args.size()), args.data());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int failed = 0;
    {
        TestAdminFiles files;
        failed += run(files, argc, argv);
    }
    {
        TestTForm1 window;
        failed += run(window, argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
