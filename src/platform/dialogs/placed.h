#pragma once

#include <QLatin1String>
#include <QWidget>

namespace platform {

// A control of a form at its designed place and size, under its name in the form.
template <typename W> W *placed(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

} // namespace platform
