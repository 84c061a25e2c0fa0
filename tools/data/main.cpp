#include "data/setup.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return data::runKalvorDb(QCoreApplication::arguments().mid(1), out, err);
}
