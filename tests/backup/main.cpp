/*
 * Runs the backup tests, or becomes the database-holding second process when ZZ_BACKUP_HOLD is
 * set.
 */
#include "tst_backup.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsSet("ZZ_BACKUP_HOLD"))
        return holdDatabase();
    TestBackup backup;
    return QTest::qExec(&backup, argc, argv);
}
