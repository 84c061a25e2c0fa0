/*
 * Exercises the price-list preview window through Qt Test, both on its own and attached to a
 * report generated from fixture rows. Controls are looked up by object name, so renaming one in
 * the window breaks these cases as surely as changing its behaviour. A helper builds the report,
 * opens its preview and finds the new window; cases that need pages still in progress skip its
 * waiting and turn the event loop themselves. Data-driven cases pair a _data method with the
 * method it feeds, which runs once per row. The rows of paging share one report, which is dropped
 * before another test function starts.
 */
#include "fixtures.h"
#include "platform/report/pagestore.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/shell/documentopener.h"
#include "pricelist/banzpreise.h"
#include "pricelist/prevform.h"
#include "pricelist/zoomedit.h"
#include "testsupport/keyboard.h"
#include "testsupport/messageanswers.h"
#include "testsupport/pdfwords.h"
#include "testsupport/tempoffice.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A preview window showing a generated price list of the given length (50 rows on page 1,
// 52 on each further page).
struct Shown
{
    // Owns the report and its page store, so both outlive the window. The window is held through a
    // QPointer because it can delete itself on closing; the pointer then reads null.
    std::unique_ptr<TBAnzpreise> list;
    QPointer<TPrevForm> form;

    // With waitForAll false the constructor returns once the window is found, while pages are
    // still to come, and the test has to turn the event loop itself.
    explicit Shown(int rows, bool waitForAll = true)
        : list(std::make_unique<TBAnzpreise>(fixtures::anzpreise(rows)))
    {
        // Taken before the preview opens: the new window is whichever TPrevForm is missing from
        // this list, so preview windows opened earlier are not mistaken for it.
        const QWidgetList before = QApplication::topLevelWidgets();
        list->Bericht->preview();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w))
                if (auto *f = qobject_cast<TPrevForm *>(w))
                    form = f;
        if (waitForAll) {
            QTRY_VERIFY(list->Bericht->pageStore()->isComplete());
            // The store tells the preview of its pages through posted events: the last of them
            // may still wait in the queue when the store is complete.
            QCoreApplication::sendPostedEvents();
        }
    }
    ~Shown()
    {
        // A window closed by the test has already freed itself and left the pointer null.
        // Otherwise it is deleted here, before the members and with them the report are destroyed.
        if (form)
            delete form.data();
    }
    // This and the accessors built on it need a living window. store() goes through the report
    // instead and still works after the window has closed.
    template <typename T> T *child(const QString &name) const { return form->findChild<T *>(name); }
    QToolButton *button(const QString &name) const { return child<QToolButton>(name); }
    report::Preview *preview() const { return form->preview(); }
    report::PageStore *store() const { return list->Bericht->pageStore(); }
};

// Key events have to go to the line edit inside the zoom field, because that is where the text is
// typed.
QLineEdit *editOf(pricelist::ZoomEdit *zoom)
{
    return zoom->findChild<QLineEdit *>();
}

// What a right click on the middle of the widget sends it.
void rightClick(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    // sendEvent delivers before it returns and takes no ownership, so the event can live on the
    // stack.
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, widget->mapToGlobal(centre));
    QCoreApplication::sendEvent(widget, &event);
}

// Focus changes and shortcuts take effect only in the active window, so tests that rely on them
// wait here until activation has really happened.
void activate(QWidget *window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

// Qt Test runs the private slots in the order they are declared. It calls init, initTestCase,
// cleanupTestCase and the _data slots itself and does not count them as tests. Q_OBJECT in a
// source file needs the matching .moc include further down.
class TestPrevForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void createdShownAndEmpty();
    void buttonsAndMenus_data();
    void buttonsAndMenus();
    void picturesAreDrawn();
    void commandsWithoutReportDoNothing();

    void paging_data();
    void paging();
    void pageDisplayDuringGeneration();
    void progressHidesBarAndSetsCaption();

    void zoomRules_data();
    void zoomRules();
    void writingTheShownValueRaisesNothing();

    void statusTexts_data();
    void statusTexts();
    void captionsToggle();
    void viewMenuOnRightClick();

    void escClosesOnlyThisWindow();
    void tabOrder_data();
    void tabOrder();
    void viewMenuLetters_data();
    void viewMenuLetters();
    void zoomFieldHasAName();
    void closeButtonFreesWindow();
    void helpOpensTopic2000();
    void helpFileMissingIsNamed();
    void printFromPreview();
    void commandsWhilePagesArrive_data();
    void commandsWhilePagesArrive();

private:
    // Receives the PDF files of the printing cases and is removed together with the test object.
    // It lives for the whole run, so files from one row are still there in the next.
    QTemporaryDir m_dir;
    // The report of paging's rows, generated once; each row starts on its first page ("Anfang").
    std::unique_ptr<Shown> m_paging;
};

