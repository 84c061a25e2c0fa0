#pragma once

#include "platform/dbwidgets/fieldlink.h"

#include <QWidget>

class QToolButton;

namespace platform::dbwidgets {

// Represents the record navigator of the office forms: flat buttons first, prior, next, last and,
// where a form asks for them, post and cancel. The purpose of this class is to move through a
// record set and settle its pending record, with each button enabled only when it can act.
// The buttons share the navigator's width equally, so any fixed size a form gives fits.
class DBNavigator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Buttons visibleButtons READ visibleButtons WRITE setVisibleButtons)
    Q_PROPERTY(bool showHints READ showHints WRITE setShowHints)

public:
    enum Button
    {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Post = 0x10,
        Cancel = 0x20
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)
    static constexpr Buttons MoveButtons = Buttons(First | Prior | Next | Last);
    static constexpr Buttons AllButtons = Buttons(MoveButtons | Post | Cancel);

    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSource(platform::db::RecordSet *set) { m_link->setDataSource(set); }
    platform::db::RecordSet *dataSource() const { return m_link->dataSource(); }

    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return m_visible; }
    void setShowHints(bool show);
    bool showHints() const { return m_showHints; }

    QToolButton *button(Button which) const;
    static QString hint(Button which);

    // What a click on the button does; also for keyboard shortcuts of a form.
    void click(Button which);

signals:
    // After the button's action, also when it was refused.
    void clicked(platform::dbwidgets::DBNavigator::Button which);

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateButtons();
    void updateIcons();

    FieldLink *m_link;
    QList<std::pair<Button, QToolButton *>> m_buttons;
    Buttons m_visible = AllButtons;
    bool m_showHints = true;
};

} // namespace platform::dbwidgets

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::dbwidgets::DBNavigator::Buttons)
