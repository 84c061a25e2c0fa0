/*
 * Drives the admin window TForm1 as a user would, with mouse clicks and keys, and checks the tabs,
 * the editor, the status bar, the messages shown and the bytes left on disk. init builds a fresh
 * temporary folder with text files and an ini file and opens the window on it through makeForm,
 * and cleanup takes it down again. In between, a test queues its replies in m_answers before the
 * action that asks for them, because the messages come up while that action runs. Afterwards it
 * reads the messages back from shown() in the order they appeared. Tests that rewrite the ini file
 * can keep the open window, as the file is read again when another category is chosen.
 */
#include "tst_tform1.h"

#include "admin/messagedlg.h"
#include "admin/qttranslations.h"
#include "admin/tform1.h"
#include "admin/windowplacement.h"
#include "adminanswers.h"
#include "filebytes.h"
#include "testsupport/keyboard.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>

using namespace admin;
using namespace Qt::StringLiterals;

namespace {

// The bytes as they lie on disk, with CR LF. The editor shows the same text with a plain line
// feed, so textA is compared there as "Inhalt A\nZeile 2\n". textC has no break at its end, which
// must not gain one.
const QByteArray textA = "Inhalt A\r\nZeile 2\r\n";
const QByteArray textB = "Inhalt B\r\n";
const QByteArray textC = "Inhalt C";
// 250 characters are few enough for init to create the file, yet failedSave expects saving under
// this name to fail as too long. Another length could upset one side or the other.
const QString longName = QString(250, QLatin1Char('l'));

} // namespace

// Defaulted here and not in the class, because the members held by unique_ptr need their full
// types when they are destroyed, and the headers for these are included above.
TestTForm1::TestTForm1() = default;
TestTForm1::~TestTForm1() = default;

QString TestTForm1::file(const QString &name) const
{
    // Joins the name to the temporary folder without looking whether it exists, so it also serves
    // for files that must be absent. It needs m_dir, which lives from init to cleanup.
    return m_dir->filePath(name);
}

QTabBar *TestTForm1::control() const
{
    // Looked up anew at each call, by object name, since makeForm and demoOffice replace the
    // window. The form keeps ownership, so a pointer from here must not outlive it.
    return m_form->findChild<QTabBar *>(u"control"_s);
}

QPlainTextEdit *TestTForm1::memo() const
{
    return m_form->findChild<QPlainTextEdit *>(u"memo"_s);
}

// The office of every test: category 0 with two readable files and three that cannot be read,
// category 1 with a caption in Windows-1252, category 5 with a file that cannot be replaced.
void TestTForm1::init()
{
    // The folder comes first, as file() and the paths in the ini text are built from it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeBytes(file(u"a.txt"_s), textA));
    QVERIFY(writeBytes(file(u"b.txt"_s), textB));
    QVERIFY(writeBytes(file(u"c.txt"_s), textC));
    QVERIFY(writeBytes(file(longName), textA));
    QVERIFY(QDir(m_dir->path()).mkdir(u"ordner"_s));

    // The ini holds bytes, not Unicode, so the path goes in with the local encoding.
    const QByteArray dir = m_dir->path().toLocal8Bit() + '/';
    // The section number is the category, and entry n has its caption under "nb" and its path
    // under "nd". Entry 1 becomes tab 0, so the missing file, the folder and the entry without a
    // path are tabs 2, 3 and 4. Several tests count on these positions, and on five tabs in
    // category 0.
    makeForm("[0]\r\n"
             "1b=Erste\r\n1d=" +
             dir +
             "a.txt\r\n"
             "2b=Zweite\r\n2d=" +
             dir +
             "b.txt\r\n"
             "3b=Fehlt\r\n3d=" +
             dir +
             "fehlt.txt\r\n"
             "4b=Ordner\r\n4d=" +
             dir +
             "ordner\r\n"
             "5b=Ohne Pfad\r\n"
             "[1]\r\n"
             "1b=Gru\xdf\r\n1d=" +
             dir +
             "c.txt\r\n"
             "[5]\r\n"
             "1b=Lang\r\n1d=" +
             dir + longName.toLatin1() +
             "\r\n"
             "2b=Zweite\r\n2d=" +
             dir + "b.txt\r\n");
}

void TestTForm1::makeForm(const QByteArray &ini)
{
    // The old window goes before its answers and its ini file are replaced.
    m_form.reset();
    m_answers = std::make_unique<AdminAnswers>();
    // The ini file has to be there before the window is built on it. A failing QVERIFY leaves this
    // helper but not its caller, which runs on with the test already marked as failed.
    QVERIFY(writeBytes(file(u"velmaroadmin.ini"_s), ini));
    m_form = std::make_unique<TForm1>(file(u"velmaroadmin.ini"_s));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestTForm1::cleanup()
{
    // The counts are taken first and compared last: a failing QCOMPARE returns at once, and the
    // window, the answers and the folder would otherwise stay behind for the next test. Both
    // counts must be 0, so a test that queues an answer no message uses up fails here.
    const int unexpected = m_answers->unexpected();
    const int pending = m_answers->pendingAnswers();
    m_form.reset();
    m_answers.reset();
    m_dir.reset();
    QCOMPARE(unexpected, 0);
    QCOMPARE(pending, 0);
}

void TestTForm1::chooseCategory(int index)
{
    // The buttons are named by category number, "Wahl0" to "Wahl6". A real click is sent, so the
    // choice takes the same way through the window as a user's.
    auto *item = m_form->findChild<QRadioButton *>(u"Wahl%1"_s.arg(index));
    QVERIFY(item);
    // Only the circle and the caption take a click, not the empty rest of the item.
    QStyleOptionButton option;
    // initFrom takes over the general widget state but not the caption. Without the text the style
    // would work out the click area for a button with no caption.
    option.initFrom(item);
    option.text = item->text();
    const QRect clickable =
        item->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, item);
    QTest::mouseClick(item, Qt::LeftButton, {}, clickable.center());
}

void TestTForm1::chooseTab(int index)
{
    // An index past the end has no tab rectangle, and the click would land somewhere else without
    // a word. Clicking the tab already shown is no switch.
    QVERIFY(index < control()->count());
    QTest::mouseClick(control(), Qt::LeftButton, {}, control()->tabRect(index).center());
}