void TestPrevForm::initTestCase()
{
    // A failure in initTestCase keeps the test functions from running, so the printing cases can
    // rely on the directory.
    QVERIFY(m_dir.isValid());
}

void TestPrevForm::init()
{
    // init runs before each data row, and currentTestFunction gives the function's name without
    // the row. The shared report therefore survives from row to row of paging and goes when
    // another function starts. The string has to follow if the slot is renamed.
    if (qstrcmp(QTest::currentTestFunction(), "paging") != 0)
        m_paging.reset();
}

void TestPrevForm::cleanupTestCase()
{
    // When paging is the last function to run, or the only one, no later init drops its report.
    m_paging.reset();
}

void TestPrevForm::createdShownAndEmpty()
{
    // There is no call to show(): the constructor itself leaves the window visible and maximised.
    TPrevForm *form = new TPrevForm;
    QPointer<TPrevForm> guard(form);
    QVERIFY(form->isVisible());
    QVERIFY(form->windowState() & Qt::WindowMaximized);
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(form->windowTitle(), u"Bericht"_s);
    QCOMPARE(form->findChild<QLabel *>(u"Seite"_s)->text(), u"Seite"_s);
    QCOMPARE(form->findChild<QLabel *>(u"status"_s)->text(), u"Status"_s);
    QCOMPARE(form->findChild<QLabel *>(u"Label1"_s)->text(), u"% "_s);
    auto *zoom = form->findChild<pricelist::ZoomEdit *>(u"zoom"_s);
    QCOMPARE(zoom->value(), 100);
    QCOMPARE(zoom->minimum(), 0);
    QCOMPARE(zoom->maximum(), 300);
    QCOMPARE(zoom->singleStep(), 5);
    auto *bar = form->findChild<QProgressBar *>(u"Progressbar"_s);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->width(), 150);
    QCOMPARE(form->preview()->pageNumber(), 1);
    QCOMPARE(form->preview()->zoom(), 100);
    QCOMPARE(form->preview()->pageStore(), nullptr);
    // The captions item starts checked although the first bar shows icons only. captionsToggle
    // depends on this starting state.
    QVERIFY(form->findChild<QAction *>(u"Symbolunterschriften1"_s)->isChecked());
    QCOMPARE(form->findChild<QToolBar *>(u"Toolbar"_s)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(form->findChild<QToolButton *>(u"T1"_s)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(form->findChild<QToolButton *>(u"T8"_s)->toolButtonStyle(),
             Qt::ToolButtonTextBesideIcon);
    QCOMPARE(form->findChild<QWidget *>(u"Panel1"_s)->height(), 25);
    // The status panel's controls stand where the form put them.
    QCOMPARE(form->findChild<QLabel *>(u"Seite"_s)->geometry().right() + 1, 49);
    QVERIFY(form->findChild<QLabel *>(u"Seite"_s)->alignment() & Qt::AlignRight);
    QCOMPARE(zoom->geometry(), QRect(60, 2, 45, 22));
    QCOMPARE(zoom->toolTip(), u"Zoomfaktor einstellen"_s);
    QCOMPARE(form->findChild<QLabel *>(u"Seite"_s)->toolTip(), u"Seite / Gesamt"_s);
    QCOMPARE(form->findChild<QLabel *>(u"Label1"_s)->pos(), QPoint(107, 5));
    QCOMPARE(form->findChild<QLabel *>(u"Label1"_s)->font().pointSize(), 10);
    QCOMPARE(form->findChild<QLabel *>(u"status"_s)->pos(), QPoint(135, 5));
    QCOMPARE(bar->height(), 21);
    auto *panel = form->findChild<QFrame *>(u"Panel1"_s);
    // QRect::right() is left + width - 1, so adding 1 gives the outer edge: the bar ends exactly
    // where the panel's frame begins.
    QCOMPARE(bar->geometry().right() + 1, panel->width() - panel->frameWidth());
    // The window was never closed, so its delete-on-close attribute has not freed it.
    delete guard.data();
}

// The bar column holds the object name of the button's parent. "Toolbar" and "ToolBar1" differ in
// case as well as in the digit, and the comparison is case-sensitive.
void TestPrevForm::buttonsAndMenus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("bar");
    QTest::newRow("T1") << u"T1"_s << u"Anfang"_s << u"Erste Seite anzeigen"_s << u"Toolbar"_s;
    QTest::newRow("T2") << u"T2"_s << u"zurück"_s << u"zurückblättern"_s << u"Toolbar"_s;
    QTest::newRow("T3") << u"T3"_s << u"weiter"_s << u"nächste Seite"_s << u"Toolbar"_s;
    QTest::newRow("T4") << u"T4"_s << u"Ende"_s << u"Letzte Seite anzeigen"_s << u"Toolbar"_s;
    QTest::newRow("T7") << u"T7"_s << u"Verkleinern"_s << u"Ansicht verkleinern (- 10 %)"_s
                        << u"ToolBar1"_s;
    QTest::newRow("T5") << u"T5"_s << u"Vergrößern"_s << u"Anzeige vergrößern (+ 10 %)"_s
                        << u"ToolBar1"_s;
    QTest::newRow("T6") << u"T6"_s << u"Ansicht"_s << u"Ansicht ändern"_s << u"ToolBar1"_s;
    QTest::newRow("T8") << u"T8"_s << u"Druck"_s << u"Bericht ausdrucken"_s << u"ToolBar1"_s;
    QTest::newRow("T11") << u"T11"_s << u"Hilfe"_s << u"Hilfe aufrufen"_s << u"ToolBar1"_s;
    QTest::newRow("T10") << u"T10"_s << u"Schließen"_s << u"Bericht Schließen"_s << u"ToolBar1"_s;
}

