/*
 * Passes the arguments after the program name to runKalvorImport() and exits with its result.
 */
#include "importer.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return accessimport::runKalvorImport(QCoreApplication::arguments().mid(1), out, err);
}
