/*
 * Opens the popup, then highlights a row through the view's selection model, which leaves the
 * box's own currentIndex() unchanged.
 */
#include "platform/dbwidgets/dropdownlist.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace platform::dbwidgets {

void highlightOnOpen(QComboBox *list)
{
    QAbstractItemView *view = list->view();
    if (!view || !view->isVisible() || list->count() == 0)
        return;
    const int row = list->currentIndex() >= 0 ? list->currentIndex() : 0;
    const QModelIndex item = list->model()->index(row, list->modelColumn(), list->rootModelIndex());
    view->selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(item);
}

void DropDownList::showPopup()
{
    // The popup must open first: highlightOnOpen returns at once while the view is hidden.
    QComboBox::showPopup();
    highlightOnOpen(this);
}

} // namespace platform::dbwidgets
