#pragma once

#include <QComboBox>

namespace platform::dbwidgets {

// Highlights, in the open list of `list`, the item the box shows, or the first item when it shows
// none: the first arrow key then moves on from there, and Enter takes the highlighted item.
void highlightOnOpen(QComboBox *list);

// Represents a drop-down list that is bound to no field (the salutation list of the prospect
// window). The purpose of this class is that its list, opened with nothing chosen, highlights its
// first item as the data-aware lists do.
class DropDownList : public QComboBox
{
    Q_OBJECT

public:
    explicit DropDownList(QWidget *parent = nullptr) : QComboBox(parent) {}

    void showPopup() override;
};

} // namespace platform::dbwidgets
