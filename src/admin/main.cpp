#include "admin/categories.h"
#include "admin/qttranslations.h"
#include "admin/tform1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The application title names the program to the desktop; as the display name Qt would
    // append it to every caption, the message boxes' fixed captions included.
    QApplication::setApplicationName(QStringLiteral("Duvurozi - Configuration"));

    admin::loadQtTranslations();

    admin::TForm1 window(admin::adminIniPath(QApplication::applicationFilePath()));
    window.show();
    return app.exec();
}
