/*
 * Builds one small fixed-size form that serves as start-up splash and, after makeInfoBox(), as
 * info box. The constructor lays out the labels and a hidden button, then FormCreate() writes the
 * program file's modification time into the revision label and places the window. The button's
 * visibility is the switch between the two roles, and the key and close handlers read it.
 * Placement runs again on show and when the frame watcher reports, because the frame adds to the
 * outer size.
 */
#include "app/finfo.h"

#include "platform/core/programfolder.h"
#include "platform/shell/fonts.h"
#include "platform/shell/windowframe.h"
#include "platform/text/localetext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace app {

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QFont titleFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(19);
    return f;
}

} // namespace

TFinfo::TFinfo(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Finfo"));
    setWindowTitle(QStringLiteral("Korvant GmbH"));
    setFont(platform::formFont());
    setFixedSize(264, 93);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // The rule counts from the outer edge, which is known only once the frame is there.
    new platform::WindowFrameWatcher(this, [this](const QSize &) { placeOnScreen(); });

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setGeometry(0, 0, 264, 93);

    // The black copy sits one pixel lower than the red title and acts as its shadow, so the title
    // has to stay on top.
    QLabel *shadow = label(panel, "Label3", QStringLiteral("Zazevor"), QRect(130, 16, 121, 22));
    shadow->setFont(titleFont());
    shadow->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    QLabel *title = label(panel, "Label1", QStringLiteral("Zazevor"), QRect(130, 15, 121, 22));
    title->setFont(titleFont());
    title->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    title->raise();

    QLabel *image = label(panel, "Image1", QString(), QRect(15, 5, 32, 32));
    image->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));

    auto *bevel = new QFrame(panel);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(63, 40, 191, 2);

    QLabel *fixed =
        label(panel, "Label2", QStringLiteral("Angebotserfassung"), QRect(135, 60, 0, 0));
    fixed->adjustSize();
    m_starttext =
        label(panel, "Starttext", QStringLiteral("....wird gestartet."), QRect(0, 60, 0, 0));
    m_starttext->adjustSize();

    m_revision = label(panel, "Revision", QStringLiteral("Revision"), QRect(193, 45, 43, 14));
    QFont revisionFont(QStringLiteral("Arial"), 8);
    revisionFont.setItalic(true);
    m_revision->setFont(revisionFont);
    m_revision->setStyleSheet(QStringLiteral("color: navy;"));
    m_revision->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_button1 = new QPushButton(QStringLiteral("OK"), panel);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setGeometry(15, 55, 75, 25);
    m_button1->setDefault(true);
    m_button1->hide();
    connect(m_button1, &QPushButton::clicked, this, &QDialog::accept);

    // Closing deletes the dialog, so a caller that looks at it afterwards needs a guarded pointer,
    // as Tfmain::Info1Click() uses.
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate();
}

void TFinfo::FormCreate()
{
    QDateTime modified = QFileInfo(platform::programFile()).lastModified();
    // The office's file times count in steps of two seconds; the revision shows them so.
    const QTime time = modified.time();
    // Drops the milliseconds and an odd second: 12:00:07.250 loses 1250 ms and becomes 12:00:06.
    // Without a valid file time the label keeps its placeholder text.
    modified = modified.addMSecs(-(qint64(time.second() % 2) * 1000 + time.msec()));
    if (modified.isValid())
        m_revision->setText(platform::dateTimeText(modified));
    // The label grows to the left: its right edge stays where the form put it.
    const int right = 193 + 43;
    // With the right edge at 236, a text 90 wide starts at x = 146; one narrower than 43 keeps the
    // designed place.
    const int width = std::max(43, m_revision->sizeHint().width());
    m_revision->setGeometry(right - width, 45, width, 14);
    placeOnScreen();
}

void TFinfo::makeInfoBox()
{
    m_starttext->clear();
    m_button1->show();
}

// On a 1920 by 1080 screen, an outer size of 264 by 93 gives (1626, 957).
QPoint TFinfo::placement(const QSize &screen, const QSize &outerSize)
{
    return {screen.width() - outerSize.width() - 30, screen.height() - outerSize.height() - 30};
}

// Before the window is visible there is no frame to measure, so the client size stands in and the
// later calls correct the position.
void TFinfo::placeOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The full screen, not the work area: a task bar at the bottom may cover the window.
    const QSize outer = isVisible() ? frameGeometry().size() : size();
    move(placement(screen->geometry().size(), outer));
}

void TFinfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeOnScreen();
}

void TFinfo::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // Enter and Esc press the hidden button only once it is shown.
        if (m_button1->isVisible())
            m_button1->click();
        // Accepted even when nothing is pressed: passed on, Esc would let QDialog reject and so
        // end the splash.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Refuses only closes that come from the window system; a close() called by the program is not
// spontaneous and goes through even while the button is hidden.
void TFinfo::closeEvent(QCloseEvent *event)
{
    // The splash cannot be closed by the user; start-up destroys it.
    if (event->spontaneous() && !m_button1->isVisible()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace app
