#include "platform/shell/windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform {

WindowFrameWatcher::WindowFrameWatcher(QWidget *window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    window->installEventFilter(this);
}

bool WindowFrameWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // The frame's margins, not its size: a user resizing the window is no new frame.
        const QSize margins = m_window->frameGeometry().size() - m_window->size();
        if (margins != m_margins && margins != QSize(0, 0)) {
            m_margins = margins;
            m_handler(m_window->frameGeometry().size());
        }
    }
    return QObject::eventFilter(watched, event);
}

QMargins frameMargins(const QWidget *window)
{
    // Asked of the native window: the widget learns of a new frame only with its next move.
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QRect centredClientGeometry(const QSize &designed, DesignedSize kind, const QMargins &frame,
                            const QRect &screen)
{
    const QSize border(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize client =
        kind == DesignedSize::Outer ? (designed - border).expandedTo(QSize(0, 0)) : designed;
    const QSize outer = client + border;
    const QPoint frameTopLeft = screen.topLeft() + QPoint((screen.width() - outer.width()) / 2,
                                                          (screen.height() - outer.height()) / 2);
    return {frameTopLeft + QPoint(frame.left(), frame.top()), client};
}

namespace {

// Places its window again on show and when the first frame is known, then rests.
class CentredPlacement : public QObject
{
public:
    CentredPlacement(QWidget *window, const QSize &designed, DesignedSize kind)
        : QObject(window), m_window(window), m_designed(designed), m_kind(kind)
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
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        m_window->setGeometry(
            centredClientGeometry(m_designed, m_kind, frameMargins(m_window), screen->geometry()));
    }

    QWidget *m_window;
    QSize m_designed;
    DesignedSize m_kind;
    bool m_framed = false;
};

} // namespace

void placeCentred(QWidget *window, const QSize &designed, DesignedSize kind)
{
    new CentredPlacement(window, designed, kind);
}

} // namespace platform
