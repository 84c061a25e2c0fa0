#include "kalvor/startup.h"

#include "app/finfo.h"
#include "app/fmain.h"
#include "data/daten.h"
#include "data/faxdata.h"
#include "platform/core/errors.h"
#include "platform/dialogs/handlerguard.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/shell/fonts.h"
#include "platform/shell/panelcache.h"
#include "pricelist/prevform.h"
#include "prospects/finteressent.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

KalvorRun::KalvorRun() = default;
KalvorRun::~KalvorRun()
{
    delete PrevForm.data();
}

void prepareApplication()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    static QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    platform::installFontSubstitutes();
    platform::installPanelCache();
    // The run ends when the main window closes or "&Beenden" is chosen, not with the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setApplicationName(QStringLiteral("Zazevor"));
    platform::setApplicationTitle(QStringLiteral("Zazevor"));
}

std::unique_ptr<data::TData> createData()
{
    std::unique_ptr<data::TData> module;
    try {
        module = std::make_unique<data::TData>();
    } catch (const data::DatabasePathMissing &missing) {
        platform::MessageDlg(missing.message(), platform::MsgKind::Information,
                             platform::MsgButton::Cancel);
        throw platform::Halt(missing.exitCode());
    }
    if (const auto &failure = module->openFailure())
        platform::showGeneralError(*failure);
    return module;
}

std::unique_ptr<data::TDataF> createDataF(data::TData &data)
{
    auto module = std::make_unique<data::TDataF>(data);
    if (const auto &failure = module->openFailure())
        platform::showGeneralError(*failure);
    return module;
}

int startKalvor(KalvorRun &run, const QStringList &arguments)
{
    prepareApplication();

    // The splash is on the screen, complete, before the slow steps begin.
    auto splash = std::make_unique<app::TFinfo>();
    splash->setAttribute(Qt::WA_DeleteOnClose, false);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    // Each creation shows its own errors and the sequence goes on; only a stop ends it here.
    try {
        run.Data = createData();
        run.DataF = createDataF(*run.Data);
        run.fmain = std::make_unique<app::Tfmain>(arguments);
        run.FInteressent = prospects::TFInteressent::open(*run.fmain, *run.Data, *run.DataF);
        // Visible as designed: it shows itself at once, without a report.
        run.PrevForm = new TPrevForm;
    } catch (const platform::Halt &halt) {
        return halt.exitCode();
    }

    splash.reset();
    return 0;
}