void TestPrevForm::buttonsAndMenus()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QString, bar);
    // A window that deletes itself on closing may stand on the stack only while nothing closes it.
    // Cases that do close one create it on the heap.
    TPrevForm form;
    auto *button = form.findChild<QToolButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->toolTip(), hint);
    QCOMPARE(button->parentWidget()->objectName(), bar);
    QCOMPARE(button->iconSize(), QSize(22, 22));
    QCOMPARE(button->height(), 28);
    // Only a lower bound is checked, 30 on the first bar and 86 on the second, since the width of
    // a caption varies with the font.
    QCOMPARE(button->width() >= (bar == u"Toolbar"_s ? 30 : 86), true);

    auto *view = form.findChild<QMenu *>(u"Ansichtmenu"_s);
    QStringList items;
    // Writing separators as "-" lets one list comparison check the texts, their order and the
    // place of the separator.
    for (QAction *a : view->actions())
        items << (a->isSeparator() ? u"-"_s : a->text());
    QCOMPARE(items, (QStringList{u"&Gesamte Seite"_s, u"&Seitenbreite"_s, u"-"_s,
                                 u"Kein Zoom (100 %)"_s}));
    QCOMPARE(form.findChild<QToolButton *>(u"T6"_s)->menu(), view);
    auto *close = form.findChild<QAction *>(u"Schlieen1"_s);
    QCOMPARE(close->text(), u"&Schließen"_s);
    QCOMPARE(close->shortcut(), QKeySequence(Qt::Key_Escape));
}

void TestPrevForm::picturesAreDrawn()
{
    TPrevForm form;
    // Collects one hash of the pixels per button. Two buttons with the same picture would leave
    // fewer than ten entries.
    QSet<qint64> distinct;
    for (const QString &name : {u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s, u"T5"_s, u"T6"_s, u"T7"_s,
                                u"T8"_s, u"T10"_s, u"T11"_s}) {
        const QIcon icon = form.findChild<QToolButton *>(name)->icon();
        QVERIFY2(!icon.isNull(), qPrintable(name));
        const QImage normal = icon.pixmap(22, 22, QIcon::Normal).toImage();
        // QIcon::Active is the look of a button under the mouse.
        const QImage hot = icon.pixmap(22, 22, QIcon::Active).toImage();
        QCOMPARE(normal.size(), QSize(22, 22));
        QVERIFY2(normal != hot, qPrintable(name)); // the highlighted list differs
        // A null image has cache key 0 and enters as hash 0, so several missing pictures would
        // collapse into one entry and the final count would fall short.
        distinct.insert(normal.cacheKey() ? qHashBits(normal.constBits(), normal.sizeInBytes())
                                          : 0);
    }
    QCOMPARE(distinct.size(), 10);
}

void TestPrevForm::commandsWithoutReportDoNothing()
{
    TPrevForm form;
    for (const QString &name : {u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s, u"T8"_s})
        QTest::mouseClick(form.findChild<QToolButton *>(name), Qt::LeftButton);
    // With no page store the paging and print buttons must return quietly: the page stays at 1 and
    // the label keeps its initial word instead of a count.
    QCOMPARE(form.preview()->pageNumber(), 1);
    QCOMPARE(form.findChild<QLabel *>(u"Seite"_s)->text(), u"Seite"_s);
    // Zooming needs no report.
    QTest::mouseClick(form.findChild<QToolButton *>(u"T5"_s), Qt::LeftButton);
    QCOMPARE(form.preview()->zoom(), 110);
    QCOMPARE(form.findChild<pricelist::ZoomEdit *>(u"zoom"_s)->value(), 110);
}

