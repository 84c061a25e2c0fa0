#pragma once

#include <QList>
#include <QWidget>

class QMenu;

namespace app {

// A document window inside the main window. The purpose of this class is to let the main
// window merge the document's menus into its own bar and ask the document before closing.
class DocumentWindow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The menus that stand in the main window's bar while this window is active, each with its
    // group index (setGroupIndex); a menu replaces the main window's menu of the same index.
    virtual QList<QMenu *> mergedMenus() const { return {}; }
    // Asked before the main window closes; false keeps everything open.
    virtual bool closeQuery() { return true; }

    static void setGroupIndex(QMenu *menu, int groupIndex);
    static int groupIndex(const QMenu *menu);
};

} // namespace app
