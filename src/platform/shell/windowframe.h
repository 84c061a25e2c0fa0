#pragma once

#include <QObject>
#include <QSize>
#include <functional>

class QWidget;

namespace platform {

// Calls back whenever the window manager's frame around a top-level window takes a new size.
// The purpose of this class is placement by the designed outer size: before the window is mapped
// its frame is not known, so a size or position computed from it comes out right only once the
// frame is there. Without a frame (offscreen, no window manager) it never calls.
class WindowFrameWatcher : public QObject
{
public:
    using Handler = std::function<void(const QSize &frameSize)>;
    WindowFrameWatcher(QWidget *window, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Handler m_handler;
    QSize m_margins;
};

} // namespace platform
