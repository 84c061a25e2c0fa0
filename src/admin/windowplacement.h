#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace admin {

// The client geometry (as QWidget::setGeometry takes it) of a window whose whole, frame and
// title bar included, is `outer` and stands centred in `screen`, given the frame's margins.
QRect centredClientGeometry(const QSize &outer, const QMargins &frame, const QRect &screen);

// Gives a top-level window the outer size with its frame centred on the primary screen: now,
// when it is shown, and once more when the window manager has framed it (the frame is known only
// then). Later frames (maximised, another theme) and the user's own moves are left alone.
void placeCentred(QWidget *window, const QSize &outer);

} // namespace admin
