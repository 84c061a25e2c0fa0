#include "platform/shell/windowframe.h"

#include <QEvent>
#include <QWidget>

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

} // namespace platform