// Each row starts on page 1 of a four-page report. For example T4 then T2 goes 1, 4, 3, while T4
// then T3 stops at 4.
void TestPrevForm::paging_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("page");
    QTest::newRow("Anfang") << QStringList{u"T1"_s} << 1;
    QTest::newRow("zurück on page 1 stays") << QStringList{u"T2"_s} << 1;
    QTest::newRow("weiter") << QStringList{u"T3"_s} << 2;
    QTest::newRow("weiter twice") << QStringList{u"T3"_s, u"T3"_s} << 3;
    QTest::newRow("Ende") << QStringList{u"T4"_s} << 4;
    QTest::newRow("weiter on the last page does nothing") << QStringList{u"T4"_s, u"T3"_s} << 4;
    QTest::newRow("zurück from the last") << QStringList{u"T4"_s, u"T2"_s} << 3;
    QTest::newRow("Anfang after Ende") << QStringList{u"T4"_s, u"T1"_s} << 1;
}

void TestPrevForm::paging()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, page);
    // Generated by whichever row runs first and reused by the others. 200 rows fill 50 + 52 + 52
    // and leave 46 for the fourth page.
    if (!m_paging)
        m_paging = std::make_unique<Shown>(200); // pages of 50, 52, 52, 46 rows
    Shown &shown = *m_paging;
    QVERIFY(shown.form);
    // The previous row may have left the shared window on any page, so each row first goes back to
    // page 1.
    QTest::mouseClick(shown.button(u"T1"_s), Qt::LeftButton);
    QCOMPARE(shown.preview()->pageNumber(), 1);
    QCOMPARE(shown.store()->pagesFinished(), 4);
    QCOMPARE(shown.child<QLabel>(u"Seite"_s)->text(), u"1 / 4"_s);
    for (const QString &name : clicks)
        QTest::mouseClick(shown.button(name), Qt::LeftButton);
    QCOMPARE(shown.preview()->pageNumber(), page);
    QCOMPARE(shown.child<QLabel>(u"Seite"_s)->text(), u"%1 / 4"_s.arg(page));
}

void TestPrevForm::pageDisplayDuringGeneration()
{
    Shown shown(50 + 52 * 30, false); // 31 pages, generated one per turn of the event loop
    auto *seite = shown.child<QLabel>(u"Seite"_s);
    QCOMPARE(seite->text(), u"Seite"_s); // nothing finished yet
    // Turning the loop by hand stops as soon as two pages are finished. A timed wait could let the
    // whole run complete, and the following check needs it unfinished.
    while (shown.store()->pagesFinished() < 2)
        QCoreApplication::processEvents();
    QVERIFY(!shown.store()->isComplete());
    QTest::mouseClick(shown.button(u"T4"_s), Qt::LeftButton);
    // Read once, after the click, and used for both the page and the label. With 2 pages finished,
    // T4 shows page 2 and the label reads "2 / 2", because arg() fills both %1; T3 then moves on
    // to page 3.
    const int finished = shown.store()->pagesFinished();
    QCOMPARE(shown.preview()->pageNumber(), finished); // the last finished page
    QCOMPARE(seite->text(), u"%1 / %1"_s.arg(finished));
    // "weiter" may go to the page that has begun but is not finished yet.
    QTest::mouseClick(shown.button(u"T3"_s), Qt::LeftButton);
    QCOMPARE(shown.preview()->pageNumber(), finished + 1);
    QTRY_VERIFY(shown.store()->isComplete());
    QTest::mouseClick(shown.button(u"T4"_s), Qt::LeftButton);
    QCOMPARE(shown.preview()->pageNumber(), 31);
    QCOMPARE(seite->text(), u"31 / 31"_s);
}

void TestPrevForm::progressHidesBarAndSetsCaption()
{
    // 300 rows make six pages (50, four times 52, then 42), enough for the bar to show values
    // between 0 and 100.
    Shown shown(300, false);
    auto *bar = shown.child<QProgressBar>(u"Progressbar"_s);
    QCOMPARE(shown.form->windowTitle(), u"Bericht"_s);
    // Attached before the event loop turns again, so the first movements of the bar are counted
    // too.
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(bar->value(), 100);
    QVERIFY(values.count() >= 2); // moved before it reached 100
    QCOMPARE(shown.form->windowTitle(), u"Preisliste"_s);
}

