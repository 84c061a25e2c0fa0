/*
 * Runs start-up, then the event loop; run is declared after application, so its windows go first.
 */
#include "app/fmain.h"
#include "kalvor/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    KalvorRun run;
    if (const int status = startKalvor(run, QCoreApplication::arguments().mid(1)))
        return status;
    run.fmain->show();
    return QApplication::exec();
}
