#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace platform {

// Calls back whenever the window manager's frame around a top-level window takes a new size.
// The purpose of this class is placement by the designed outer size: before the window is mapped
// its frame is not known, so a size or position computed from it comes out right only once the
// frame is there. Without a frame (no window manager) it never calls.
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

// What a form's width and height measure: the whole window, frame and title bar included
// (the rule), or the client area inside the frame (where a form names its client area).
enum class DesignedSize
{
    Outer,
    Client
};

// The frame's margins around a top-level window's client area; none before the window manager
// has framed it.
QMargins frameMargins(const QWidget *window);

// The client geometry (as QWidget::setGeometry takes it) of a window of the designed size whose
// frame, with the given margins, stands centred in `screen`.
QRect centredClientGeometry(const QSize &designed, DesignedSize kind, const QMargins &frame,
                            const QRect &screen);

// Gives a top-level window its designed size with its frame centred on the primary screen: now,
// when it is shown, and once more when the window manager has framed it, since the frame is known
// only then. Later frames (maximised, another theme) and the user's own moves are left alone.
void placeCentred(QWidget *window, const QSize &designed, DesignedSize kind);

} // namespace platform