void TestPrevForm::zoomRules_data()
{
    QTest::addColumn<int>("start"); // zoom of preview and field before the steps
    // A command, "type:<text>" / "leave:<text>", or "key:Up" / "key:Down" for the field's
    // arrows; several steps are separated by "|".
    QTest::addColumn<QString>("steps");
    // Compared as text, since the field can hold something that is not a valid value, such as an
    // empty string or 500.
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("previewZoom");
    QTest::newRow("zoom in") << 100 << u"T5"_s << u"110"_s << 110;
    QTest::newRow("zoom out") << 100 << u"T7"_s << u"90"_s << 90;
    // 10 - 10 gives 0 and 5 - 10 gives -5. Neither is taken as a zoom, so the old value stands in
    // both the preview and the field.
    QTest::newRow("zoom out at 10 stays (0 is ignored)") << 10 << u"T7"_s << u"10"_s << 10;
    QTest::newRow("zoom out at 5 stays") << 5 << u"T7"_s << u"5"_s << 5;
    // The preview goes on to 300 + 10 = 310 while the field stops at its maximum of 300, so the
    // two may differ above that limit.
    QTest::newRow("zoom in above the field's range") << 300 << u"T5"_s << u"300"_s << 310;
    QTest::newRow("no zoom") << 40 << u"N111"_s << u"100"_s << 100;
    QTest::newRow("cleared field reads 0, shows 5") << 100 << u"type:"_s << u"5"_s << 5;
    QTest::newRow("typed 0 shows 5") << 100 << u"type:0"_s << u"5"_s << 5;
    QTest::newRow("typed value") << 100 << u"type:250"_s << u"250"_s << 250;
    QTest::newRow("typed above range, corrected on leaving")
        << 100 << u"leave:500"_s << u"300"_s << 300;
    QTest::newRow("letters are refused") << 100 << u"type:ab"_s << u"100"_s << 100;
    // Here the zoom ends where it began, so these rows check that the emptied field is written
    // again even though the resulting value is not new.
    QTest::newRow("cleared at 5 shows 5") << 5 << u"type:"_s << u"5"_s << 5;
    QTest::newRow("cleared twice shows 5 each time") << 5 << u"type:|type:"_s << u"5"_s << 5;
    QTest::newRow("typed 0 after clearing at 5") << 5 << u"type:|type:0"_s << u"5"_s << 5;
    // The typed 500 is still standing uncorrected when the command arrives, and the command's 100
    // must replace it in the field.
    QTest::newRow("a command while a typed value is out of range")
        << 100 << u"type:500|N111"_s << u"100"_s << 100;
    QTest::newRow("arrow up steps by 5") << 100 << u"key:Up"_s << u"105"_s << 105;
    QTest::newRow("arrow down steps by 5") << 100 << u"key:Down|key:Down"_s << u"90"_s << 90;
    QTest::newRow("arrow up at 300 stays") << 300 << u"key:Up"_s << u"300"_s << 300;
}

void TestPrevForm::zoomRules()
{
    QFETCH(int, start);
    QFETCH(QString, steps);
    QFETCH(QString, field);
    QFETCH(int, previewZoom);
    TPrevForm form;
    activate(&form);
    auto *zoom = form.findChild<pricelist::ZoomEdit *>(u"zoom"_s);
    // Preview and field are set separately; the check that follows makes sure that writing the
    // field has not moved the preview away from the start value.
    form.preview()->setZoom(start);
    zoom->setValue(start);
    QCOMPARE(form.preview()->zoom(), start);
    // A step without a known prefix is an object name. It is looked up as an action first, which
    // finds N111, and otherwise as a tool button, such as T5 or T7.
    for (const QString &step : steps.split(u'|')) {
        if (step.startsWith(u"type:"_s) || step.startsWith(u"leave:"_s)) {
            // "type:250" gives "250" and "type:" gives an empty text.
            const QString text = step.mid(step.indexOf(u':') + 1);
            QLineEdit *edit = editOf(zoom);
            zoom->setFocus();
            // With everything selected, the typed characters replace the old value instead of
            // being added to it.
            edit->selectAll();
            // keyClicks with an empty text would send no key at all, so clearing the field takes a
            // Backspace on the selection.
            if (text.isEmpty())
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(edit, text);
            if (step.startsWith(u"leave:"_s)) {
                QCOMPARE(zoom->fieldText(), text); // stands while typing
                // Losing the focus is what makes the field correct an out-of-range text: 500
                // becomes 300.
                form.preview()->setFocus();
                QTRY_VERIFY(!zoom->hasFocus());
            }
        } else if (step.startsWith(u"key:"_s)) {
            zoom->setFocus();
            QTest::keyClick(editOf(zoom), step == u"key:Up"_s ? Qt::Key_Up : Qt::Key_Down);
        } else if (QAction *action = form.findChild<QAction *>(step)) {
            action->trigger();
        } else {
            QTest::mouseClick(form.findChild<QToolButton *>(step), Qt::LeftButton);
        }
    }
    QCOMPARE(zoom->fieldText(), field);
    QCOMPARE(form.preview()->zoom(), previewZoom);
}