// The window's 766 x 480 hold the frame and title bar; the whole stands centred.
void TestTForm1::placementCountsTheFrame_data()
{
    // The margins run left, top, right, bottom. For "title bar" the whole window starts at (1920 -
    // 766) / 2 = 577 and (1080 - 480) / 2 = 300. The frame moves the client area to 578, 325 and
    // leaves it 766 - 2 = 764 by 480 - 26 = 454.
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("client");
    QTest::newRow("title bar") << QMargins(1, 25, 1, 1) << QRect(0, 0, 1920, 1080)
                               << QRect(578, 325, 764, 454);
    // A screen that doesn't start at 0 shows whether its offset is counted: 1920 + (1280 - 766) /
    // 2 + 4 = 2181.
    QTest::newRow("second screen")
        << QMargins(4, 30, 4, 4) << QRect(1920, 0, 1280, 1024) << QRect(2181, 302, 758, 446);
    QTest::newRow("no frame") << QMargins() << QRect(0, 0, 1024, 768) << QRect(129, 144, 766, 480);
}

void TestTForm1::placementCountsTheFrame()
{
    QFETCH(QMargins, frame);
    QFETCH(QRect, screen);
    QFETCH(QRect, client);
    // Works on plain numbers without a window, so the frame sizes don't depend on the desktop the
    // tests run on.
    QCOMPARE(admin::centredClientGeometry(QSize(766, 480), frame, screen), client);
}

void TestTForm1::typeAtStart(const QString &text)
{
    // Ctrl+Home puts the cursor before the first character, so the typed text leads the file and
    // the expected bytes are simply the text plus the old content. With no text it just places the
    // cursor, which the pasting tests use.
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(memo(), text);
}

void TestTForm1::startState()
{
    QCOMPARE(m_form->windowTitle(), u"Velmaro - Administration"_s);
    // 766 x 480 is the whole window, frame included, and the whole is centred.
    QCOMPARE(m_form->frameGeometry().size(), QSize(766, 480));
    QCOMPARE(m_form->frameGeometry().center(),
             QGuiApplication::primaryScreen()->geometry().center());

    auto *wahl = m_form->findChild<QGroupBox *>(u"Wahl"_s);
    QVERIFY(wahl);
    QCOMPARE(wahl->title(), u"Kategorie"_s);
    QCOMPARE(wahl->height(), 145);
    QCOMPARE(m_form->findChild<QWidget *>(u"Panel1"_s)->width(), 146);
    // The order counts: the position in this list is the category number that chooseCategory and
    // the ini sections use.
    const QStringList expected{u"Ini-Datei"_s,          u"Texte Anschreiben"_s,   u"Texte Fax-AB"_s,
                               u"Texte Rechnungsfuß"_s, u"Texte Rechnungskopf"_s, u"Standorte"_s,
                               u"Zeitungen"_s};
    const auto items = wahl->findChildren<QRadioButton *>();
    QCOMPARE(items.size(), expected.size());
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items.at(i)->text(), expected.at(i));
        QVERIFY(!items.at(i)->isChecked());
    }

    auto *save = m_form->findChild<QPushButton *>(u"save"_s);
    QCOMPARE(save->text(), u"Speichern"_s);
    QVERIFY(!save->icon().isNull());

    // Before a category is chosen the editor shows a hint. It is disabled, so that the hint can't
    // be edited or taken for file content.
    QVERIFY(!memo()->isEnabled());
    QCOMPARE(memo()->toPlainText(), u"\n\n   Wählen Sie links die Kategorie aus!"_s);
    QCOMPARE(memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(control()->count(), 0);
    auto *status = m_form->findChild<QStatusBar *>(u"Status"_s);
    QVERIFY(status);
    QCOMPARE(status->geometry().bottom(), m_form->rect().bottom());
    // Direct children only, so that labels nested deeper in the status bar don't upset the count
    // of two panels.
    const auto panels = status->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), 2);
    QCOMPARE(panels.at(0)->width(), 120);
    QVERIFY(panels.at(1)->width() >= 50);
    QCOMPARE(panels.at(0)->text(), m_form->statusText(0));
    QVERIFY(!m_form->statusText(0).isEmpty());
    QCOMPARE(m_form->statusText(1), QString());

    // With no file open, saving and closing must pass without any message.
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(m_form->close());
    QVERIFY(m_answers->shown().isEmpty());
}

void TestTForm1::entriesGiveTabs_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("captions");

    // Reading stops at the first missing number: 3 is absent, so entry 4 gets no tab although it
    // is complete.
    QTest::newRow("1b 1d 2b 2d 4b 4d") << QByteArray("1b=Eins\n1d=a.txt\n2b=Zwei\n2d=b.txt\n"
                                                     "4b=Vier\n4d=c.txt\n")
                                       << QStringList{u"Eins"_s, u"Zwei"_s};
    // A caption of "*" ends the list just as a missing one does, even with a path beside it, and
    // entry 3 is not reached.
    QTest::newRow("star ends the category")
        << QByteArray("1b=Eins\n1d=a.txt\n2b=*\n2d=b.txt\n3b=Drei\n3d=c.txt\n")
        << QStringList{u"Eins"_s};
    // One entry more than the limit: 21 go into the ini text, 20 captions are expected.
    QByteArray many;
    QStringList captions;
    for (int n = 1; n <= 21; ++n) {
        many += QByteArray::number(n) + "b=T" + QByteArray::number(n) + "\n" +
                QByteArray::number(n) + "d=a.txt\n";
        if (n <= 20)
            captions << u"T%1"_s.arg(n);
    }
    QTest::newRow("21 entries give 20") << many << captions;
}

