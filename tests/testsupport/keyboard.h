#pragma once

// Keyboard walks through a window as its user makes them. Header only: velmaroadmin's tests link
// nothing of kalvor's.

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace testsupport {

// The object names the focus visits when Tab (or Shift+Tab) is pressed `presses` times from the
// widget that has the focus now, that widget first.
inline QStringList tabWalk(int presses, bool backwards = false)
{
    QStringList names;
    for (int i = 0; i <= presses; ++i) {
        QWidget *focus = QApplication::focusWidget();
        names.append(focus ? focus->objectName() : QStringLiteral("(none)"));
        if (!focus || i == presses)
            break;
        if (backwards)
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(focus, Qt::Key_Tab);
    }
    return names;
}

// The accelerator letter of a text with "&" ("&Datei" gives "D"), empty when it has none.
inline QString acceleratorOf(const QString &text)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    return mnemonic.isEmpty() ? QString() : QKeySequence(mnemonic[0].key()).toString().toUpper();
}

// The accelerator letters that more than one of the texts uses.
inline QStringList acceleratorClashes(const QStringList &texts)
{
    QStringList seen, clashes;
    for (const QString &text : texts) {
        const QString letter = acceleratorOf(text);
        if (letter.isEmpty())
            continue;
        if (seen.contains(letter) && !clashes.contains(letter))
            clashes.append(letter);
        seen.append(letter);
    }
    return clashes;
}

// The texts of the menu's visible actions.
inline QStringList actionTexts(const QWidget *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            texts.append(action->text());
    return texts;
}

} // namespace testsupport
