#include "app/fmain.h"

#include "app/documentwindow.h"
#include "app/finfo.h"
#include "app/kalvorini.h"
#include "app/login.h"
#include "platform/core/errors.h"
#include "platform/dialogs/handlerguard.h"
#include "platform/shell/fonts.h"
#include "platform/shell/termination.h"
#include "platform/shell/windowframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>

namespace app {

namespace {
Tfmain *g_fmain = nullptr;
constexpr int kDateiGroup = 0;
constexpr int kHilfeGroup = 3;
} // namespace

Tfmain::Tfmain(const QStringList &arguments, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmain"));
    setWindowTitle(QStringLiteral("Rerivedazerezada"));
    setFont(platform::formFont());
    platform::placeCentred(this, QSize(569, 549), platform::DesignedSize::Outer);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("ClientArea"));
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this,
            [this] { platform::guarded([this] { mergeMenus(); }); });

    m_datei = new QMenu(QStringLiteral("&Datei"), this);
    m_datei->setObjectName(QStringLiteral("Datei1"));
    DocumentWindow::setGroupIndex(m_datei, kDateiGroup);
    QAction *beenden = m_datei->addAction(QStringLiteral("&Beenden"));
    beenden->setObjectName(QStringLiteral("Beenden1"));
    beenden->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(beenden, &QAction::triggered, this,
            [this] { platform::guarded([this] { Beenden1Click(); }); });

    m_hilfe = new QMenu(QStringLiteral("&Hilfe"), this);
    m_hilfe->setObjectName(QStringLiteral("Hilfe1"));
    DocumentWindow::setGroupIndex(m_hilfe, kHilfeGroup);
    QAction *info = m_hilfe->addAction(QStringLiteral("&Info"));
    info->setObjectName(QStringLiteral("Info1"));
    info->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    connect(info, &QAction::triggered, this,
            [this] { platform::guarded([this] { Info1Click(); }); });

    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    mergeMenus();

    g_fmain = this;
    try {
        bool created = false;
        platform::guarded([&] {
            FormCreate(arguments);
            created = true;
        });
        // An error shown on the way leaves no current user: no one works unchecked, the run stops.
        if (!created)
            throw platform::Halt(1);
    } catch (...) {
        // A stop during the login: no one may reach a main window that never came to be.
        disconnect(m_mdi, nullptr, this, nullptr);
        g_fmain = nullptr;
        throw;
    }
}

Tfmain::~Tfmain()
{
    // The frame's children go after this body: their last signals must find no one to call.
    disconnect(m_mdi, nullptr, this, nullptr);
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->widget())
            disconnect(sub->widget(), nullptr, this, nullptr);
    if (g_fmain == this)
        g_fmain = nullptr;
}

Tfmain *Tfmain::instance()
{
    return g_fmain;
}

void Tfmain::FormCreate(const QStringList &arguments)
{
    m_numberMinimum = readNumberMinimum();
    m_numberCondition = readNumberCondition();
    m_user = runLogin(arguments);
    setWindowTitle(captionFor(m_user.displayName));
}

QString Tfmain::captionFor(const QString &displayName)
{
    return QStringLiteral("Zazevor erfassen (%1)").arg(displayName);
}

bool Tfmain::CheckRight(int) const
{
    // Every right is granted to every user.
    return true;
}

void Tfmain::addDocument(DocumentWindow *document)
{
    QMdiSubWindow *sub = m_mdi->addSubWindow(document);
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    // The document may go with its sub-window, which is then half destroyed: leave it out.
    connect(document, &QObject::destroyed, this,
            [this, sub] { platform::guarded([this, sub] { mergeMenus(sub); }); });
    mergeMenus();
}

void Tfmain::mergeMenus(const QMdiSubWindow *leaving)
{
    // As the old frame did: the active document's menus join the bar in the order of their group
    // index, and a document menu takes the place of the frame's menu with the same index.
    QList<QMenu *> menus{m_datei, m_hilfe};
    QMdiSubWindow *active = m_mdi->activeSubWindow();
    if (active == leaving)
        active = nullptr;
    if (!active) {
        const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
        for (auto it = subs.crbegin(); it != subs.crend() && !active; ++it)
            if (*it != leaving)
                active = *it;
    }
    if (active) {
        if (auto *document = qobject_cast<DocumentWindow *>(active->widget())) {
            for (QMenu *menu : document->mergedMenus()) {
                const int group = DocumentWindow::groupIndex(menu);
                menus.erase(std::remove_if(menus.begin(), menus.end(),
                                           [group](QMenu *m) {
                                               return DocumentWindow::groupIndex(m) == group;
                                           }),
                            menus.end());
                menus.append(menu);
            }
        }
    }
    std::stable_sort(menus.begin(), menus.end(), [](QMenu *a, QMenu *b) {
        return DocumentWindow::groupIndex(a) < DocumentWindow::groupIndex(b);
    });
    menuBar()->clear();
    for (QMenu *menu : menus)
        menuBar()->addMenu(menu);
}

void Tfmain::Beenden1Click()
{
    // Ends at once: the document windows are destroyed without being asked.
    platform::terminateApplication();
}

void Tfmain::Info1Click()
{
    QPointer<TFinfo> info = new TFinfo(this);
    info->makeInfoBox();
    info->exec();
    delete info.data();
}

void Tfmain::closeEvent(QCloseEvent *event)
{
    // A question that fails keeps everything open, as a refusal does.
    bool mayClose = false;
    platform::guarded([&] {
        for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
            auto *document = qobject_cast<DocumentWindow *>(sub->widget());
            if (document && !document->closeQuery())
                return;
        }
        mayClose = true;
    });
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    platform::terminateApplication();
}

} // namespace app