void TestTForm1::entriesGiveTabs()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, captions);

    // Relative paths count from the working folder.
    const QString before = QDir::currentPath();
    // The folder changes before the category is chosen, since that is when "a.txt" is opened. It
    // is put back before the first comparison, because a failing QCOMPARE would return and leave
    // the other tests in the wrong folder.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    makeForm("[0]\n" + section);
    chooseCategory(0);
    QDir::setCurrent(before);

    QStringList tabs;
    for (int i = 0; i < control()->count(); ++i)
        tabs << control()->tabText(i);
    QCOMPARE(tabs, captions);
    // Choosing a category opens its first file at once, without a click on a tab.
    QCOMPARE(control()->currentIndex(), 0);
    QCOMPARE(memo()->toPlainText(), u"Inhalt A\nZeile 2\n"_s);
    QVERIFY(memo()->isEnabled());
}

void TestTForm1::categoryWithoutEntries()
{
    // The ini has no section 2. The window must then hold no file: no tab, currentTab at -1, a
    // disabled editor with some hint in it, and a save button that asks nothing.
    chooseCategory(2);
    QCOMPARE(control()->count(), 0);
    QVERIFY(!memo()->isEnabled());
    QVERIFY(!memo()->toPlainText().trimmed().isEmpty());
    QCOMPARE(m_form->currentTab(), -1);
    QTest::mouseClick(m_form->findChild<QPushButton *>(u"save"_s), Qt::LeftButton);
    QVERIFY(m_answers->shown().isEmpty());

    chooseCategory(0);
    // The three entries that cannot be read get tabs as well; reading a file waits until its tab
    // is shown.
    QCOMPARE(control()->count(), 5);
    QVERIFY(memo()->isEnabled());
    QCOMPARE(memo()->toPlainText(), u"Inhalt A\nZeile 2\n"_s);

    // Leaving a category with files for one without: the edit is offered, then nothing is held.
    typeAtStart(u"X"_s);
    m_answers->setNextAnswer(MsgButton::No);
    chooseCategory(3);
    QCOMPARE(m_answers->shown().size(), 1);
    QCOMPARE(control()->count(), 0);
    QVERIFY(!memo()->isEnabled());
    QVERIFY(!m_form->changed());
    QVERIFY(m_form->close());
    QCOMPARE(readBytes(file(u"a.txt"_s)), textA);
}

// Loading sets the editor's text, and that must not count as an edit. Otherwise each switch here
// would bring up a question.
void TestTForm1::switchTabWithoutEditAsksNothing()
{
    chooseCategory(0);
    QCOMPARE(memo()->toPlainText(), u"Inhalt A\nZeile 2\n"_s);
    QVERIFY(!m_form->changed());
    QCOMPARE(m_form->statusText(1), QString());

    chooseTab(1);
    QCOMPARE(m_form->currentTab(), 1);
    QCOMPARE(memo()->toPlainText(), u"Inhalt B\n"_s);
    QCOMPARE(m_form->statusText(1), QString());
    chooseCategory(1);
    QCOMPARE(memo()->toPlainText(), u"Inhalt C"_s);
    QVERIFY(m_answers->shown().isEmpty());
    QCOMPARE(readBytes(file(u"a.txt"_s)), textA);
    QCOMPARE(readBytes(file(u"b.txt"_s)), textB);
}

void TestTForm1::editThenSwitch_data()
{
    QTest::addColumn<bool>("byCategory");
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<int>("editedTab");

    // The second tab is edited only in the category rows: a tab switch goes to tab 1, and from
    // there it would be no switch at all.
    QTest::newRow("tab, yes") << false << MsgButton::Yes << 0;
    QTest::newRow("tab, no") << false << MsgButton::No << 0;
    QTest::newRow("category, yes") << true << MsgButton::Yes << 0;
    QTest::newRow("category, no") << true << MsgButton::No << 0;
    // The question and the file are still those of the tab shown, not of the first tab.
    QTest::newRow("category from second tab, yes") << true << MsgButton::Yes << 1;
    QTest::newRow("category from second tab, no") << true << MsgButton::No << 1;
}

void TestTForm1::editThenSwitch()
{
    QFETCH(bool, byCategory);
    QFETCH(MsgButton, answer);
    QFETCH(int, editedTab);
    const QString caption = editedTab == 0 ? u"Erste"_s : u"Zweite"_s;
    const QString name = editedTab == 0 ? u"a.txt"_s : u"b.txt"_s;
    const QByteArray content = editedTab == 0 ? textA : textB;

    chooseCategory(0);
    if (editedTab > 0)
        chooseTab(editedTab);
    typeAtStart(u"Neu "_s);
    QVERIFY(m_form->changed());
    QCOMPARE(m_form->statusText(1), u"Geändert"_s);

    // The answer is queued before the switch, as the question comes up inside the click.
    m_answers->setNextAnswer(answer);
    if (byCategory)
        chooseCategory(1);
    else
        chooseTab(1);

    QCOMPARE(m_answers->shown().size(), 1);
    const ShownMessage &question = m_answers->shown().front();
    QCOMPARE(question.text, u"Soll %1 (%2) gesepeichert werden?"_s.arg(caption, file(name)));
    QCOMPARE(question.kind, MsgKind::Confirmation);
    QCOMPARE(question.caption, u"Bestätigung"_s);
    QCOMPARE(question.buttonTexts, (QStringList{u"&Ja"_s, u"&Nein"_s}));

    // Yes writes the edit to the file that was shown, No leaves its bytes alone. The other file
    // must stay as it was either way, which would show a save that went to the new tab's path.
    QCOMPARE(readBytes(file(name)), answer == MsgButton::Yes ? "Neu " + content : content);
    QCOMPARE(readBytes(file(editedTab == 0 ? u"b.txt"_s : u"a.txt"_s)),
             editedTab == 0 ? textB : textA);
    QCOMPARE(memo()->toPlainText(), byCategory ? u"Inhalt C"_s : u"Inhalt B\n"_s);
    QCOMPARE(m_form->statusText(1), QString());
    QVERIFY(!m_form->changed());
    // The switch has settled the edit, so closing has nothing left to ask and the count stays at
    // one.
    QVERIFY(m_form->close());
    QCOMPARE(m_answers->shown().size(), 1);
}

void TestTForm1::saveTwiceAsksOnce_data()
{
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<QString>("state");
    QTest::newRow("yes") << MsgButton::Yes << u"Gespeichert"_s;
    // After No the panel goes on reading "Geändert", although the edit is no longer offered for
    // saving. The panel and the question are therefore separate matters.
    QTest::newRow("no") << MsgButton::No << u"Geändert"_s;
}

