#include "admin/windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace admin {

namespace {

QMargins frameMargins(const QWidget *window)
{
    // Asked of the native window: the widget learns of a new frame only with its next move.
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Places its window again on show and when the first frame is known, then rests.
class CentredPlacement : public QObject
{
public:
    CentredPlacement(QWidget *window, const QSize &outer)
        : QObject(window), m_window(window), m_outer(outer)
    {
        window->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || m_framed)
            return QObject::eventFilter(watched, event);
        const QEvent::Type type = event->type();
        // A window manager may frame the window without moving it: the first activation or
        // paint then finds the frame.
        if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize ||
            type == QEvent::WindowActivate || type == QEvent::Paint) {
            const bool framed = !frameMargins(m_window).isNull();
            if (framed || type == QEvent::Show) {
                m_framed = framed;
                if (type == QEvent::Paint) // not while painting
                    QMetaObject::invokeMethod(
                        this, [this] { apply(); }, Qt::QueuedConnection);
                else
                    apply();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        if (m_window->windowState() &
            (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            m_window->setGeometry(
                centredClientGeometry(m_outer, frameMargins(m_window), screen->geometry()));
    }

    QWidget *m_window;
    QSize m_outer;
    bool m_framed = false;
};

} // namespace

QRect centredClientGeometry(const QSize &outer, const QMargins &frame, const QRect &screen)
{
    const QPoint frameTopLeft = screen.topLeft() + QPoint((screen.width() - outer.width()) / 2,
                                                          (screen.height() - outer.height()) / 2);
    const QSize border(frame.left() + frame.right(), frame.top() + frame.bottom());
    return {frameTopLeft + QPoint(frame.left(), frame.top()),
            (outer - border).expandedTo(QSize(0, 0))};
}

void placeCentred(QWidget *window, const QSize &outer)
{
    new CentredPlacement(window, outer);
}

} // namespace admin