void TestPrevForm::writingTheShownValueRaisesNothing()
{
    TPrevForm form;
    auto *zoom = form.findChild<pricelist::ZoomEdit *>(u"zoom"_s);
    QSignalSpy changes(zoom, &pricelist::ZoomEdit::changed);
    form.findChild<QAction *>(u"N111"_s)->trigger(); // already 100
    QCOMPARE(changes.count(), 0);
    form.findChild<QAction *>(u"GesamteSeite1"_s)->trigger();
    // Fitting the whole page works without a report as well, and the new zoom reaches the field as
    // a change.
    QVERIFY(changes.count() >= 1);
    QVERIFY(form.preview()->zoom() < 100);
    QCOMPARE(zoom->value(), form.preview()->zoom());
    form.findChild<QAction *>(u"N111"_s)->trigger();
    QCOMPARE(zoom->value(), 100);
    QCOMPARE(form.preview()->zoom(), 100);
    form.findChild<QAction *>(u"BreitederSeite1"_s)->trigger();
    // On a wide window the page width can need more than 300 percent. The preview takes that value
    // while the field shows its maximum.
    QCOMPARE(zoom->value(), std::min(300, form.preview()->zoom()));
}

void TestPrevForm::statusTexts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text"); // "(unchanged)": the status line keeps its text
    const QString unchanged = u"(unchanged)"_s;
    QTest::newRow("T1") << u"T1"_s << unchanged;
    QTest::newRow("T2") << u"T2"_s << u"Vorherige Seite anzeigen."_s;
    QTest::newRow("T3") << u"T3"_s << u"Nächste Seite anzeigen."_s;
    QTest::newRow("T4") << u"T4"_s << u"Letzte Seite anzeigen."_s;
    QTest::newRow("T5") << u"T5"_s << unchanged;
    QTest::newRow("T6") << u"T6"_s << u"Verkleinert den Bericht, um die gesamte Seite zu zeigen."_s;
    QTest::newRow("T7") << u"T7"_s << unchanged;
    QTest::newRow("T8") << u"T8"_s << u"Druckt den Bericht aus."_s;
    QTest::newRow("T10") << u"T10"_s << u"Schließt den Bericht."_s;
    QTest::newRow("T11") << u"T11"_s << unchanged;
    QTest::newRow("zoom") << u"zoom"_s << u"Verändert den Vergrößerungsfaktor der Seitenanzeige."_s;
    // The expected text is empty: moving onto the page clears the status line, which is different
    // from leaving it unchanged.
    QTest::newRow("Preview") << u"Preview"_s << QString();
    QTest::newRow("Seite") << u"Seite"_s << unchanged;
}

void TestPrevForm::statusTexts()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    TPrevForm form;
    activate(&form);
    auto *status = form.findChild<QLabel *>(u"status"_s);
    // Puts a known text in place first, so that a control that writes nothing can be told from one
    // that clears the line.
    form.ShowStatus(u"vorher"_s);
    QWidget *target = form.findChild<QWidget *>(control);
    QVERIFY(target);
    // In a scroll area the viewport lies on top and receives the mouse events, so the mouse has to
    // move there.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
        target = area->viewport();
    QTest::mouseMove(target, target->rect().center());
    QTRY_COMPARE(status->text(), text == u"(unchanged)"_s ? u"vorher"_s : text);
}