void TestTForm1::saveTwiceAsksOnce()
{
    QFETCH(MsgButton, answer);
    QFETCH(QString, state);

    chooseCategory(0);
    typeAtStart(u"X"_s);
    auto *save = m_form->findChild<QPushButton *>(u"save"_s);
    m_answers->setNextAnswer(answer);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(m_form->statusText(1), state);
    // The second click finds nothing to offer. An extra question would raise the count, and no
    // answer is queued for it.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(m_answers->shown().size(), 1);
    QCOMPARE(m_form->statusText(1), state);
    QCOMPARE(readBytes(file(u"a.txt"_s)),
             answer == MsgButton::Yes ? QByteArray("XInhalt A\r\nZeile 2\r\n") : textA);

    // After No the edit stays in the editor, unmarked: a switch leaves it without asking.
    QCOMPARE(memo()->toPlainText(), u"XInhalt A\nZeile 2\n"_s);
    chooseTab(1);
    QCOMPARE(m_answers->shown().size(), 1);
    QCOMPARE(m_form->statusText(1), QString());

    // A new edit asks again.
    typeAtStart(u"Y"_s);
    m_answers->setNextAnswer(MsgButton::No);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(m_answers->shown().size(), 2);
    QCOMPARE(m_answers->shown().back().text,
             u"Soll Zweite (%1) gesepeichert werden?"_s.arg(file(u"b.txt"_s)));
}

void TestTForm1::closeWithChangesAsksOnce_data()
{
    QTest::addColumn<MsgButton>("answer");
    QTest::newRow("yes") << MsgButton::Yes;
    QTest::newRow("no") << MsgButton::No;
}

void TestTForm1::closeWithChangesAsksOnce()
{
    QFETCH(MsgButton, answer);

    chooseCategory(0);
    chooseTab(1);
    typeAtStart(u"Z"_s);
    m_answers->setNextAnswer(answer);
    // The window closes after Yes and after No alike. Closing is refused when a save fails or is
    // broken off, as failedSave and unmappableCharacters show.
    QVERIFY(m_form->close());
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_answers->shown().size(), 1);
    QCOMPARE(m_answers->shown().front().text,
             u"Soll Zweite (%1) gesepeichert werden?"_s.arg(file(u"b.txt"_s)));
    QCOMPARE(readBytes(file(u"b.txt"_s)),
             answer == MsgButton::Yes ? QByteArray("ZInhalt B\r\n") : textB);
    QCOMPARE(readBytes(file(u"a.txt"_s)), textA);
}

void TestTForm1::savedWithCrLf_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("saved");

    // Each kind of break becomes one CR LF. In the mixed row the existing pair is not doubled, the
    // lone LF and the lone CR each become a pair, and "vier" gains no break at the end.
    QTest::newRow("lone LF") << QByteArray("eins\nzwei\n\ndrei\n")
                             << QByteArray("Xeins\r\nzwei\r\n\r\ndrei\r\n");
    QTest::newRow("lone CR") << QByteArray("eins\rzwei\r") << QByteArray("Xeins\r\nzwei\r\n");
    QTest::newRow("mixed, no break at end")
        << QByteArray("eins\r\nzwei\ndrei\rvier") << QByteArray("Xeins\r\nzwei\r\ndrei\r\nvier");
    QTest::newRow("empty file") << QByteArray() << QByteArray("X");
    // The letter e is written as \x65 because a hex escape takes in all hex digits that follow, so
    // "\xdfe" would be read as one escape. The byte \xa0 is a no-break space, which Qt's
    // toPlainText turns into an ordinary space. A save built on that text would change the file.
    QTest::newRow("windows-1252 kept") << QByteArray("Gr\xfc\xdf\x65\xa0\x80\x81\n")
                                       << QByteArray("XGr\xfc\xdf\x65\xa0\x80\x81\r\n");
    // Tabs, control characters and NUL pass the editor unchanged: an edit elsewhere spoils none.
    QByteArray all;
    // CR and LF are left out because they would be rewritten as pairs, which leaves 254 bytes.
    // They are appended one by one, so the NUL counts as content and doesn't end the array.
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            all.append(char(b));
    }
    QTest::newRow("every other byte kept") << all << "X" + all;
}

void TestTForm1::savedWithCrLf()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, saved);

    // Written before the tab is opened, as the content is read at that moment.
    QVERIFY(writeBytes(file(u"b.txt"_s), content));
    chooseCategory(0);
    chooseTab(1);
    typeAtStart(u"X"_s);
    m_answers->setNextAnswer(MsgButton::Yes);
    QTest::mouseClick(m_form->findChild<QPushButton *>(u"save"_s), Qt::LeftButton);
    QCOMPARE(readBytes(file(u"b.txt"_s)), saved);
    QCOMPARE(m_form->statusText(1), u"Gespeichert"_s);
}

void TestTForm1::sameCategoryAgainLoadsNothing()
{
    chooseCategory(0);
    chooseTab(1);
    typeAtStart(u"X"_s);
    // Both files change behind the window's back, so a reload of either tab would show as "anders"
    // in the editor.
    QVERIFY(writeBytes(file(u"a.txt"_s), "anders\r\n"));
    QVERIFY(writeBytes(file(u"b.txt"_s), "anders\r\n"));

    // A click on the category already chosen must keep the second tab, the unsaved edit and its
    // mark, and ask nothing.
    chooseCategory(0);
    QVERIFY(m_answers->shown().isEmpty());
    QCOMPARE(m_form->currentTab(), 1);
    QCOMPARE(control()->currentIndex(), 1);
    QCOMPARE(memo()->toPlainText(), u"XInhalt B\n"_s);
    QVERIFY(m_form->changed());
    QCOMPARE(m_form->statusText(1), u"Geändert"_s);

    m_answers->setNextAnswer(MsgButton::No);
    QVERIFY(m_form->close());
    QCOMPARE(m_answers->shown().size(), 1);
}

