/*
 * Qt Test cases for the dispatch dialog, which builds its radio buttons from two text files of a
 * temporary office. Each case writes its lists first and then constructs the dialog, because the
 * lists are read during construction and later changes to the files need a new dialog. The cases
 * cover parsing and preselection, accessible names, rereading, a missing list and cancelling by
 * keyboard.
 */
#include "dispatch/fversand.h"
#include "testsupport/messageanswers.h"
#include "testsupport/tempoffice.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using platform::MsgButton;

namespace {

QStringList strings(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// Keeps the order in which findChildren returns the buttons, so comparisons check the sequence of
// the items as well as their texts.
QStringList captions(QGroupBox *box)
{
    QStringList out;
    for (auto *radio : box->findChildren<QRadioButton *>())
        out.append(radio->text());
    return out;
}

} // namespace

class FversandTest : public QObject
{
    Q_OBJECT

private slots:
    void listsAndFirstItems()
    {
        testsupport::TempOffice office;
        office.write(QStringLiteral("txt/typen.txt"), "AZ\r\nBA\r\n");
        // CR, LF and CRLF each end a line here. The blank line after "Post" becomes a fourth item
        // with an empty caption, while the final line end adds no fifth.
        office.write(QStringLiteral("txt/angebot.txt"), "Fax\rEmail\nPost\r\n\r\n");
        dispatch::Tfversand dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Angebot versenden"));
        QCOMPARE(dialog.size(), QSize(276, 159));
        QCOMPARE(captions(dialog.typbox), strings({"AZ", "BA"}));
        QCOMPARE(captions(dialog.Versandbox), strings({"Fax", "Email", "Post", ""}));
        QCOMPARE(dialog.typIndex(), 0);
        QCOMPARE(dialog.typText(), QStringLiteral("AZ"));
        QCOMPARE(dialog.versandIndex(), 0);
        QVERIFY(dialog.OKBtn->isDefault());
    }

    // A screen reader names each group by its own title, not by the group around both.
    void groupsAreNamedByTheirTitles()
    {
        testsupport::TempOffice office;
        office.write(QStringLiteral("txt/typen.txt"), "AZ\r\n");
        office.write(QStringLiteral("txt/angebot.txt"), "Fax\r\n");
        dispatch::Tfversand dialog;
        const auto name = [](QWidget *widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        QCOMPARE(name(dialog.typbox), QStringLiteral("Typ"));
        QCOMPARE(name(dialog.Versandbox), QStringLiteral("Versand"));
        QCOMPARE(name(dialog.findChild<QGroupBox *>(QStringLiteral("GroupBox1"))),
                 QStringLiteral("Wählen Sie Typ und Versandart aus"));
    }

    void listsAreReadAtEveryOpening()
    {
        testsupport::TempOffice office;
        office.write(QStringLiteral("txt/typen.txt"), "AZ\r\n");
        office.write(QStringLiteral("txt/angebot.txt"), "Fax\r\n");
        {
            // The inner scope destroys this dialog before the list is rewritten, so the second one
            // starts from the file alone.
            dispatch::Tfversand dialog;
            QCOMPARE(captions(dialog.typbox), strings({"AZ"}));
        }
        office.write(QStringLiteral("txt/typen.txt"), "BA\r\nAZ\r\n");
        dispatch::Tfversand dialog;
        QCOMPARE(captions(dialog.typbox), strings({"BA", "AZ"}));
    }

    void unreadableListIsNamedAndOkStartsNothing()
    {
        testsupport::TempOffice office;
        office.write(QStringLiteral("txt/angebot.txt"), "Fax\r\n");
        testsupport::MessageAnswers answers;
        // The answer must be queued before the dialog exists, since the message about the missing
        // typen.txt appears inside the constructor.
        answers.setNextAnswer(MsgButton::Ok);
        dispatch::Tfversand dialog;
        QCOMPARE(answers.shown().size(), 1);
        QVERIFY2(answers.texts().first().contains(u"typen.txt"),
                 qPrintable(answers.texts().first()));
        QCOMPARE(captions(dialog.Versandbox), strings({"Fax"}));
        // The Versand list did load, yet none of its items is preselected when the other list
        // fails.
        QCOMPARE(dialog.versandIndex(), -1);
        answers.setNextAnswer(MsgButton::Ok);
        dialog.show();
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        QCOMPARE(answers.shown().size(), 2);
        // 0 is also the result of a dialog that was never closed, so the visibility check below is
        // what shows that OK left it open.
        QCOMPARE(dialog.result(), 0);
        QVERIFY(dialog.isVisible());
    }

    void escapeCancels()
    {
        testsupport::TempOffice office;
        office.write(QStringLiteral("txt/typen.txt"), "AZ\r\n");
        office.write(QStringLiteral("txt/angebot.txt"), "Fax\r\n");
        dispatch::Tfversand dialog;
        // Shown first so that the final visibility check proves something: a fresh dialog already
        // has the result Rejected.
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
};

// Lets other source files create the test although its class is defined only here. The object has
// no parent, so the caller owns it.
QObject *newFversandTest()
{
    return new FversandTest;
}

#include "tst_fversand.moc"