void TestPrevForm::captionsToggle()
{
    TPrevForm form;
    QAction *item = form.findChild<QAction *>(u"Symbolunterschriften1"_s);
    auto *t1 = form.findChild<QToolButton *>(u"T1"_s);
    // The item starts checked, so the first trigger only unchecks it and the icons stay without
    // captions. The second one brings the captions below the icons.
    item->trigger();
    QVERIFY(!item->isChecked());
    QCOMPARE(t1->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(t1->minimumHeight() == 20);
    item->trigger();
    QVERIFY(item->isChecked());
    QCOMPARE(t1->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    for (const QString &name : {u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s})
        QCOMPARE(form.findChild<QToolButton *>(name)->toolButtonStyle(),
                 Qt::ToolButtonTextUnderIcon);
    // The second bar keeps its captions throughout.
    QCOMPARE(form.findChild<QToolButton *>(u"T7"_s)->toolButtonStyle(),
             Qt::ToolButtonTextBesideIcon);
}

void TestPrevForm::viewMenuOnRightClick()
{
    TPrevForm form;
    activate(&form);
    auto *t6 = form.findChild<QToolButton *>(u"T6"_s);
    auto *view = form.findChild<QMenu *>(u"Ansichtmenu"_s);
    auto *context = form.findChild<QMenu *>(u"Kontextmenu"_s);
    // T6 answers a right click with its own menu in place of the captions menu shown elsewhere on
    // the bars.
    rightClick(t6);
    QTRY_VERIFY(view->isVisible());
    QVERIFY(!context->isVisible());
    view->close();
    auto *t8 = form.findChild<QToolButton *>(u"T8"_s);
    QTest::mouseClick(t6, Qt::LeftButton); // the button itself has no command
    QCOMPARE(form.preview()->zoom(), 100);
    // Elsewhere on the bars the context menu offers the captions.
    rightClick(t8);
    QTRY_VERIFY(context->isVisible());
    context->close();
}

// The focus starts on the page; Tab goes between the page and the zoom field, the only controls
// a keyboard reaches (the tool buttons take no focus, as the old ones did).
void TestPrevForm::tabOrder_data()
{
    // With only two stops, walking forwards and backwards gives the same sequence.
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("walk");
    QTest::newRow("Tab") << false << QStringList{u"Preview"_s, u"zoom"_s, u"Preview"_s};
    QTest::newRow("Shift+Tab") << true << QStringList{u"Preview"_s, u"zoom"_s, u"Preview"_s};
}

void TestPrevForm::tabOrder()
{
    QFETCH(bool, backwards);
    QFETCH(QStringList, walk);
    Shown shown(10);
    activate(shown.form);
    // Three names take two key presses, since the first name is where the focus starts.
    QCOMPARE(testsupport::tabWalk(int(walk.size()) - 1, backwards), walk);
}

// In the open "Ansicht" menu a letter picks its item and Esc closes only the menu; the letters
// of the menu differ.
void TestPrevForm::viewMenuLetters_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("item");
    QTest::newRow("G") << int(Qt::Key_G) << u"GesamteSeite1"_s;
    QTest::newRow("S") << int(Qt::Key_S) << u"BreitederSeite1"_s;
    // Esc triggers no action, so the recorded name is expected to stay empty.
    QTest::newRow("Esc") << int(Qt::Key_Escape) << QString();
}

void TestPrevForm::viewMenuLetters()
{
    QFETCH(int, key);
    QFETCH(QString, item);
    Shown shown(10);
    activate(shown.form);
    auto *view = shown.child<QMenu>(u"Ansichtmenu"_s);
    QCOMPARE(testsupport::acceleratorClashes(testsupport::actionTexts(view)), QStringList());
    QString triggered;
    connect(view, &QMenu::triggered, view,
            [&triggered](QAction *action) { triggered = action->objectName(); });
    // popup() returns at once, unlike exec(), so the test can go on to send the key. The offset of
    // 28 is the height of the button and puts the menu just below it.
    view->popup(shown.button(u"T6"_s)->mapToGlobal(QPoint(0, 28)));
    QTRY_VERIFY(view->isVisible());
    QTest::keyClick(view, Qt::Key(key));
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(triggered, item);
    QVERIFY(shown.form && shown.form->isVisible()); // Esc in the menu leaves the window open
}

void TestPrevForm::zoomFieldHasAName()
{
    TPrevForm form;
    // Assistive technology reads this name; the field has no caption of its own to supply it, and
    // the expected text is the same as its tooltip.
    QAccessibleInterface *accessible =
        QAccessible::queryAccessibleInterface(form.findChild<pricelist::ZoomEdit *>(u"zoom"_s));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), u"Zoomfaktor einstellen"_s);
}

void TestPrevForm::escClosesOnlyThisWindow()
{
    QPointer<TPrevForm> first = new TPrevForm;
    QPointer<TPrevForm> second = new TPrevForm;
    activate(second);
    QTest::keyClick(second, Qt::Key_Escape);
    // Delete-on-close frees the window through a deferred delete, so the pointer becomes null only
    // after the event loop has turned.
    QTRY_VERIFY(second.isNull());
    QVERIFY(!first.isNull());
    QVERIFY(first->isVisible());
    activate(first);
    // Esc works with the focus in the zoom field too.
    first->findChild<pricelist::ZoomEdit *>(u"zoom"_s)->setFocus();
    // Sent to whichever widget really holds the focus, as a key press from the user would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(first.isNull());
}

void TestPrevForm::closeButtonFreesWindow()
{
    Shown shown(10);
    // A second guarded pointer to the same window. Both turn null when it closes, so the
    // destructor of Shown finds nothing left to delete.
    QPointer<TPrevForm> form = shown.form;
    QTest::mouseClick(shown.button(u"T10"_s), Qt::LeftButton);
    QTRY_VERIFY(form.isNull());
    // The report and its pages outlive the window.
    QCOMPARE(shown.store()->pagesFinished(), 1);
}

void TestPrevForm::helpOpensTopic2000()
{
    testsupport::TempOffice office;
    // The help file has to exist for the opener to be called; helpFileMissingIsNamed covers the
    // other branch.
    office.write(u"hilfe/report.html"_s, "<html></html>");
    QStringList opened;
    // Records the address instead of opening anything and reports success.
    platform::setDocumentOpener([&](const QString &url) {
        opened << url;
        return true;
    });
    TPrevForm form;
    activate(&form);
    QTest::mouseClick(form.findChild<QToolButton *>(u"T11"_s), Qt::LeftButton);
    QUrl expected = QUrl::fromLocalFile(office.path(u"hilfe/report.html"_s));
    // The topic travels as the fragment of the file URL, so the address ends in
    // "report.html#2000".
    expected.setFragment(u"2000"_s);
    QCOMPARE(opened, QStringList{expected.toString()});
    // F1 anywhere in the window asks for the same topic.
    form.preview()->setFocus();
    QTest::keyClick(&form, Qt::Key_F1);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last(), expected.toString());
    // The opener refers to local variables of this test, so it must not stay installed after they
    // are gone.
    platform::setDocumentOpener({});
}