void TestTForm1::everySwitchReadsFromDisk()
{
    chooseCategory(0);
    // The file changes while its tab is open. Going away and back must show the new content, so no
    // text may be kept from the first reading.
    QVERIFY(writeBytes(file(u"a.txt"_s), "neu A\r\n"));
    chooseTab(1);
    chooseTab(0);
    QCOMPARE(memo()->toPlainText(), u"neu A\n"_s);

    QVERIFY(writeBytes(file(u"a.txt"_s), "noch einmal A\r\n"));
    chooseCategory(1);
    chooseCategory(0);
    QCOMPARE(memo()->toPlainText(), u"noch einmal A\n"_s);

    // The ini file, too, is read again at every choice of a category.
    QVERIFY(writeBytes(file(u"velmaroadmin.ini"_s),
                       "[1]\r\n1b=Neu\r\n1d=" + m_dir->path().toLocal8Bit() + "/b.txt\r\n"));
    chooseCategory(1);
    QCOMPARE(control()->count(), 1);
    QCOMPARE(control()->tabText(0), u"Neu"_s);
    QCOMPARE(memo()->toPlainText(), u"Inhalt B\n"_s);
    QVERIFY(m_answers->shown().isEmpty());
}

void TestTForm1::failedSave_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Speichern") << u"save"_s;
    QTest::newRow("tab switch") << u"tab"_s;
    QTest::newRow("category switch") << u"category"_s;
    QTest::newRow("close") << u"close"_s;
}

void TestTForm1::failedSave()
{
    QFETCH(QString, action);

    // Category 5 has the file with the long name, which can be read but not replaced.
    chooseCategory(5);
    QCOMPARE(memo()->toPlainText(), u"Inhalt A\nZeile 2\n"_s);
    typeAtStart(u"Verloren? "_s);
    const QString edited = memo()->toPlainText();

    // Two messages will come: the question, answered Yes, and then the error, acknowledged with
    // OK. The answers are used in the order they are set.
    m_answers->setNextAnswer(MsgButton::Yes);
    m_answers->setNextAnswer(MsgButton::Ok);
    auto *save = m_form->findChild<QPushButton *>(u"save"_s);
    if (action == u"save"_s)
        QTest::mouseClick(save, Qt::LeftButton);
    else if (action == u"tab"_s)
        chooseTab(1);
    else if (action == u"category"_s)
        chooseCategory(0);
    else
        QVERIFY(!m_form->close());

    QCOMPARE(m_answers->shown().size(), 2);
    const ShownMessage &error = m_answers->shown().back();
    QCOMPARE(error.kind, MsgKind::Error);
    QCOMPARE(error.caption, u"Fehler"_s);
    QCOMPARE(error.buttonTexts, QStringList{u"OK"_s});
    QCOMPARE(error.text, u"Die Datei \"%1\" kann nicht gespeichert werden: Der Dateiname ist zu "
                         u"lang."_s.arg(file(longName)));

    // From here on the failed save must look as if the action had not been tried. The old bytes
    // are on disk, the edit is still in the editor and marked, and category, tabs and window are
    // unchanged, even where the radio button or tab had already been clicked.
    QCOMPARE(readBytes(file(longName)), textA);
    QVERIFY(m_form->isVisible());
    QCOMPARE(memo()->toPlainText(), edited);
    QVERIFY(m_form->changed());
    QCOMPARE(m_form->statusText(1), u"Geändert"_s);
    QVERIFY(m_form->findChild<QRadioButton *>(u"Wahl5"_s)->isChecked());
    QVERIFY(!m_form->findChild<QRadioButton *>(u"Wahl0"_s)->isChecked());
    QCOMPARE(control()->count(), 2);
    QCOMPARE(control()->tabText(0), u"Lang"_s);
    QCOMPARE(control()->currentIndex(), 0);
    QCOMPARE(m_form->currentTab(), 0);
    // Five files are those from init: a.txt, b.txt, c.txt, the long name and the ini file. A sixth
    // would be something the failed save left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 5);

    // The text is still offered; No gives it up and the user is free to go on.
    m_answers->setNextAnswer(MsgButton::No);
    chooseTab(1);
    QCOMPARE(m_answers->shown().size(), 3);
    QCOMPARE(memo()->toPlainText(), u"Inhalt B\n"_s);
    QCOMPARE(readBytes(file(longName)), textA);
}

void TestTForm1::unmappableCharacters_data()
{
    QTest::addColumn<bool>("bySwitch");
    QTest::addColumn<MsgButton>("answer");
    QTest::newRow("Speichern, yes") << false << MsgButton::Yes;
    QTest::newRow("Speichern, no") << false << MsgButton::No;
    QTest::newRow("tab switch, yes") << true << MsgButton::Yes;
    QTest::newRow("tab switch, no") << true << MsgButton::No;
}

