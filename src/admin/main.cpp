#include "admin/categories.h"
#include "admin/tform1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The application title names the program to the desktop; as the display name Qt would
    // append it to every caption, the message boxes' fixed captions included.
    QApplication::setApplicationName(QStringLiteral("Duvurozi - Configuration"));

    // Qt's own texts (context menu of the editor) in German, like the rest of the window.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_de"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    admin::TForm1 window(admin::adminIniPath(QApplication::applicationFilePath()));
    window.show();
    return app.exec();
}