void TestPrevForm::helpFileMissingIsNamed()
{
    testsupport::TempOffice office;
    testsupport::MessageAnswers answers;
    // The answer is queued before the click, because the message appears while the click is being
    // handled.
    answers.setNextAnswer(platform::MsgButton::Ok);
    bool opened = false;
    // The assignment both notes the call and supplies the return value. The flag staying false
    // proves that no attempt was made to open the missing file.
    platform::setDocumentOpener([&](const QString &) { return opened = true; });
    TPrevForm form;
    QTest::mouseClick(form.findChild<QToolButton *>(u"T11"_s), Qt::LeftButton);
    QVERIFY(!opened);
    QCOMPARE(answers.shown().size(), 1);
    const auto &message = answers.shown().first();
    QCOMPARE(message.icon, platform::ShownMessage::Icon::Information);
    // The message shows the path with the separators of the platform, so the expected path is
    // converted in the same way.
    QVERIFY2(message.text.contains(QDir::toNativeSeparators(office.path(u"hilfe/report.html"_s))),
             qPrintable(message.text));
    platform::setDocumentOpener({});
}

void TestPrevForm::printFromPreview()
{
    fixtures::PdfDialog dialog;
    dialog.file = m_dir.filePath(u"vorschau.pdf"_s);
    // 120 rows give pages of 50, 52 and 18, hence the three pages expected in the PDF.
    Shown shown(120);
    QTest::mouseClick(shown.button(u"T8"_s), Qt::LeftButton);
    QCOMPARE(dialog.calls, 1);
    QCOMPARE(testsupport::pdfPageCount(dialog.file), 3);
    // A cancelled dialog prints nothing.
    dialog.confirm = false;
    // A name not used before, so a file left by the first print cannot be taken for output of the
    // cancelled one.
    dialog.file = m_dir.filePath(u"nie.pdf"_s);
    QTest::mouseClick(shown.button(u"T8"_s), Qt::LeftButton);
    QCOMPARE(dialog.calls, 2);
    QVERIFY(!QFile::exists(dialog.file));
    // Confirmed without a usable printer: nothing printed, and the user is told.
    dialog.confirm = true;
    dialog.file.clear();
    testsupport::MessageAnswers answers;
    answers.setNextAnswer(platform::MsgButton::Ok);
    QTest::mouseClick(shown.button(u"T8"_s), Qt::LeftButton);
    QCOMPARE(dialog.calls, 3);
    QCOMPARE(answers.texts(),
             QStringList{u"Der Bericht wurde nicht gedruckt: es ist kein Drucker verfügbar."_s});
}

// Printing or closing while later pages are still being generated: the print holds every page,
// and the run goes on to its end without the window.
void TestPrevForm::commandsWhilePagesArrive_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Druck") << u"T8"_s;
    QTest::newRow("Schließen") << u"T10"_s;
}

void TestPrevForm::commandsWhilePagesArrive()
{
    QFETCH(QString, button);
    fixtures::PdfDialog dialog;
    dialog.file = m_dir.filePath(u"unterwegs.pdf"_s);
    // The directory is shared by the rows, so a file from an earlier one must not be counted as
    // this row's print.
    QFile::remove(dialog.file);
    Shown shown(50 + 52 * 30, false); // 31 pages
    while (shown.store()->pagesFinished() < 2)
        QCoreApplication::processEvents();
    QVERIFY(!shown.store()->isComplete());
    QTest::mouseClick(shown.button(button), Qt::LeftButton);
    QTRY_VERIFY(shown.store()->isComplete());
    QCOMPARE(shown.store()->pagesFinished(), 31);
    // Closing must free the window without asking for a printer, although the report went on to
    // all 31 pages.
    if (button == u"T10"_s) {
        QTRY_VERIFY(shown.form.isNull());
        QCOMPARE(dialog.calls, 0);
        return;
    }
    QCOMPARE(testsupport::pdfPageCount(dialog.file), 31);
    // Printing leaves the preview on page 1. The total reaches the label through posted events, so
    // it may arrive a little after the store is complete.
    QTRY_COMPARE(shown.child<QLabel>(u"Seite"_s)->text(), u"1 / 31"_s);
}

#include "tst_prevform.moc"

// Returns the test as a plain QObject, so a runner can execute it without knowing the class, which
// is declared only in this source. The object is created with new and belongs to the caller.
QObject *newPrevFormTest()
{
    return new TestPrevForm;
}