void TestTForm1::unmappableCharacters()
{
    QFETCH(bool, bySwitch);
    QFETCH(MsgButton, answer);

    // Such characters come in by pasting, as no German keyboard types them.
    chooseCategory(0);
    // The arrow U+2192 has no place in Windows-1252, so it can't be written as it is.
    QApplication::clipboard()->setText(u"Pfeil \u2192 "_s);
    typeAtStart(QString());
    QTest::keyClick(memo(), Qt::Key_V, Qt::ControlModifier);
    const QString edited = u"Pfeil \u2192 Inhalt A\nZeile 2\n"_s;
    QCOMPARE(memo()->toPlainText(), edited);

    // The first answer agrees to save, the second replies to the warning about the character. The
    // rows differ in the second alone.
    m_answers->setNextAnswer(MsgButton::Yes);
    m_answers->setNextAnswer(answer);
    if (bySwitch)
        chooseTab(1);
    else
        QTest::mouseClick(m_form->findChild<QPushButton *>(u"save"_s), Qt::LeftButton);

    QCOMPARE(m_answers->shown().size(), 2);
    const ShownMessage &warning = m_answers->shown().back();
    QCOMPARE(warning.kind, MsgKind::Warning);
    QCOMPARE(warning.buttonTexts, (QStringList{u"&Ja"_s, u"&Nein"_s}));
    QVERIFY2(warning.text.contains(file(u"a.txt"_s)), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(u"U+2192"_s), qPrintable(warning.text));

    if (answer == MsgButton::Yes) {
        // Agreed: the character is lost in the file as a question mark, and the rest is saved as
        // usual with CR LF.
        QCOMPARE(readBytes(file(u"a.txt"_s)), QByteArray("Pfeil ? Inhalt A\r\nZeile 2\r\n"));
        QVERIFY(!m_form->changed());
        QCOMPARE(m_form->currentTab(), bySwitch ? 1 : 0);
        QCOMPARE(m_form->statusText(1), bySwitch ? QString() : u"Gespeichert"_s);
        QVERIFY(m_form->close());
        return;
    }
    // Declined: nothing written, and the action stops with the text still marked.
    QCOMPARE(readBytes(file(u"a.txt"_s)), textA);
    QVERIFY(m_form->changed());
    QCOMPARE(m_form->statusText(1), u"Geändert"_s);
    QCOMPARE(m_form->currentTab(), 0);
    QCOMPARE(control()->currentIndex(), 0);
    QCOMPARE(memo()->toPlainText(), edited);
    // Declining the warning differs from No at the first question: the edit is still marked, so
    // closing asks a third time. This No gives the edit up, and the window closes.
    m_answers->setNextAnswer(MsgButton::No);
    QVERIFY(m_form->close());
    QCOMPARE(m_answers->shown().size(), 3);
    QCOMPARE(readBytes(file(u"a.txt"_s)), textA);
}

void TestTForm1::unreadableFileGetsNoOtherText_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("path");
    // Tabs count from 0, so entry 3 of the ini is tab 2. The "*" row is the entry without a path,
    // and the error message shows that "*" in place of a path.
    QTest::newRow("missing file") << 2 << u"fehlt.txt"_s;
    QTest::newRow("folder") << 3 << u"ordner"_s;
    QTest::newRow("no path key") << 4 << u"*"_s;
}

