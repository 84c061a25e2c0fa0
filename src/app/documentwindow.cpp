/*
 * Stores a menu's group index as a dynamic property; a menu without one reads 0.
 */
#include "app/documentwindow.h"

#include <QMenu>

namespace app {

void DocumentWindow::setGroupIndex(QMenu *menu, int groupIndex)
{
    menu->setProperty("groupIndex", groupIndex);
}

int DocumentWindow::groupIndex(const QMenu *menu)
{
    return menu->property("groupIndex").toInt();
}

} // namespace app
