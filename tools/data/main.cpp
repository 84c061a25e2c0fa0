/*
 * Hands `backup` and `restore`, each with exactly two operands, to officebackup; other command
 * lines, a wrong operand count included, go to data::runKalvorDb. The returned int becomes the
 * exit status.
 */
#include "backup.h"
#include "data/setup.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == u"backup")
        return officebackup::backupOffice(arguments[1], arguments[2], out, err);
    if (arguments.size() == 3 && arguments[0] == u"restore")
        return officebackup::restoreOffice(arguments[1], arguments[2], out, err);
    return data::runKalvorDb(arguments, out, err);
}