void TestTForm1::unreadableFileGetsNoOtherText()
{
    QFETCH(int, tab);
    QFETCH(QString, path);
    const QString shownPath = path == u"*"_s ? path : file(path);
    // Where the file system allows a file named "*", a missing path key still names none.
    QVERIFY(writeBytes(file(u"*"_s), "Stern\r\n"));
    const QString before = QDir::currentPath();
    // The working folder moves to where the file "*" lies. If the missing path were opened as a
    // relative name, its content "Stern" would turn up in the editor.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // The many checks below can return early, and the guard puts the folder back in that case too.
    auto restore = qScopeGuard([&] { QDir::setCurrent(before); });

    chooseCategory(0);
    // An edit in the first file makes the switch ask before the error appears. It also shows that
    // "Fremd" doesn't carry over into the tab that can't be read.
    typeAtStart(u"Fremd "_s);
    m_answers->setNextAnswer(MsgButton::No);
    m_answers->setNextAnswer(MsgButton::Ok);
    chooseTab(tab);

    QCOMPARE(m_answers->shown().size(), 2);
    const ShownMessage &error = m_answers->shown().back();
    QCOMPARE(error.kind, MsgKind::Error);
    QCOMPARE(error.text, u"Die Datei \"%1\" kann nicht gelesen werden."_s.arg(shownPath));
    // Unlike a failed save, a failed read doesn't hold the user back: the new tab is current, but
    // empty and disabled, so there is no text that could be written to its path.
    QCOMPARE(m_form->currentTab(), tab);
    QCOMPARE(control()->currentIndex(), tab);
    QCOMPARE(memo()->toPlainText(), QString());
    QVERIFY(!memo()->isEnabled());
    QVERIFY(!m_form->changed());
    QCOMPARE(m_form->statusText(1), QString());

    // Nothing can be typed, saved or offered on closing.
    QTest::keyClicks(memo(), u"Fremd"_s);
    QCOMPARE(memo()->toPlainText(), QString());
    QTest::mouseClick(m_form->findChild<QPushButton *>(u"save"_s), Qt::LeftButton);
    chooseTab(0);
    QCOMPARE(memo()->toPlainText(), u"Inhalt A\nZeile 2\n"_s);
    QVERIFY(memo()->isEnabled());
    QVERIFY(m_form->close());
    QCOMPARE(m_answers->shown().size(), 2);

    QCOMPARE(readBytes(file(u"*"_s)), QByteArray("Stern\r\n"));
    // Back in the old folder early, so that the check for "*" below looks there and not at the
    // file written above.
    QDir::setCurrent(before);
    restore.dismiss();
    QVERIFY(!QFile::exists(file(u"fehlt.txt"_s)));
    QVERIFY(!QFile::exists(u"*"_s));
    QVERIFY(QFileInfo(file(u"ordner"_s)).isDir());
    // Hidden entries are listed too, so a leftover whose name begins with a dot would be noticed.
    QCOMPARE(
        QDir(file(u"ordner"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    QCOMPARE(readBytes(file(u"a.txt"_s)), textA);
}

void TestTForm1::longLineScrollsSideways()
{
    // A file without line breaks: wrapping its one line would hold the window for a time that
    // grows with the square of its length, so the line is never laid out wrapped, not even
    // while it comes in.
    const QByteArray line(20000, 'x');
    QVERIFY(writeBytes(file(u"lang.txt"_s), line));
    const QByteArray dir = m_dir->path().toLocal8Bit() + '/';
    // The open window takes up this new ini text when category 6 is chosen below.
    QVERIFY(writeBytes(file(u"velmaroadmin.ini"_s), "[6]\r\n1b=Lang\r\n1d=" + dir +
                                                        "lang.txt\r\n2b=Kurz\r\n2d=" + dir +
                                                        "b.txt\r\n"));
    bool wrappedWhileLong = false;
    QPlainTextEdit *edit = memo();
    // Checking the wrap mode after loading would miss a moment of wrapping, so the document is
    // watched while the text comes in. characterCount includes the final paragraph mark: with the
    // whole line in, it is 20001 and exceeds 20000.
    const QMetaObject::Connection watch =
        connect(edit->document(), &QTextDocument::contentsChange, edit, [&] {
            if (edit->lineWrapMode() != QPlainTextEdit::NoWrap &&
                edit->document()->characterCount() > line.size())
                wrappedWhileLong = true;
        });
    chooseCategory(6);
    // The watcher refers to local variables, while the editor lives on until cleanup. It must be
    // cut off before this function ends.
    disconnect(watch);
    QCOMPARE(memo()->toPlainText(), QString::fromLatin1(line));
    QCOMPARE(memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!wrappedWhileLong);
    QVERIFY(!m_form->changed());

    // Ordinary lines wrap as before; a long line pasted into them stops the wrapping.
    chooseTab(1);
    // The wrap mode belongs to the text shown, not to the editor for good: a short file after the
    // long one brings wrapping back.
    QCOMPARE(memo()->toPlainText(), u"Inhalt B\n"_s);
    QCOMPARE(memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QApplication::clipboard()->setText(QString(20000, QLatin1Char('y')));
    typeAtStart(QString());
    QTest::keyClick(memo(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The 9 are the characters of "Inhalt B\n", with the line break counted once.
    QCOMPARE(memo()->toPlainText().size(), 20000 + 9);
}

void TestTForm1::tooLargeFileIsNotLoaded()
{
    // One byte above the limit of 16 MB: 16 * 1,048,576 + 1 = 16,777,217. Rounded that reads 16,0
    // MB, so the message gives the exact count as well.
    const qint64 size = 16 * 1024 * 1024 + 1;
    QFile big(file(u"gross.txt"_s));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // Setting the length is enough to make the file large, with no need to build its content in
    // memory.
    QVERIFY(big.resize(size));
    big.close();
    const QByteArray dir = m_dir->path().toLocal8Bit() + '/';
    QVERIFY(writeBytes(file(u"velmaroadmin.ini"_s), "[6]\r\n1b=Kurz\r\n1d=" + dir +
                                                        "b.txt\r\n2b=Gross\r\n2d=" + dir +
                                                        "gross.txt\r\n"));
    chooseCategory(6);
    typeAtStart(u"Fremd "_s);
    m_answers->setNextAnswer(MsgButton::No);
    m_answers->setNextAnswer(MsgButton::Ok);
    chooseTab(1);

    QCOMPARE(m_answers->shown().size(), 2);
    const ShownMessage &error = m_answers->shown().back();
    QCOMPARE(error.kind, MsgKind::Error);
    QCOMPARE(error.text, u"Die Datei \"%1\" ist mit 16,0 MB (16.777.217 Bytes) zu groß für den "
                         u"Editor, der Dateien bis 16 MB bearbeitet. Sie wird nicht geladen."_s.arg(
                             file(u"gross.txt"_s)));
    // The tab is switched all the same, with an empty, disabled editor, as for a file that can't
    // be read. The size check at the end of this block confirms that the file was not touched.
    QCOMPARE(m_form->currentTab(), 1);
    QCOMPARE(memo()->toPlainText(), QString());
    QVERIFY(!memo()->isEnabled());
    QVERIFY(!m_form->changed());
    QCOMPARE(QFileInfo(file(u"gross.txt"_s)).size(), size);

    chooseTab(0);
    QCOMPARE(memo()->toPlainText(), u"Inhalt B\n"_s);
    QCOMPARE(m_answers->shown().size(), 2);
}

void TestTForm1::demoOffice()
{
    const QString script = QStringLiteral(ADMIN_DEMO_SCRIPT);
    if (!QFileInfo(script).isExecutable())
        QSKIP("tools/admin-demo is not in this tree");
    // The folder name has an umlaut, so the script and the paths it puts into the ini file must
    // cope with characters beyond ASCII.
    const QString office = file(u"büro"_s);
    QVERIFY(QDir().mkpath(office + u"/txt"_s));
    QVERIFY(writeBytes(office + u"/kalvor.ini"_s, "[db]\r\nPath=daten/velmaro.db\r\n"));
    QVERIFY(writeBytes(office + u"/txt/typen.txt"_s, "AZ\r\nSO\r\n"));
    QVERIFY(writeBytes(office + u"/txt/angebot.txt"_s, "Fax\r\nEmail\r\nPost\r\n"));
    QProcess demo;
    demo.start(script, {office});
    // Waits up to 30 seconds; the ini file the window opens below has to be finished first.
    QVERIFY(demo.waitForFinished(30000));
    QCOMPARE(demo.exitCode(), 0);

    // makeForm is not used here, because it would write an ini text of its own. The window must
    // read the one in the office folder.
    m_form.reset();
    m_form = std::make_unique<TForm1>(office + u"/velmaroadmin.ini"_s);
    m_form->show();
    // Counts down so that the walk ends in category 0, where the edit below takes place. Each tab
    // on the way must hold a readable file with some text, and no message may appear.
    for (int category = 6; category >= 0; --category) {
        chooseCategory(category);
        QVERIFY2(control()->count() > 0, qPrintable(QString::number(category)));
        for (int tab = 0; tab < control()->count(); ++tab) {
            chooseTab(tab);
            QVERIFY(memo()->isEnabled());
            QVERIFY(!memo()->toPlainText().isEmpty());
        }
    }
    QVERIFY(m_answers->shown().isEmpty());

    // Category 0 ends on its first tab, kalvor.ini: an edit there is what kalvor reads next.
    chooseTab(0);
    QCOMPARE(control()->tabText(0), u"kalvor.ini"_s);
    QCOMPARE(memo()->toPlainText(), u"[db]\nPath=daten/velmaro.db\n"_s);
    memo()->setFocus();
    // The file ends with a line break, so text typed at its very end starts a new line inside the
    // [db] section. No break is added after it on saving.
    QTest::keyClick(memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo(), u"min=20000"_s);
    m_answers->setNextAnswer(MsgButton::Yes);
    QVERIFY(m_form->close());
    QCOMPARE(readBytes(office + u"/kalvor.ini"_s),
             QByteArray("[db]\r\nPath=daten/velmaro.db\r\nmin=20000"));
}

void TestTForm1::realMessageBox_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<MsgButton>("result");
    QTest::newRow("Ja") << u"&Ja"_s << MsgButton::Yes;
    QTest::newRow("Nein") << u"&Nein"_s << MsgButton::No;
    // This row names no button, so the poll finds none to click and presses Escape, which must
    // count as No.
    QTest::newRow("Esc") << QString() << MsgButton::No;
}

void TestTForm1::realMessageBox()
{
    QFETCH(QString, press);
    QFETCH(MsgButton, result);

    // The real box, without the answers of the fixture.
    setMessageHook({});
    QString title;
    QStringList buttons;
    QString text;
    // Polls for the box, so that the answer comes whenever the box is up.
    QTimer poll;
    // The timer is set up and started before messageDlg is called, as that call comes back only
    // once the box is answered. The tick runs inside the box's own event loop.
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        QMessageBox *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                box = b;
        }
        if (!box)
            return;
        // Stopped before the box is answered, so that a later tick doesn't collect the button
        // texts a second time.
        poll.stop();
        title = box->windowTitle();
        text = box->text();
        QAbstractButton *target = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            buttons << b->text();
            if (b->text() == press)
                target = b;
        }
        if (target)
            target->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    poll.start();
    const MsgButton answer =
        messageDlg(u"Frage?"_s, MsgKind::Confirmation, {MsgButton::Yes, MsgButton::No});
    // Replaced before the first comparison, since a failing QCOMPARE would return and skip it.
    m_answers = std::make_unique<AdminAnswers>();

    QCOMPARE(answer, result);
    QCOMPARE(title, u"Bestätigung"_s);
    QCOMPARE(text, u"Frage?"_s);
    // The order of the buttons in a box depends on the platform, so they are sorted before
    // comparing.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"&Ja"_s, u"&Nein"_s}));
}

// The focus starts on the first category; Tab goes down the panel, then to the tabs and the editor;
// in the open editor Tab is a character, as in any editor. Space and the arrow keys choose a
// category.
void TestTForm1::tabOrder_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("walk");
    // The walk begins with the widget that has the focus at the start. The disabled editor is
    // passed over, so three steps lead back to "Wahl0", and the category buttons take a single
    // stop together.
    QTest::newRow("at start, Tab")
        << false << false << QStringList{u"Wahl0"_s, u"save"_s, u"control"_s, u"Wahl0"_s};
    QTest::newRow("at start, Shift+Tab")
        << false << true << QStringList{u"Wahl0"_s, u"control"_s, u"save"_s, u"Wahl0"_s};
    // The last name repeats because Tab in the open editor types a character and the focus stays.
    // Shift+Tab does leave the editor, as the next row shows.
    QTest::newRow("file open, Tab")
        << true << false << QStringList{u"Wahl0"_s, u"save"_s, u"control"_s, u"memo"_s, u"memo"_s};
    QTest::newRow("file open, Shift+Tab")
        << true << true << QStringList{u"Wahl0"_s, u"memo"_s, u"control"_s, u"save"_s, u"Wahl0"_s};
}

void TestTForm1::tabOrder()
{
    QFETCH(bool, chosen);
    QFETCH(bool, backwards);
    QFETCH(QStringList, walk);
    m_form->activateWindow();
    // Without an active window the application has no focus widget, and the keys would have no
    // target.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), u"Wahl0"_s);
    if (chosen) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(m_form->currentTab(), 0);
        QVERIFY(memo()->isEnabled());
    }
    // The list includes the starting widget, so the number of key presses is one less than its
    // length.
    QCOMPARE(testsupport::tabWalk(int(walk.size()) - 1, backwards), walk);
}

void TestTForm1::arrowKeysChooseCategories()
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(control()->count(), 5);
    // Arrow keys in a group of radio buttons move the focus and the choice together, so the tabs
    // of category 1 appear without Space.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"Wahl1"_s);
    QCOMPARE(control()->count(), 1);
    // The ß is the single byte \xdf in the ini file, so this also checks that captions are read as
    // Windows-1252.
    QCOMPARE(control()->tabText(0), u"Gruß"_s);
}

// A user at the keyboard: Space on a category, typing, Shift+Tab back to "Speichern" and Space
// or Enter there saves.
void TestTForm1::saveByKeyboard_data()
{
    QTest::addColumn<int>("key");
    // A push button reacts to Space by itself, but to Enter only when it is a default or
    // auto-default button. The two Enter keys have different key codes, so each gets a row.
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestTForm1::saveByKeyboard()
{
    QFETCH(int, key);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(memo(), u"X"_s);
    // Two steps back from the editor: first the tab bar, then the save button, which keeps the
    // focus for the key below.
    QCOMPARE(testsupport::tabWalk(2, true).last(), u"save"_s);
    m_answers->setNextAnswer(MsgButton::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(m_answers->shown().size(), 1);
    QCOMPARE(m_form->statusText(1), u"Gespeichert"_s);
    QCOMPARE(readBytes(file(u"a.txt"_s)), QByteArray("XInhalt A\r\nZeile 2\r\n"));
}

// Qt's own texts, the editor's context menu and standard buttons, read German once the program's
// start-up has loaded Qt's translations.
void TestTForm1::qtTextsAreGerman()
{
    QVERIFY(admin::loadQtTranslations());
    // The translators hang on the application, which other tests share. Deleting a QTranslator
    // also removes it from the application, so the later tests see Qt's texts as before.
    const auto unload = qScopeGuard([] {
        qDeleteAll(
            QCoreApplication::instance()->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly));
    });
    chooseCategory(0);
    // The menu is made after the translations are loaded, as its texts are set on creation. The
    // caller owns it, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(memo()->createStandardContextMenu());
    const QStringList texts = testsupport::actionTexts(menu.get());
    QVERIFY2(texts.size() > 2, qPrintable(texts.join(u" | "_s)));
    // Compared by its beginning, since a shortcut may follow the caption.
    QVERIFY2(texts.at(0).startsWith(u"&Rückgängig"_s), qPrintable(texts.at(0)));
    QVERIFY2(texts.contains(u"Löschen"_s), qPrintable(texts.join(u" | "_s)));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), u"Abbrechen"_s);
}

QObject *newTForm1Test()
{
    // The object has no parent, so whoever calls this has to delete it.
    return new TestTForm1;
}
