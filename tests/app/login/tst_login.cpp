/*
 * Tests the login, the staff table and the staff tool against a temporary office folder. Tables
 * are built byte by byte and put into the folder; Office::login() then plays scripted entries
 * through the real password dialog into runLogin(). A test compares three results: the user or a
 * stop, the messages shown, and the bytes of the table afterwards. Dialog runner, hash cost,
 * message handler and open hook are process-wide, so a test that changes one has to put it back.
 * initTestCase() must run first, since it lowers the hash cost and makes the hash that many tables
 * use.
 */
#include "app/login.h"
#include "app/passworddlg.h"
#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "platform/core/errors.h"
#include "platform/text/ansitext.h"
#include "testsupport/keyboard.h"
#include "testsupport/messageanswers.h"
#include "testsupport/ordinaryuser.h"
#include "testsupport/tempoffice.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <optional>
#include <sodium.h>
#include <sys/stat.h>

using namespace app;
using platform::MsgButton;

namespace {

// A dBASE III table written byte by byte, independent of the class under test, so that tests can
// build old, narrow, broken and foreign tables alike.
struct DbfField
{
    // At most 11 bytes: in the 32-byte descriptor the type follows at byte 11 and would overwrite
    // the tail of a longer name.
    QByteArray name;
    char type = 'C';
    // Text fields may be up to 65535 wide, as buildDbf() stores two bytes for them; other types
    // get one byte, so at most 255.
    int width = 10;
};

struct DbfRecord
{
    QList<QByteArray> values; // one per field, already in Windows-1252
    // Becomes the first byte of the record, '*' for deleted and a blank otherwise. The values are
    // written either way, so a deleted row still takes its place in the file and in the record
    // count.
    bool deleted = false;
};

// Holds no counts or lengths: buildDbf() derives them from the two lists. A test that wants a
// damaged header therefore patches the finished bytes.
struct Dbf
{
    QList<DbfField> fields;
    QList<DbfRecord> records;
};

// Overwrites in place with the low byte first, so the array must already reach to at + bytes. A
// header length of 161 written in two bytes gives A1 00.
void putLe(QByteArray &b, int at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Lays out header, field descriptors, terminator, records and end mark in that order. The result
// depends on the argument alone, so two calls with the same table give equal bytes, which
// staffTool() uses to show that a file was not rewritten.
QByteArray buildDbf(const Dbf &dbf)
{
    // Starts at 1 for the deletion flag in front of the fields. The four usual fields give 1 + 20
    // + 20 + 5 + 128 = 174.
    int recordLength = 1;
    for (const auto &f : dbf.fields)
        recordLength += f.width;
    // 32 bytes of header, 32 for each field and one for the terminator: four fields give 161,
    // which is also the offset of the first record.
    const int headerLength = 32 + 32 * int(dbf.fields.size()) + 1;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    // Bytes 1 to 3 are the day of the last change as year, month and day. They are constant here,
    // because today's values would make equal tables differ from one run to the next.
    out[1] = 99;
    out[2] = 4;
    out[3] = 1;
    // Deleted records count as well, since they still occupy their place in the file.
    putLe(out, 4, quint32(dbf.records.size()), 4);
    putLe(out, 8, quint32(headerLength), 2);
    putLe(out, 10, quint32(recordLength), 2);
    // The language driver byte, here the mark for Windows ANSI. It has to agree with the
    // Windows-1252 bytes in the values; tests of other code pages patch it afterwards.
    out[29] = 0x57;
    for (const auto &f : dbf.fields) {
        QByteArray d(32, '\0');
        // Swaps as many bytes as the name has, so the descriptor stays 32 long and the zeros
        // behind the name end it.
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        // Low byte of the width. A text field of 300 is stored as 44 here and 1 in byte 17,
        // because 1 * 256 + 44 = 300.
        d[16] = char(f.width & 0xFF);
        if (f.type == 'C')
            d[17] = char(f.width >> 8); // long texts, as Clipper writes them
        out += d;
    }
    // Ends the descriptors; it is the one extra byte counted in headerLength.
    out += '\r';
    for (const auto &r : dbf.records) {
        out += r.deleted ? '*' : ' ';
        for (int i = 0; i < dbf.fields.size(); ++i) {
            // A record with fewer values than fields gets empty ones, and a value that is too long
            // is cut to the field. Without the cut the blanks added below would have a negative
            // count and the records would no longer line up.
            QByteArray v = r.values.value(i).left(dbf.fields[i].width);
            // Numbers stand at the right of their field and text at the left: "1" in a numeric
            // field of 4 becomes three blanks and the digit.
            if (dbf.fields[i].type == 'N')
                v = QByteArray(dbf.fields[i].width - v.size(), ' ') + v;
            else
                v += QByteArray(dbf.fields[i].width - v.size(), ' ');
            out += v;
        }
    }
    // The end-of-file mark comes after the last record and is part of no length in the header.
    out += '\x1a';
    return out;
}

// Reads a table back the same independent way: fields, and each record's flag and raw fields.
Dbf parseDbf(const QByteArray &bytes)
{
    Dbf dbf;
    // Reads only the low two of the four count bytes, which is enough for up to 65535 records. The
    // shift binds tighter than the bar, so no brackets are needed. The input must hold a whole
    // header; nothing here checks for short bytes.
    const int records = int(quint8(bytes[4]) | quint8(bytes[5]) << 8);
    const int headerLength = int(quint8(bytes[8]) | quint8(bytes[9]) << 8);
    // Stops at the terminator or at the end of the header, whichever comes first, so a header with
    // extra bytes after the terminator yields no invented fields.
    for (int at = 32; at + 32 <= headerLength && bytes[at] != '\r'; at += 32) {
        DbfField f;
        f.name = bytes.mid(at, 11);
        // The name ends at its first zero; a name that fills all 11 bytes has none and is kept
        // whole.
        f.name.truncate(f.name.indexOf('\0') < 0 ? 11 : f.name.indexOf('\0'));
        f.type = bytes[at + 11];
        // The counterpart of buildDbf(): 44 and 1 give 300 again. Byte 17 counts only for text,
        // since for numbers it holds the decimal places.
        f.width = quint8(bytes[at + 16]) + (f.type == 'C' ? 256 * quint8(bytes[at + 17]) : 0);
        dbf.fields.append(f);
    }
    // Added up from the fields instead of being read from bytes 10 and 11, so a header whose
    // record length disagrees with its fields shows up as shifted values.
    int recordLength = 1;
    for (const auto &f : dbf.fields)
        recordLength += f.width;
    for (int r = 0; r < records; ++r) {
        const QByteArray raw = bytes.mid(headerLength + r * recordLength, recordLength);
        DbfRecord record;
        record.deleted = raw[0] == '*';
        int offset = 1;
        for (const auto &f : dbf.fields) {
            // Kept with the padding blanks. Whoever compares has to pad the expected value to the
            // field's width too.
            record.values.append(raw.mid(offset, f.width));
            offset += f.width;
        }
        dbf.records.append(record);
    }
    return dbf;
}

// Turns a UTF-8 literal from this source into the Windows-1252 bytes of the tables, one byte for
// each character: "Müßig" is seven bytes here and five in the table.
QByteArray ansi(const char *utf8)
{
    return platform::encodeAnsi(QString::fromUtf8(utf8));
}

// The order matters: staffTable() and several tests reach the code as index 2 and the password as
// index 3.
const QList<DbfField> kFourFields{
    {"VORNAME", 'C', 20}, {"NAME", 'C', 20}, {"KUERZEL", 'C', 5}, {"PW", 'C', 128}};

// One row of the staff table: vorname, name, kuerzel, pw.
struct Row
{
    // Raw table bytes, so names with umlauts go through ansi() first. An empty pw means that no
    // password is set; otherwise it holds a hash or the scrambled form of old tables.
    QByteArray vorname, name, kuerzel, pw;
    bool deleted = false;
};

// A width of 10 gives an old, narrow table. A hash does not fit into that and would be cut by
// buildDbf(), so narrow tables are used with scrambled, short or empty passwords.
QByteArray staffTable(const QList<Row> &rows, int pwWidth = 128)
{
    Dbf dbf;
    // A copy, so the width set next leaves the constant at 128.
    dbf.fields = kFourFields;
    dbf.fields[3].width = pwWidth;
    for (const Row &r : rows)
        dbf.records.append({{r.vorname, r.name, r.kuerzel, r.pw}, r.deleted});
    return buildDbf(dbf);
}

// What the user does in one showing of the login dialog.
struct Entry
{
    QString first;  // short code, or the new password in the change dialog
    QString second; // password, or its repetition
    // Clicks the check box for changing the password, so after a successful login the next showing
    // is the change dialog and needs an entry of its own.
    bool tick = false;
    // Chooses the button that ends the showing: true clicks OKBtn, false clicks CancelBtn.
    bool accept = true;
};

// Types nothing and clicks "Abbrechen". In the login dialog that stops the program, while in the
// change dialog the old password is kept and the login stands.
Entry cancel()
{
    return {{}, {}, false, false};
}

// Feeds the length limit: 255 characters are accepted, 256 are refused.
QString longText(int n)
{
    return QString(n, QLatin1Char('x'));
}

// Types like QTest::keyClicks, but also the characters beyond ASCII (umlauts, the euro sign).
void typeText(QWidget *widget, const QString &text)
{
    // keyClick() takes a plain char and works out the key from it, which fits ASCII only. Other
    // characters are sent as an unknown key that carries the text. Each QChar is sent alone, so
    // the texts must stay within single UTF-16 units, as "Grüße€" does.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Plays the entries into the real dialog: types into its fields and clicks its buttons.
class DialogScript
{
public:
    // While this object lives, runLogin() hands each dialog to run() instead of waiting for a
    // user. The runner keeps a pointer to this object, which is why copying is forbidden below.
    explicit DialogScript(QList<Entry> entries) : m_entries(std::move(entries))
    {
        setPasswordDialogRunner([this](TPasswordDlg &d) { return run(d); });
    }
    // Takes the runner away again, because it would otherwise point to a dead object. The tests of
    // the real dialog rely on finding none set.
    ~DialogScript() { setPasswordDialogRunner({}); }
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    // Anything but 0 after a login means that the dialog was shown fewer times than the script
    // planned.
    int remaining() const { return int(m_entries.size()); }
    // Runs before the entry is taken and typed, with 0 for the first showing, so a test can change
    // the office between two tries.
    std::function<void(int)> beforeShowing; // called with the showing's number

private:
    // Plays one showing and returns what the dialog's exec() would have returned. Login and
    // password change both come through here, in the order in which they are shown.
    int run(TPasswordDlg &d)
    {
        if (beforeShowing)
            beforeShowing(m_showings);
        ++m_showings;
        // Without an entry the test is marked as failed and the dialog as cancelled; a cancelled
        // login ends the loop, which could otherwise ask forever. qFail() is called directly
        // because QVERIFY returns without a value and cannot stand in a function that returns int.
        if (m_entries.isEmpty()) {
            QTest::qFail("the login dialog was shown once more than expected", __FILE__, __LINE__);
            return QDialog::Rejected;
        }
        const Entry e = m_entries.takeFirst();
        d.show();
        // A code given as program argument already stands in the field, and the typed one would be
        // appended to it.
        d.benutzer->clear();
        typeText(d.benutzer, e.first);
        typeText(d.Password, e.second);
        if (e.tick)
            QTest::mouseClick(d.changepw, Qt::LeftButton);
        QTest::mouseClick(e.accept ? d.OKBtn : d.CancelBtn, Qt::LeftButton);
        // The click is delivered before mouseClick() returns, so the button has already set the
        // result.
        return d.result();
    }

    QList<Entry> m_entries;
    int m_showings = 0;
};

// Joins caption and text, as in "Fehler: ...", so that one list comparison covers number, order,
// kind and wording of the messages. The buttons are not part of it and are checked separately.
QStringList shownMessages(const testsupport::MessageAnswers &answers)
{
    QStringList out;
    for (const auto &m : answers.shown())
        out.append(m.caption + QStringLiteral(": ") + m.text);
    return out;
}

// Expected for a code without a row, and also when only a deleted row has the code or two rows
// share it.
const QString kUnknown = QStringLiteral("Fehler: Unbekanter Benutzer. Bitte geben Sie einen "
                                        "gültigen Benutzernamen und Passwort ein.");
// Also expected when something is typed although no password is stored for that user.
const QString kWrong = QStringLiteral("Fehler: Das eingegebene Passwort ist falsch. Bitte "
                                      "wiederholen Sie die Eingabe.");
// Expected only if both the stored and the typed password are empty; the change dialog then
// follows without a tick.
const QString kNotSet = QStringLiteral("Information: Das Passwort ist nicht gesetzt. Bitte geben "
                                       "Sie ein neues Passwort zweimal ein.");
// Checked before the empty password, so an empty entry with a filled repetition gives this text.
const QString kMismatch = QStringLiteral("Warnung: Die Passwortwiederholung stimmt nicht überein. "
                                         "Programm wird gestoppt.");
const QString kEmpty =
    QStringLiteral("Warnung: Das Passwort darf nicht leer sein. Programm wird gestoppt.");
// The placeholder takes the code as the table spells it, not as the user typed it.
const QString kUnusableCode =
    QStringLiteral("Fehler: Das Kürzel „%1“ kann nicht verwendet werden: ein Kürzel darf kein "
                   "„/“, kein „\\“ und keine Steuerzeichen enthalten und nicht „.“ oder „..“ "
                   "sein. Bitte wenden Sie sich an die Systembetreuung.");
// The login's text only. In the password change the same limit gives a warning with another
// wording, after which the login still stands.
const QString kTooLong =
    QStringLiteral("Fehler: Das Passwort darf höchstens 255 Zeichen lang sein.");

// The office folder of one test, with its staff table and the outcome of a login.
struct Office
{
    // runLogin() gets no path, so the tests depend on this folder being the office it reads from.
    // Declared first, the folder outlives the recorded answers.
    testsupport::TempOffice office;
    testsupport::MessageAnswers answers;

    // Answers each message box with OK at once, so no test waits for a click; the boxes can be
    // looked up afterwards through answers.shown().
    Office() { answers.answerAllWith(MsgButton::Ok); }
    QString tablePath() const { return office.path(QStringLiteral("system/ma.dbf")); }
    void writeTable(const QByteArray &bytes) const
    {
        office.write(QStringLiteral("system/ma.dbf"), bytes);
    }
    // A table that is missing or cannot be opened gives an empty array, just like an empty file,
    // so a comparison with earlier bytes also notices a vanished table.
    QByteArray tableBytes() const
    {
        QFile f(tablePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Finds the row through StaffTable, ignoring deleted ones. If there is not exactly one, the
    // text returned matches no hash, so the caller's check fails instead of reaching into an empty
    // list.
    QByteArray storedPw(const QString &code) const
    {
        const auto rows = StaffTable(tablePath()).findByShortCode(code);
        return rows.size() == 1 ? rows.first().pw : QByteArray("<not one row>");
    }
    // Runs the login; nullopt when it stopped the program.
    std::optional<CurrentUser> login(const QList<Entry> &entries, const QStringList &args = {})
    {
        // Lives as long as this call, so the runner is gone again before the test continues, even
        // if another exception passes through.
        DialogScript script(entries);
        std::optional<CurrentUser> user;
        try {
            user = runLogin(args);
        } catch (const platform::Halt &) {
        }
        // An entry left over means a question that was expected but never asked. The user alone
        // would not show that.
        if (script.remaining() != 0)
            QTest::qFail("the login dialog was shown fewer times than expected", __FILE__,
                         __LINE__);
        return user;
    }
};

using Rows = QList<Row>;
using Entries = QList<Entry>;

} // namespace

// addColumn() and QFETCH carry these types through Qt's meta-type system, which has to be told of
// them. The macro specialises a Qt template and so must stand outside any namespace.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(Dbf)
Q_DECLARE_METATYPE(StaffRow)

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the other slots and their data functions, so those may
    // already use m_geheim.
    void initTestCase();

    void dialogLayout();
    void argumentPresetsUser_data();
    void argumentPresetsUser();
    void changeDialogLayout();
    void tabOrder_data();
    void tabOrder();
    void realDialogLogsIn();
    void realDialogEscapeStops();
    void realDialogEnterOnFocusedCancelStops();

    void loginLoop_data();
    void loginLoop();
    void passwordChange_data();
    void passwordChange();
    void demoOfficeFirstLoginSetsPassword();

    void legacyPasswordIsStoredAgainAsHash();
    void legacyPasswordNeedsKey();
    void legacyPasswords_data();
    void legacyPasswords();
    void legacyKeyForms_data();
    void legacyKeyForms();
    void weakHashIsStoredAgain();
    void hashHelpers();

    void badTableGivesMessage_data();
    void badTableGivesMessage();
    void tableFixedWhileDialogWaits();
    void damagedTablesNeverCrash();
    void tableReplacedDuringLogin();
    void closedFolderIsNotMissing();

    void codePages_data();
    void codePages();
    void unknownCodePageGivesMessage();
    void rewriteKeepsEveryOtherByte_data();
    void rewriteKeepsEveryOtherByte();
    void failedWriteKeepsTable_data();
    void failedWriteKeepsTable();
    void failedWriteDuringLoginKeepsPassword();

    void createAndAddRows();
    void addRowRefusesBadInput_data();
    void addRowRefusesBadInput();
    void staffTool_data();
    void staffTool();

private:
    // Made after the cost was lowered. At that cost it counts as up to date, so a login with it
    // does not rewrite the table; tests that compare bytes count on this.
    QByteArray m_geheim; // a hash of "geheim", made once
};

// The handler that was installed before, to which quietRaise() passes on what it does not drop.
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform cannot raise the tool window and says so at every showing.
void quietRaise(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Compares the whole text, so any other warning still reaches the previous handler.
    if (text == QLatin1String("This plugin does not support raise()"))
        return;
    g_previousHandler(type, context, text);
}

void TestLogin::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(quietRaise);
    // Each login checks a hash: at the program's cost the suite would spend most of its time
    // there. The staff tool, a process of its own, keeps the program's cost.
    setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
    m_geheim = hashPassword(QStringLiteral("geheim"));
    // If hashing failed, nearly all later tests would fail with misleading messages; this stops at
    // the cause.
    QVERIFY(m_geheim.startsWith("$argon2id$"));
}

void TestLogin::dialogLayout()
{
    TPasswordDlg d({});
    QCOMPARE(d.objectName(), QStringLiteral("PasswordDlg"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Anmeldung"));
    QCOMPARE(d.size(), QSize(196, 103));
    // The flags mix the window type with hints. Only the masked bits can be compared with
    // Qt::Tool.
    QVERIFY((d.windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
    // With neither a close button nor a system menu, the dialog is left through its buttons or the
    // keyboard.
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(d.windowFlags() & Qt::WindowSystemMenuHint));
    // Looked up by object name here and by member below, so both ways to reach the controls are
    // tested.
    QCOMPARE(d.findChild<QLabel *>(QStringLiteral("a"))->text(), QStringLiteral("Benutzer:"));
    QCOMPARE(d.findChild<QLabel *>(QStringLiteral("b"))->text(), QStringLiteral("Kennwort:"));
    QCOMPARE(d.a->buddy(), d.findChild<QLineEdit *>(QStringLiteral("benutzer")));
    QCOMPARE(d.b->buddy(), d.findChild<QLineEdit *>(QStringLiteral("Password")));
    QCOMPARE(d.benutzer->echoMode(), QLineEdit::Normal);
    QCOMPARE(d.Password->echoMode(), QLineEdit::Password);
    // The masking character comes from the style, so the style is asked on behalf of this field;
    // another widget might get another character.
    QCOMPARE(
        d.Password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, d.Password),
        int('*'));
    QCOMPARE(d.findChild<QCheckBox *>(QStringLiteral("changepw"))->text(),
             QStringLiteral("Passwort ändern"));
    QVERIFY(!d.changepw->isChecked());
    QCOMPARE(d.OKBtn->text(), QStringLiteral("OK"));
    QVERIFY(d.OKBtn->isDefault());
    QCOMPARE(d.CancelBtn->text(), QStringLiteral("Abbrechen"));
    // True only if a control lies wholly inside; one that sticks out by a pixel fails and is
    // named.
    for (QWidget *w : d.findChildren<QWidget *>())
        QVERIFY2(d.rect().contains(w->geometry()), qPrintable(w->objectName()));
    d.show();
    // The frame around a window is known only once it is on the screen, so its centre is compared
    // after that. The reference is the whole screen, not the part left free by panels.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.frameGeometry().center(), QGuiApplication::primaryScreen()->geometry().center());
}

void TestLogin::argumentPresetsUser_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("focus");
    // A code fills the user field as it was given, still in lower case, and the focus moves on to
    // the password.
    QTest::newRow("code") << QStringList{QStringLiteral("ab")} << QStringLiteral("ab")
                          << QStringLiteral("Password");
    // The code in second place is ignored: a switch in first place leaves the field empty.
    QTest::newRow("only the first counts")
        << QStringList{QStringLiteral("/x"), QStringLiteral("AB")} << QString()
        << QStringLiteral("benutzer");
    QTest::newRow("switch") << QStringList{QStringLiteral("/nosplash")} << QString()
                            << QStringLiteral("benutzer");
    QTest::newRow("empty") << QStringList{QString()} << QString() << QStringLiteral("benutzer");
    QTest::newRow("none") << QStringList{} << QString() << QStringLiteral("benutzer");
}

void TestLogin::argumentPresetsUser()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, user);
    QFETCH(QString, focus);
    TPasswordDlg d(arguments);
    d.show();
    // Without an active window there is no focus widget to ask for.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.benutzer->text(), user);
    // Checked first, since the next line uses the pointer.
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

void TestLogin::changeDialogLayout()
{
    TPasswordDlg d({QStringLiteral("AB")});
    // Turns the login dialog into the change dialog: the user field takes the new password and the
    // other its repetition. The preset code therefore has to disappear and the first field has to
    // hide its input.
    d.prepareForChange();
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.a->text(), QStringLiteral("Passwort"));
    QCOMPARE(d.b->text(), QStringLiteral("Prüfung"));
    QCOMPARE(d.benutzer->echoMode(), QLineEdit::Password);
    QCOMPARE(d.Password->echoMode(), QLineEdit::Password);
    QVERIFY(d.changepw->isHidden());
    QVERIFY(d.benutzer->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), d.benutzer);
}

// Tab goes round the fields, the check box and the buttons as they stand, top to bottom; the
// password change leaves out the hidden check box.
void TestLogin::tabOrder_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("walk");
    const QString u = QStringLiteral("benutzer"), p = QStringLiteral("Password"),
                  c = QStringLiteral("changepw"), ok = QStringLiteral("OKBtn"),
                  cancel = QStringLiteral("CancelBtn");
    // A walk begins and ends at the same field to show that the order closes: six names are five
    // presses of Tab.
    QTest::newRow("login, Tab") << false << false << QStringList{u, p, c, ok, cancel, u};
    QTest::newRow("login, Shift+Tab") << false << true << QStringList{u, cancel, ok, c, p, u};
    QTest::newRow("change, Tab") << true << false << QStringList{u, p, ok, cancel, u};
    QTest::newRow("change, Shift+Tab") << true << true << QStringList{u, cancel, ok, p, u};
}

void TestLogin::tabOrder()
{
    QFETCH(bool, change);
    QFETCH(bool, backwards);
    QFETCH(QStringList, walk);
    TPasswordDlg d({});
    if (change)
        d.prepareForChange();
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // The list includes the starting field, so the number of key presses is one less than its
    // length.
    QCOMPARE(testsupport::tabWalk(int(walk.size()) - 1, backwards), walk);
}

void TestLogin::realDialogLogsIn()
{
    Office o;
    o.writeTable(staffTable({{"Anna", "Berg", "AB", m_geheim}}));
    // Set inside the timer's function. It shows that the keys really went into the dialog and that
    // Tab led to the password.
    bool typed = false;
    // The real modal dialog, driven by keys only: type the code, Tab, the password, Enter.
    QTimer::singleShot(0, [&] {
        // Runs inside the modal loop that runLogin() starts, because a timer of 0 ms fires only
        // once events are handled. No DialogScript is set here, so the real dialog is up.
        auto *d = qobject_cast<TPasswordDlg *>(QApplication::activeModalWidget());
        if (!d)
            return;
        // The focus may arrive a moment after the window, so this handles events until it is
        // there.
        QTRY_COMPARE(QApplication::focusWidget(), d->benutzer);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("geheim"));
        // Noted before Return is pressed, since that key closes the dialog and moves the focus.
        typed = QApplication::focusWidget() == d->Password;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    const CurrentUser user = runLogin({});
    QVERIFY(typed);
    // Typed as "ab" and found as "AB": the session gets the code in capitals.
    QCOMPARE(user.shortCode, QStringLiteral("AB"));
    QCOMPARE(user.displayName, QStringLiteral("Anna Berg"));
    QVERIFY(o.answers.shown().isEmpty());
}

void TestLogin::realDialogEscapeStops()
{
    Office o;
    o.writeTable(staffTable({{"Anna", "Berg", "AB", m_geheim}}));
    QTimer::singleShot(0, [] {
        if (QWidget *d = QApplication::activeModalWidget())
            QTest::keyClick(d, Qt::Key_Escape);
    });
    bool halted = false;
    try {
        runLogin({QStringLiteral("AB")});
    } catch (const platform::Halt &h) {
        // A cancelled login has to end with a code other than 0, so that whoever started the
        // program can tell it from a normal end.
        halted = h.exitCode() != 0;
    }
    QVERIFY(halted);
    QVERIFY(o.answers.shown().isEmpty());
}

// Enter presses the button that has the focus, as the old dialog did: tabbing to "Abbrechen" and
// pressing Enter must not log in (nor, in the change, stop the program over a mismatch).
void TestLogin::realDialogEnterOnFocusedCancelStops()
{
    Office o;
    o.writeTable(staffTable({{"Anna", "Berg", "AB", m_geheim}}));
    bool onCancel = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TPasswordDlg *>(QApplication::activeModalWidget());
        if (!d)
            return;
        // The code comes from the argument, so the focus starts on the password and not on the
        // user field.
        QTRY_COMPARE(QApplication::focusWidget(), d->Password);
        QTest::keyClicks(d->Password, QStringLiteral("geheim"));
        // Three steps lead from the password over the check box and "OK" to "Abbrechen".
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        onCancel = QApplication::focusWidget() == d->CancelBtn;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    bool halted = false;
    try {
        runLogin({QStringLiteral("AB")});
    } catch (const platform::Halt &) {
        halted = true;
    }
    QVERIFY(onCancel);
    // The typed password is the right one, so a login would have succeeded if Enter had pressed
    // the default button instead.
    QVERIFY(halted);
    QVERIFY(o.answers.shown().isEmpty());
}

void TestLogin::loginLoop_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("user"); // empty: the program stopped

    // Made once and shared by the rows, because each hash costs time even at the lowest setting.
    const QByteArray hash = hashPassword(QStringLiteral("geheim"));
    // The base table: AB has a password, CD has none.
    const Rows ab{{"Anna", "Berg", "AB", hash}, {"Carl", "Dorn", "CD", ""}};
    const QString g = QStringLiteral("geheim");

    QTest::newRow("cancel stops") << ab << Entries{cancel()} << QStringList{} << QString();
    QTest::newRow("right at once") << ab << Entries{{QStringLiteral("AB"), g}} << QStringList{}
                                   << QStringLiteral("AB|Anna Berg");
    // After each message except a stop the dialog comes back, so a row that never gets in needs a
    // final cancel().
    QTest::newRow("unknown user, then cancel")
        << ab << Entries{{QStringLiteral("XY"), g}, cancel()} << QStringList{kUnknown} << QString();
    QTest::newRow("empty code") << ab << Entries{{QString(), QString()}, cancel()}
                                << QStringList{kUnknown} << QString();
    // Passwords keep their case, unlike codes: "Geheim" does not open "geheim".
    QTest::newRow("wrong password repeats")
        << ab
        << Entries{{QStringLiteral("AB"), QStringLiteral("Geheim")}, {QStringLiteral("AB"), g}}
        << QStringList{kWrong} << QStringLiteral("AB|Anna Berg");
    QTest::newRow("empty entry against a set password")
        << ab << Entries{{QStringLiteral("AB"), QString()}, cancel()} << QStringList{kWrong}
        << QString();
    QTest::newRow("lower case finds upper case") << ab << Entries{{QStringLiteral("ab"), g}}
                                                 << QStringList{} << QStringLiteral("AB|Anna Berg");
    // Neither side is in capitals, so table and entry must both be converted before they are
    // compared.
    QTest::newRow("mixed case in the table")
        << Rows{{"Anna", "Berg", "Ab", hash}} << Entries{{QStringLiteral("aB"), g}} << QStringList{}
        << QStringLiteral("AB|Anna Berg");
    // The codes differ only in case and so count as the same. Neither user gets in, even with the
    // right password, because it is not clear who is meant.
    QTest::newRow("two rows with one code")
        << Rows{{"Anna", "Berg", "AB", hash}, {"Axel", "Bahr", "ab", hash}}
        << Entries{{QStringLiteral("AB"), g}, cancel()} << QStringList{kUnknown} << QString();
    // The deleted row must neither be chosen nor make the code appear twice; its empty password
    // would lead to other messages.
    QTest::newRow("deleted row is skipped")
        << Rows{{"Alt", "Weg", "AB", "", true}, {"Anna", "Berg", "AB", hash}}
        << Entries{{QStringLiteral("AB"), g}} << QStringList{} << QStringLiteral("AB|Anna Berg");
    QTest::newRow("only a deleted row")
        << Rows{{"Anna", "Berg", "AB", hash, true}} << Entries{{QStringLiteral("AB"), g}, cancel()}
        << QStringList{kUnknown} << QString();
    // Cancelling the change does not take back the login: the user gets in and the password stays
    // unset.
    QTest::newRow("empty stored password, empty entry, change cancelled")
        << ab << Entries{{QStringLiteral("cd"), QString()}, cancel()} << QStringList{kNotSet}
        << QStringLiteral("CD|Carl Dorn");
    // Only an empty entry leads to setting a password; anything typed is simply wrong.
    QTest::newRow("empty stored password, entry given")
        << ab << Entries{{QStringLiteral("CD"), QStringLiteral("x")}, cancel()}
        << QStringList{kWrong} << QString();
    QTest::newRow("umlauts in the display name")
        << Rows{{ansi("Jürgen"), ansi("Müßig"), "JM", hash}} << Entries{{QStringLiteral("jm"), g}}
        << QStringList{} << QStringLiteral("JM|Jürgen Müßig");
    // The password is right, so it is the code alone that is refused. "../X" would point to
    // another folder if it were used as a folder name.
    QTest::newRow("code that names a folder")
        << Rows{{"Eve", "Dots", "../X", hash}} << Entries{{QStringLiteral("../x"), g}, cancel()}
        << QStringList{kUnusableCode.arg(QStringLiteral("../X"))} << QString();
    QTest::newRow("code with a backslash")
        << Rows{{"Eve", "Dots", "A\\B", hash}} << Entries{{QStringLiteral("a\\b"), g}, cancel()}
        << QStringList{kUnusableCode.arg(QStringLiteral("A\\B"))} << QString();
    QTest::newRow("code that is two dots")
        << Rows{{"Eve", "Dots", "..", hash}} << Entries{{QStringLiteral(".."), g}, cancel()}
        << QStringList{kUnusableCode.arg(QStringLiteral(".."))} << QString();
    // Dots and hyphens are allowed within a code, and the conversion to capitals covers umlauts:
    // "ü.1-" becomes "Ü.1-".
    QTest::newRow("code with other characters of old tables")
        << Rows{{"Eve", "Punkt", ansi("Ü.1-"), hash}} << Entries{{QStringLiteral("ü.1-"), g}}
        << QStringList{} << QStringLiteral("Ü.1-|Eve Punkt");
    // Together with the next row this fixes the limit from both sides: 256 is refused with a
    // message of its own, 255 logs in.
    QTest::newRow("password of 256 characters")
        << ab << Entries{{QStringLiteral("AB"), longText(256)}, cancel()} << QStringList{kTooLong}
        << QString();
    QTest::newRow("password of 255 characters")
        << Rows{{"Anna", "Berg", "AB", hashPassword(longText(255))}}
        << Entries{{QStringLiteral("AB"), longText(255)}} << QStringList{}
        << QStringLiteral("AB|Anna Berg");
}

void TestLogin::loginLoop()
{
    QFETCH(Rows, rows);
    QFETCH(Entries, entries);
    QFETCH(QStringList, messages);
    QFETCH(QString, user);
    Office o;
    o.writeTable(staffTable(rows));
    const QByteArray before = o.tableBytes();
    const auto result = o.login(entries);
    QCOMPARE(shownMessages(o.answers), messages);
    for (const auto &m : o.answers.shown())
        QCOMPARE(m.buttons, platform::MsgButtons(MsgButton::Ok));
    // A login that stopped is compared as an empty string, which the data uses for "no user".
    QCOMPARE(result ? result->shortCode + QLatin1Char('|') + result->displayName : QString(), user);
    // Logging in with a current hash, or not at all, writes nothing.
    QCOMPARE(o.tableBytes(), before);
}

void TestLogin::passwordChange_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("valid"); // the password that works afterwards

    const QByteArray hash = hashPassword(QStringLiteral("alt"));
    // A right login with the check box ticked. The entry after it therefore goes into the change
    // dialog.
    const Entry tick{QStringLiteral("AB"), QStringLiteral("alt"), true};
    const QString neu = QStringLiteral("neu");

    QTest::newRow("cancel keeps the old one")
        << hash << Entries{tick, cancel()} << QStringList{} << false << QStringLiteral("alt");
    // The login was right, yet the program stops; the old password stays valid.
    QTest::newRow("mismatch stops") << hash << Entries{tick, {neu, QStringLiteral("neu2")}}
                                    << QStringList{kMismatch} << true << QStringLiteral("alt");
    QTest::newRow("empty stops") << hash << Entries{tick, {QString(), QString()}}
                                 << QStringList{kEmpty} << true << QStringLiteral("alt");
    // Both faults are present here, and only the message about the mismatch may appear.
    QTest::newRow("mismatch is asked before empty")
        << hash << Entries{tick, {QString(), neu}} << QStringList{kMismatch} << true
        << QStringLiteral("alt");
    QTest::newRow("success stores a hash")
        << hash << Entries{tick, {neu, neu}} << QStringList{} << false << neu;
    QTest::newRow("umlauts in the new password")
        << hash << Entries{tick, {QStringLiteral("Grüße€"), QStringLiteral("Grüße€")}}
        << QStringList{} << false << QStringLiteral("Grüße€");
    // Unlike a mismatch or an empty entry, this does not stop the program: the user is logged in
    // with the old password.
    QTest::newRow("too long keeps the old one")
        << hash << Entries{tick, {longText(256), longText(256)}}
        << QStringList{QStringLiteral("Warnung: Das Passwort darf höchstens 255 Zeichen lang "
                                      "sein. Das bisherige Passwort bleibt gültig.")}
        << false << QStringLiteral("alt");
    QTest::newRow("255 characters are taken")
        << hash << Entries{tick, {longText(255), longText(255)}} << QStringList{} << false
        << longText(255);
    // The tick counts for the showing it was given in; a try that failed takes it along.
    QTest::newRow("tick on a wrong try is forgotten")
        << hash
        << Entries{{QStringLiteral("AB"), QStringLiteral("falsch"), true},
                   {QStringLiteral("AB"), QStringLiteral("alt")}}
        << QStringList{kWrong} << false << QStringLiteral("alt");
    QTest::newRow("not set: asked without the tick")
        << QByteArray() << Entries{{QStringLiteral("AB"), QString()}, {neu, neu}}
        << QStringList{kNotSet} << false << neu;
}

void TestLogin::passwordChange()
{
    QFETCH(QByteArray, stored);
    QFETCH(Entries, entries);
    QFETCH(QStringList, messages);
    QFETCH(bool, stopped);
    QFETCH(QString, valid);
    Office o;
    // The second row is a witness: its password must survive a change made for the first.
    o.writeTable(staffTable({{"Anna", "Berg", "AB", stored}, {"Carl", "Dorn", "CD", m_geheim}}));
    const QByteArray before = o.tableBytes();

    const auto user = o.login(entries);
    QCOMPARE(shownMessages(o.answers), messages);
    QCOMPARE(!user, stopped);
    // Messages that stop the program carry the Abort button, whereas those in the login loop have
    // OK.
    if (stopped)
        QCOMPARE(o.answers.shown().constLast().buttons, platform::MsgButtons(MsgButton::Abort));

    const QByteArray now = o.storedPw(QStringLiteral("AB"));
    // If the password is unchanged, the file must not have been touched at all. If it changed, it
    // must be a hash at the current cost, with the other row's password as before.
    if (now == stored) {
        QCOMPARE(o.tableBytes(), before);
    } else {
        QVERIFY(now.startsWith("$argon2id$"));
        QVERIFY(!passwordNeedsRehash(now));
        QCOMPARE(o.storedPw(QStringLiteral("CD")), m_geheim);
    }
    // Holds for both branches: the stored hash has to match whichever password the row names as
    // valid.
    QVERIFY(verifyPasswordHash(now, valid));
}

void TestLogin::demoOfficeFirstLoginSetsPassword()
{
    Office o;
    // create() does not make the folder it writes to, so that has to exist first.
    QDir().mkpath(o.office.path(QStringLiteral("system")));
    StaffTable::create(
        o.tablePath(),
        {{QStringLiteral("Demo"), QStringLiteral("Benutzer"), QStringLiteral("DEMO"), {}}});
    // The first showing finds no password set, the second sets it by giving it twice.
    const auto first = o.login({{QStringLiteral("demo"), QString()},
                                {QStringLiteral("Start1"), QStringLiteral("Start1")}});
    QVERIFY(first);
    QCOMPARE(shownMessages(o.answers), QStringList{kNotSet});
    QVERIFY(o.storedPw(QStringLiteral("DEMO")).startsWith("$argon2id$"));

    // Drops the recorded messages, so the check below sees those of the second login only.
    o.answers.clear();
    const auto next = o.login({{QStringLiteral("DEMO"), QStringLiteral("Start1")}});
    QVERIFY(next);
    QCOMPARE(next->displayName, QStringLiteral("Demo Benutzer"));
    QVERIFY(o.answers.shown().isEmpty());
}

void TestLogin::legacyPasswordIsStoredAgainAsHash()
{
    Office o;
    o.office.write(QStringLiteral("kalvor.ini"), "[Anmeldung]\r\nAltSchluessel=0x5A\r\n");
    // An old table: narrow pw, fields of its own around the four, a deleted row, umlauts.
    Dbf old;
    // PW is the fifth field here, not the fourth, and is too narrow for a hash. That makes the
    // login widen it without disturbing the field behind it.
    old.fields = {{"NR", 'N', 4},      {"VORNAME", 'C', 15}, {"NAME", 'C', 15},
                  {"KUERZEL", 'C', 3}, {"PW", 'C', 10},      {"ABTEILUNG", 'C', 12}};
    const QByteArray scrambled = ScramblePassword(ansi("geheimä"), 0x5A);
    old.records = {
        {{"1", "Anna", "Berg", "AB", scrambled, "Verkauf"}},
        {{"2", ansi("Jürgen"), ansi("Müßig"), "JM", ScramblePassword("x", 0x5A), ansi("Büro")}},
        {{"3", "Ex", "Weg", "EW", "", ""}, true}};
    const QByteArray oldBytes = buildDbf(old);
    o.writeTable(oldBytes);

    // Differs from the right password only in the umlaut, which shows that "ä" and "a" are kept
    // apart.
    const auto wrong = o.login({{QStringLiteral("AB"), QStringLiteral("geheima")}, cancel()});
    QVERIFY(!wrong);
    QCOMPARE(shownMessages(o.answers), QStringList{kWrong});
    QCOMPARE(o.tableBytes(), oldBytes);

    o.answers.clear();
    const auto user = o.login({{QStringLiteral("ab"), QStringLiteral("geheimä")}});
    QVERIFY(user);
    QVERIFY(o.answers.shown().isEmpty());

    const Dbf now = parseDbf(o.tableBytes());
    QCOMPARE(now.fields.size(), old.fields.size());
    for (int i = 0; i < old.fields.size(); ++i) {
        QCOMPARE(now.fields[i].name, old.fields[i].name);
        QCOMPARE(now.fields[i].type, old.fields[i].type);
        // Index 4 is PW, the only field whose width may change.
        QCOMPARE(now.fields[i].width, i == 4 ? StaffTable::kPasswordWidth : old.fields[i].width);
    }
    // The old bytes are parsed too, because the values in "old" lack the padding that parsed
    // values have.
    const Dbf oldParsed = parseDbf(oldBytes);
    QCOMPARE(now.records.size(), oldParsed.records.size());
    for (int r = 0; r < now.records.size(); ++r) {
        QCOMPARE(now.records[r].deleted, oldParsed.records[r].deleted);
        for (int i = 0; i < old.fields.size(); ++i) {
            // Only this user's password was replaced. The scrambled one of the other row stays
            // until its owner logs in.
            if (i == 4 && r == 0)
                continue;
            QByteArray expected = oldParsed.records[r].values[i];
            // Widening adds blanks at the end of the unchanged value: the old width was 10, so
            // kPasswordWidth - 10 of them.
            if (i == 4)
                expected += QByteArray(StaffTable::kPasswordWidth - 10, ' ');
            QCOMPARE(now.records[r].values[i], expected);
        }
    }
    QVERIFY(verifyPasswordHash(o.storedPw(QStringLiteral("AB")), QStringLiteral("geheimä")));

    // The hash no longer needs the key.
    QFile::remove(o.office.path(QStringLiteral("kalvor.ini")));
    // With a hash at the current cost stored, a login without the key file has to work and write
    // nothing.
    const QByteArray hashed = o.tableBytes();
    const auto again = o.login({{QStringLiteral("AB"), QStringLiteral("geheimä")}});
    QVERIFY(again);
    QVERIFY(o.answers.shown().isEmpty());
    QCOMPARE(o.tableBytes(), hashed);
}

void TestLogin::legacyPasswordNeedsKey()
{
    // The office has no kalvor.ini here. The message must name the setting and the file in which
    // to put it, and the old password must stay as it is.
    Office o;
    o.writeTable(staffTable({{"Anna", "Berg", "AB", ScramblePassword("geheim", 0x5A)}}, 10));
    const QByteArray before = o.tableBytes();
    QVERIFY(!o.login({{QStringLiteral("AB"), QStringLiteral("geheim")}, cancel()}));
    QCOMPARE(o.answers.shown().size(), 1);
    const QString text = o.answers.shown().first().text;
    QVERIFY2(text.contains(QStringLiteral("[Anmeldung] AltSchluessel")), qPrintable(text));
    QVERIFY2(text.contains(o.office.path(QStringLiteral("kalvor.ini"))), qPrintable(text));
    QCOMPARE(o.tableBytes(), before);
}

// Passwords of the old table with the key 0x5A: dBASE pads a field with blanks and gives it back
// without them, so a scrambled form that ends in a blank ("z" scrambles to one) is stored shorter.
void TestLogin::legacyPasswords_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("letsIn");
    QTest::newRow("plain") << QByteArray("geheim") << QStringLiteral("geheim") << true;
    QTest::newRow("umlaut") << ansi("geheimä") << QStringLiteral("geheimä") << true;
    // The scrambled form has five bytes, the last a blank, so the table gives back four. The
    // comparison must put up with that loss and still let "Franz" in.
    QTest::newRow("scramble ends in a blank")
        << QByteArray("Franz") << QStringLiteral("Franz") << true;
    QTest::newRow("short, ends in a blank") << QByteArray("abz") << QStringLiteral("abz") << true;
    // The byte lost at the end can only have been a blank, so a last letter that scrambles to
    // something else is wrong.
    QTest::newRow("last letter wrong") << QByteArray("Franz") << QStringLiteral("Franx") << false;
    // Here the blank stands at the front. It is not padding and has to survive reading.
    QTest::newRow("blank in the scramble inside")
        << QByteArray("zorro") << QStringLiteral("zorro") << true;
    // The counterpart: if leading blanks were dropped as well, "orro" would match.
    QTest::newRow("wrong before a blank") << QByteArray("zorro") << QStringLiteral("orro") << false;
}

void TestLogin::legacyPasswords()
{
    QFETCH(QByteArray, old);
    QFETCH(QString, entered);
    QFETCH(bool, letsIn);
    Office o;
    o.office.write(QStringLiteral("kalvor.ini"), "[Anmeldung]\r\nAltSchluessel=0x5A\r\n");
    o.writeTable(staffTable({{"Anna", "Berg", "AB", ScramblePassword(old, 0x5A)}}, 10));
    const QByteArray before = o.tableBytes();
    // A wrong password brings the dialog back, so that case needs a second entry to end the login.
    const auto user = o.login(letsIn ? Entries{{QStringLiteral("AB"), entered}}
                                     : Entries{{QStringLiteral("AB"), entered}, cancel()});
    QCOMPARE(bool(user), letsIn);
    if (letsIn) {
        QVERIFY(o.answers.shown().isEmpty());
        QVERIFY(verifyPasswordHash(o.storedPw(QStringLiteral("AB")), entered));
    } else {
        QCOMPARE(shownMessages(o.answers), QStringList{kWrong});
        QCOMPARE(o.tableBytes(), before);
    }
}

// The key may be written in decimal or hex; a value that is no byte is named as such.
void TestLogin::legacyKeyForms_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("says"); // empty: the old password lets the user in
    QTest::newRow("hex") << QByteArray("AltSchluessel=0x5A") << QString();
    QTest::newRow("hex, lower case") << QByteArray("altschluessel=0x5a") << QString();
    // 90 is the same number as 0x5A.
    QTest::newRow("decimal") << QByteArray("AltSchluessel=90") << QString();
    QTest::newRow("empty") << QByteArray("AltSchluessel=")
                           << QStringLiteral("AltSchluessel fehlt.");
    // 346 is 256 + 90. If the value were cut to one byte, the right key would come out and the
    // mistake would go unnoticed.
    QTest::newRow("beyond a byte") << QByteArray("AltSchluessel=346")
                                   << QStringLiteral("AltSchluessel keine Zahl von 0 bis 255 ist.");
    QTest::newRow("negative") << QByteArray("AltSchluessel=-1")
                              << QStringLiteral("AltSchluessel keine Zahl von 0 bis 255 ist.");
    QTest::newRow("not a number") << QByteArray("AltSchluessel=Z")
                                  << QStringLiteral("AltSchluessel keine Zahl von 0 bis 255 ist.");
}

void TestLogin::legacyKeyForms()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, says);
    Office o;
    o.office.write(QStringLiteral("kalvor.ini"), "[Anmeldung]\r\n" + ini + "\r\n");
    o.writeTable(staffTable({{"Anna", "Berg", "AB", ScramblePassword("geheim", 0x5A)}}, 10));
    const QByteArray before = o.tableBytes();
    const auto user = o.login(
        says.isEmpty() ? Entries{{QStringLiteral("AB"), QStringLiteral("geheim")}}
                       : Entries{{QStringLiteral("AB"), QStringLiteral("geheim")}, cancel()});
    if (says.isEmpty()) {
        QVERIFY(user);
        QVERIFY(o.answers.shown().isEmpty());
        QVERIFY(verifyPasswordHash(o.storedPw(QStringLiteral("AB")), QStringLiteral("geheim")));
    } else {
        QVERIFY(!user);
        QCOMPARE(o.answers.shown().size(), 1);
        const QString text = o.answers.shown().first().text;
        QVERIFY2(text.contains(says), qPrintable(text));
        QCOMPARE(o.tableBytes(), before);
    }
}

void TestLogin::weakHashIsStoredAgain()
{
    // At the program's own cost, which the weak hash falls short of.
    setPasswordHashCost(defaultPasswordHashCost());
    // Restores the low cost even if a check below returns early; otherwise the remaining tests
    // would all hash at the full cost.
    const auto back = qScopeGuard([] {
        setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
    });
    // Ties the program's cost to libsodium's constants for interactive logins, so a change to it
    // has to be made here as well.
    QCOMPARE(defaultPasswordHashCost().memory, size_t(crypto_pwhash_MEMLIMIT_INTERACTIVE));
    QCOMPARE(defaultPasswordHashCost().operations,
             (unsigned long long)crypto_pwhash_OPSLIMIT_INTERACTIVE);
    Office o;
    char weak[crypto_pwhash_STRBYTES];
    // Made by libsodium directly, because hashPassword() would use the cost just set and give a
    // hash that is not weak. The 6 is the length of "geheim", and 0 means success.
    QCOMPARE(crypto_pwhash_str(weak, "geheim", 6, crypto_pwhash_OPSLIMIT_MIN,
                               crypto_pwhash_MEMLIMIT_MIN),
             0);
    o.writeTable(staffTable({{"Anna", "Berg", "AB", QByteArray(weak)}}));
    QVERIFY(passwordNeedsRehash(QByteArray(weak)));
    QVERIFY(o.login({{QStringLiteral("AB"), QStringLiteral("geheim")}}));
    const QByteArray now = o.storedPw(QStringLiteral("AB"));
    // No tick was given: an ordinary login replaces the hash, since that is the moment when the
    // password is known in clear.
    QVERIFY(now != QByteArray(weak));
    QVERIFY(!passwordNeedsRehash(now));
    QVERIFY(verifyPasswordHash(now, QStringLiteral("geheim")));
}

void TestLogin::hashHelpers()
{
    const QByteArray a = hashPassword(QStringLiteral("geheim"));
    QVERIFY(a != m_geheim); // salted
    QVERIFY(verifyPasswordHash(a, QStringLiteral("geheim")));
    QVERIFY(!verifyPasswordHash(a, QStringLiteral("Geheim")));
    // Starts like a hash but is not one; the check has to answer false.
    QVERIFY(!verifyPasswordHash("$argon2id$v=19$kaputt", QStringLiteral("geheim")));
    QVERIFY(!isPasswordHash(ScramblePassword("geheim", 0x5A)));
    // Scrambling twice with the same key gives the text back, so the same function serves both
    // directions.
    QCOMPARE(ScramblePassword(ScramblePassword("geheim", 0x5A), 0x5A), QByteArray("geheim"));
    QCOMPARE(ScramblePassword("geheim", 0x5A).size(), 6);
    // The second character lies outside the 16-bit range and takes two units in a QString. The
    // size would be 3, but the limit counts characters.
    QCOMPARE(passwordLength(QStringLiteral("a\U0001F600")), 2);
}

void TestLogin::badTableGivesMessage_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "-" : no file at all
    QTest::addColumn<QString>("says");

    // Two rows make 161 + 2 * 174 + 1 = 510 bytes; the cuts and patches below refer to this
    // layout.
    const QByteArray good = staffTable({{"Anna", "Berg", "AB", ""}, {"Carl", "Dorn", "CD", ""}});
    const QString broken = QStringLiteral("ist beschädigt oder unvollständig.");
    QTest::newRow("missing") << QByteArray("-") << QStringLiteral("wurde nicht gefunden.");
    QTest::newRow("a folder") << QByteArray("<folder>") << QStringLiteral("ist ein Ordner.");
    QTest::newRow("a pipe") << QByteArray("<pipe>")
                            << QStringLiteral("ist keine gewöhnliche Datei.");
    QTest::newRow("empty file") << QByteArray() << broken;
    // Cut at 20 within the 32-byte header, at 70 within the second descriptor and at 450 within
    // the second record, so each part of the reader meets an early end.
    QTest::newRow("header cut") << good.left(20) << broken;
    QTest::newRow("descriptors cut") << good.left(70) << broken;
    QTest::newRow("records cut") << good.left(good.size() - 60) << broken;
    QByteArray longRecord = good;
    // The fields need 174 bytes while the header now claims 5; reading by field offset would run
    // out of the record.
    longRecord[10] = char(5); // record shorter than its fields
    longRecord[11] = 0;
    QTest::newRow("fields wider than the record") << longRecord << broken;
    QByteArray manyRecords = good;
    // The highest byte of the count, which turns 2 records into more than two thousand million.
    // Size calculations must not overflow on that.
    manyRecords[7] = char(0x7f);
    QTest::newRow("record count beyond the file") << manyRecords << broken;
    QByteArray hugeHeader = good;
    // Claims a header of 65535 bytes in a file of 510.
    hugeHeader[8] = char(0xff);
    hugeHeader[9] = char(0xff);
    QTest::newRow("header beyond the file") << hugeHeader << broken;

    const QString fields =
        QStringLiteral("enthält nicht die Textfelder vorname, name, kuerzel und pw.");
    Dbf noPw;
    noPw.fields = kFourFields.mid(0, 3);
    noPw.records = {{{"Anna", "Berg", "AB"}}};
    QTest::newRow("no pw field") << buildDbf(noPw) << fields;
    Dbf numericCode;
    numericCode.fields = kFourFields;
    // The name is right and the type is wrong. The code has to be a text field.
    numericCode.fields[2].type = 'N';
    QTest::newRow("kuerzel not text") << buildDbf(numericCode) << fields;
    // 140 bytes of ordinary text, long enough for a header, so the length alone does not give it
    // away.
    QTest::newRow("not a table") << QByteArray("[db]\r\nPath=x\r\n").repeated(10) << broken;
}

void TestLogin::badTableGivesMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    Office o;
    // These three texts stand for things that are not file contents, so they are set up
    // differently and not compared at the end.
    const bool special = bytes == "-" || bytes == "<folder>" || bytes == "<pipe>";
    // A folder of the table's own name, or a named pipe. Opening a pipe for reading normally waits
    // until someone writes, so a login that simply opened it would hang.
    if (bytes == "<folder>")
        QVERIFY(QDir().mkpath(o.tablePath()));
    else if (bytes == "<pipe>" && QDir().mkpath(QFileInfo(o.tablePath()).absolutePath()))
        QCOMPARE(::mkfifo(QFile::encodeName(o.tablePath()).constData(), 0600), 0);
    else if (!special)
        o.writeTable(bytes);
    QVERIFY(!o.login({{QStringLiteral("AB"), QString()}, cancel()}));
    QCOMPARE(o.answers.shown().size(), 1);
    const auto &m = o.answers.shown().first();
    QCOMPARE(m.caption, QStringLiteral("Fehler"));
    QCOMPARE(m.text, QStringLiteral("Die Mitarbeitertabelle %1 %2")
                         .arg(QDir::toNativeSeparators(o.tablePath()), says));
    // A refused table must be left exactly as it was.
    if (!special)
        QCOMPARE(o.tableBytes(), bytes);
}

void TestLogin::tableFixedWhileDialogWaits()
{
    Office o;
    o.writeTable("kaputt");
    DialogScript script({{QStringLiteral("AB"), QStringLiteral("geheim")},
                         {QStringLiteral("AB"), QStringLiteral("geheim")}});
    // Showing 1 is the second one. The table is repaired between the two tries, so the login has
    // to read it anew each time and not remember the first failure.
    script.beforeShowing = [&](int showing) {
        if (showing == 1)
            o.writeTable(staffTable({{"Anna", "Berg", "AB", m_geheim}}));
    };
    // Called directly because Office::login() makes its own script and gives no access to
    // beforeShowing.
    const CurrentUser user = runLogin({});
    QCOMPARE(user.shortCode, QStringLiteral("AB"));
    QCOMPARE(o.answers.shown().size(), 1);
}

void TestLogin::tableReplacedDuringLogin()
{
    // Another workstation replaces the table: for an instant there is no file of that name.
    Office o;
    o.writeTable(staffTable({{"Anna", "Berg", "AB", m_geheim}}));
    const QString away = o.tablePath() + QStringLiteral(".weg");
    QList<int> attempts;
    // The hook runs just before each attempt to open the table. The first time it moves the file
    // away, so that attempt fails; the second time it puts the file back.
    StaffTable::setBeforeOpenForTesting([&](int attempt) {
        attempts.append(attempt);
        if (attempt == 0)
            QFile::rename(o.tablePath(), away);
        else
            QFile::rename(away, o.tablePath());
    });
    // The hook refers to local variables, so it has to go before they do, also when a check fails.
    const auto unhook = qScopeGuard([] { StaffTable::setBeforeOpenForTesting({}); });
    const auto user = o.login({{QStringLiteral("AB"), QStringLiteral("geheim")}});
    QVERIFY(user);
    QCOMPARE(user->shortCode, QStringLiteral("AB"));
    QCOMPARE(o.answers.shown().size(), 0);
    // Exactly one retry, and no further opening of the table during the rest of the login.
    QCOMPARE(attempts, (QList<int>{0, 1}));
}

void TestLogin::closedFolderIsNotMissing()
{
    Office o;
    o.writeTable(staffTable({{"Anna", "Berg", "AB", m_geheim}}));
    const QString folder = QFileInfo(o.tablePath()).absolutePath();
    // Closed even to its owner; root is made nobody, who is refused as well.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
    QString message;
    {
        // Root passes permission checks, so the test acts as another user. The block ends that
        // before the comparison and before the permissions are given back.
        testsupport::OrdinaryUser nobody({o.office.path()});
        QVERIFY(nobody.ok());
        try {
            StaffTable(o.tablePath()).rows();
        } catch (const StaffTableError &e) {
            message = e.message();
        }
    }
    // It must say that permission is lacking. "Not found" would send the reader looking for a file
    // that is there.
    QCOMPARE(message, QStringLiteral("Die Mitarbeitertabelle %1 kann nicht gelesen werden: Keine "
                                     "Berechtigung.")
                          .arg(QDir::toNativeSeparators(o.tablePath())));
    // Opened again so that the folder can be entered and cleared away later.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther));
}

void TestLogin::damagedTablesNeverCrash()
{
    Office o;
    const QByteArray good = staffTable(
        {{"Anna", "Berg", "AB", m_geheim}, {"Carl", "Dorn", "CD", ""}, {"Ex", "Weg", "EW", ""}});
    // A constant seed, so a failing round comes back in the next run.
    QRandomGenerator random(4711);
    const StaffTable table(o.tablePath());
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        // One to four bytes change in each round. In odd rounds they may lie anywhere, in even
        // ones within the first 200 bytes: the 161 of the header and the start of the first
        // record.
        const int changes = 1 + int(random.bounded(4));
        for (int c = 0; c < changes; ++c) {
            // Mostly the header, where the counts and widths are.
            const int at = int(random.bounded(round % 2 ? bytes.size() : 200));
            bytes[at] = char(random.bounded(256));
        }
        // Every seventh round also cuts the file, possibly down to nothing.
        if (round % 7 == 0)
            bytes.truncate(int(random.bounded(bytes.size())));
        o.writeTable(bytes);
        try {
            // Some damage leaves the table readable. So two outcomes are accepted: rows whose code
            // has at most five characters, or a StaffTableError that names the file. Any other
            // exception fails the test.
            for (const StaffRow &row : table.rows())
                QVERIFY(row.kuerzel.size() <= 5);
        } catch (const StaffTableError &e) {
            QVERIFY(e.message().contains(QDir::toNativeSeparators(o.tablePath())));
        }
    }
}

// Old tables in the code pages their language driver byte (byte 29) or a .cpg file beside them
// name. A change writes the table in Windows-1252, marked so, and keeps `pw` byte for byte.
void TestLogin::codePages_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<QByteArray>("cpg"); // "-": no ma.cpg
    QTest::addColumn<QByteArray>("vorname");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("kuerzel");

    // "Jürgen Müßig", short code "JÜ": ü, ß and Ü have the same bytes in DOS 437 and 850.
    const QByteArray dosVorname("J\x81rgen"), dosName("M\x81\xe1ig"), dosCode("J\x9a");
    const QByteArray none("-");
    QTest::newRow("DOS 437") << 0x01 << none << dosVorname << dosName << dosCode;
    QTest::newRow("DOS 850") << 0x02 << none << dosVorname << dosName << dosCode;
    QTest::newRow("DOS 850, German dBASE") << 0x37 << none << dosVorname << dosName << dosCode;
    QTest::newRow("Windows-1252") << 0x03 << none << ansi("Jürgen") << ansi("Müßig") << ansi("JÜ");
    QTest::newRow("Windows ANSI") << 0x57 << none << ansi("Jürgen") << ansi("Müßig") << ansi("JÜ");
    QTest::newRow("no mark") << 0x00 << none << ansi("Jürgen") << ansi("Müßig") << ansi("JÜ");
    // The byte claims Windows while the text is DOS, so the names come out right only if the .cpg
    // file wins.
    QTest::newRow(".cpg 850 over the byte")
        << 0x57 << QByteArray("850\r\n") << dosVorname << dosName << dosCode;
    QTest::newRow(".cpg OEM 437") << 0x00 << QByteArray("OEM 437") << dosVorname << dosName
                                  << dosCode;
    // Names the page by its language driver number; 2 is the same page as byte 0x02 above.
    QTest::newRow(".cpg LDID/2") << 0x00 << QByteArray("LDID/2") << dosVorname << dosName
                                 << dosCode;
    // The reverse conflict: here the byte claims DOS and the file rightly says Windows.
    QTest::newRow(".cpg ANSI 1252 over the byte")
        << 0x01 << QByteArray("ANSI 1252") << ansi("Jürgen") << ansi("Müßig") << ansi("JÜ");
    // Umlauts take two bytes here: "JÜ" fills three of the five bytes of its field.
    QTest::newRow(".cpg UTF-8") << 0x00 << QByteArray("UTF-8") << QByteArray("J\xc3\xbcrgen")
                                << QByteArray("M\xc3\xbc\xc3\x9fig") << QByteArray("J\xc3\x9c");
}

void TestLogin::codePages()
{
    QFETCH(int, driver);
    QFETCH(QByteArray, cpg);
    QFETCH(QByteArray, vorname);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, kuerzel);
    Office o;
    Dbf old;
    old.fields = {{"VORNAME", 'C', 20},
                  {"NAME", 'C', 20},
                  {"KUERZEL", 'C', 5},
                  {"PW", 'C', 128},
                  {"ABTEILUNG", 'C', 12}};
    // Bytes that would be "ü" and "ß" if read as DOS text. A password is not text, so converting
    // the table must leave them alone.
    const QByteArray scrambled("\x81\xe1 x");
    old.records = {{{vorname, name, kuerzel, m_geheim, name}},
                   {{"Anna", "Berg", "AB", scrambled, "Verkauf"}},
                   {{vorname, "Weg", "EW", "", ""}, true}};
    QByteArray bytes = buildDbf(old);
    // buildDbf() marks its tables as Windows; the page under test is set afterwards.
    bytes[29] = char(driver);
    o.writeTable(bytes);
    const QString cpgPath = o.office.path(QStringLiteral("system/ma.cpg"));
    if (cpg != "-")
        o.office.write(QStringLiteral("system/ma.cpg"), cpg);

    const QList<StaffRow> rows = StaffTable(o.tablePath()).rows();
    // Three records, of which the deleted one is left out.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].displayName(), QStringLiteral("Jürgen Müßig"));
    QCOMPARE(rows[0].kuerzel, QStringLiteral("JÜ"));
    QCOMPARE(rows[1].pw, scrambled);
    // Logs in with a lower-case umlaut and ticks the change, which is what causes the table to be
    // written anew.
    const auto user = o.login({{QStringLiteral("jü"), QStringLiteral("geheim"), true},
                               {QStringLiteral("neu"), QStringLiteral("neu")}});
    QVERIFY(user);
    QCOMPARE(user->shortCode + QLatin1Char('|') + user->displayName,
             QStringLiteral("JÜ|Jürgen Müßig"));
    QVERIFY(o.answers.shown().isEmpty());

    // The password change wrote the table anew: Windows-1252 throughout, and its byte says so.
    const QByteArray now = o.tableBytes();
    // A table already marked 0x03 keeps that mark, since it names Windows-1252 too; others end
    // with 0x57.
    QCOMPARE(int(quint8(now[29])), driver == 0x03 ? 0x03 : 0x57);
    // A .cpg file that names another page would override the byte and garble the converted text,
    // so it has to be gone. One that names ANSI 1252 may stay.
    QVERIFY(!QFile::exists(cpgPath) || cpg.startsWith("ANSI"));
    const Dbf after = parseDbf(now);
    QCOMPARE(after.records.size(), 3);
    const auto padded = [](const QByteArray &b, int width) {
        return b + QByteArray(width - b.size(), ' ');
    };
    // The same name in the fifth field, which the login does not use, has to be converted as well.
    QCOMPARE(after.records[0].values[1], padded(ansi("Müßig"), 20));
    QCOMPARE(after.records[0].values[2], padded(ansi("JÜ"), 5));
    QCOMPARE(after.records[0].values[4], padded(ansi("Müßig"), 12));
    QCOMPARE(after.records[1].values[3], padded(scrambled, 128));
    // Deleted rows are converted too, otherwise the file would hold two code pages at once.
    QCOMPARE(after.records[2].values[0], padded(ansi("Jürgen"), 20));
    QVERIFY(after.records[2].deleted);
    const QList<StaffRow> again = StaffTable(o.tablePath()).rows();
    QCOMPARE(again[0].displayName(), QStringLiteral("Jürgen Müßig"));
    QVERIFY(verifyPasswordHash(again[0].pw, QStringLiteral("neu")));
}

void TestLogin::unknownCodePageGivesMessage()
{
    Office o;
    o.writeTable(staffTable({{"Anna", "Berg", "AB", m_geheim}}));
    // No such code page exists. The login must refuse the table with a message naming the .cpg
    // file and not guess from the byte, which would have been right here.
    o.office.write(QStringLiteral("system/ma.cpg"), "Klingonisch");
    const QByteArray before = o.tableBytes();
    QVERIFY(!o.login({{QStringLiteral("AB"), QStringLiteral("geheim")}, cancel()}));
    QCOMPARE(o.answers.shown().size(), 1);
    const QString text = o.answers.shown().first().text;
    QVERIFY2(text.contains(QStringLiteral("Die Codeseite „Klingonisch“ aus %1 ist unbekannt")
                               .arg(o.office.path(QStringLiteral("system/ma.cpg")))),
             qPrintable(text));
    QCOMPARE(o.tableBytes(), before);
}

void TestLogin::rewriteKeepsEveryOtherByte_data()
{
    QTest::addColumn<int>("pwWidth");
    // A field that is wide enough keeps its width, also beyond what a hash needs; only the narrow
    // one grows.
    QTest::newRow("wide pw") << 128;
    QTest::newRow("wider than needed") << 200;
    QTest::newRow("narrow pw, widened") << 12;
}

void TestLogin::rewriteKeepsEveryOtherByte()
{
    QFETCH(int, pwWidth);
    Office o;
    // Chosen to be easily spoiled by a rewrite: blanks before and after a name, umlauts, the euro
    // sign, short passwords and a deleted row.
    const Rows rows{{ansi("Jürgen"), ansi("Müßig"), "JM", "abc"},
                    {" Anna", "Berg ", "AB", ""},
                    {ansi("Ölaf"), ansi("Straße"), "OS", "", true},
                    {ansi("Zoë"), ansi("€uro"), "ZE", "xyz"}};
    o.writeTable(staffTable(rows, pwWidth));
    const Dbf before = parseDbf(o.tableBytes());
    const QByteArray hash = hashPassword(QStringLiteral("neu"));
    // Finds the row AB although the code is given in lower case.
    StaffTable(o.tablePath()).writePassword(QStringLiteral("ab"), hash);

    const QByteArray bytes = o.tableBytes();
    QCOMPARE(bytes.at(0), char(0x03));
    QCOMPARE(bytes.at(29), char(0x57)); // the code page mark stays
    const Dbf after = parseDbf(bytes);
    // 200 stays 200, while 12 grows to kPasswordWidth.
    const int width = std::max(pwWidth, int(StaffTable::kPasswordWidth));
    QCOMPARE(after.fields.constLast().width, width);
    QCOMPARE(after.records.size(), before.records.size());
    for (int r = 0; r < rows.size(); ++r) {
        QCOMPARE(after.records[r].deleted, rows[r].deleted);
        for (int f = 0; f < 3; ++f)
            QCOMPARE(after.records[r].values[f], before.records[r].values[f]);
        // Row 1 is AB, the only one whose password was written; the others keep theirs, padded to
        // the new width.
        const QByteArray pw = r == 1 ? hash : rows[r].pw;
        QCOMPARE(after.records[r].values[3], pw + QByteArray(width - pw.size(), ' '));
    }
    const auto read = StaffTable(o.tablePath()).rows();
    // The deleted row is skipped, so index 2 is the fourth row of the table.
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[0].displayName(), QStringLiteral("Jürgen Müßig"));
    QCOMPARE(read[2].displayName(), QStringLiteral("Zoë €uro"));
    // Neither the new table's temporary file nor the lock may be left behind.
    QVERIFY(!QFile::exists(StaffTable(o.tablePath()).temporaryPath()));
    QVERIFY(!QFile::exists(StaffTable(o.tablePath()).lockPath()));
}

void TestLogin::failedWriteKeepsTable_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("says");
    QTest::newRow("a folder where the new table goes")
        << QStringLiteral("folder") << QStringLiteral("konnte nicht geschrieben werden");
    QTest::newRow("disk full") << QStringLiteral("full")
                               << QStringLiteral("konnte nicht geschrieben werden (Auf dem "
                                                 "Datenträger ist kein Platz mehr frei).");
    // A bigger table meets the full disk while shapelib moves between records.
    QTest::newRow("disk full, many rows")
        << QStringLiteral("full, many rows")
        << QStringLiteral("konnte nicht geschrieben werden (Auf dem Datenträger ist kein Platz "
                          "mehr frei).");
    QTest::newRow("read-only table in a writable folder")
        << QStringLiteral("readonly")
        << QStringLiteral("konnte nicht geschrieben werden (Keine Berechtigung).");
    // A rewrite that trusted the count would drop the second row, so the change is refused.
    QTest::newRow("header counts fewer records than the file holds")
        << QStringLiteral("uncounted")
        << QStringLiteral("zählt in ihrem Kopf 1 Einträge, enthält aber 2. Sie wird nicht "
                          "geändert");
    QTest::newRow("locked by another workstation")
        << QStringLiteral("locked") << QStringLiteral("wird gerade an einem anderen Arbeitsplatz");
    QTest::newRow("row gone meanwhile")
        << QStringLiteral("gone") << QStringLiteral("steht nicht genau einmal");
    // DOS 437 has box-drawing characters and Windows-1252 has none. Converting would lose them, so
    // the message names the field and the text.
    QTest::newRow("a DOS text without a Windows-1252 character")
        << QStringLiteral("box drawing")
        << QStringLiteral("ist in der Codeseite IBM437 geschrieben, und „╔═╗“ im Feld ABTEILUNG "
                          "lässt sich nicht in Windows-1252 schreiben. Sie bleibt unverändert.");
    QTest::newRow("a text field wider than can be written back")
        << QStringLiteral("wide") << QStringLiteral("das Feld NOTIZ ist breiter als 255 Zeichen");
}

void TestLogin::failedWriteKeepsTable()
{
    QFETCH(QString, how);
    QFETCH(QString, says);
    Office o;
    // Each table in this test has a password field of 10, so the check of the width at the end
    // shows that no part of a widened table got through.
    if (how == QStringLiteral("wide")) {
        Dbf wide;
        wide.fields = kFourFields;
        wide.fields[3].width = 10;
        wide.fields.insert(2, {"NOTIZ", 'C', 300});
        wide.records = {{{ansi("Jürgen"), ansi("Müßig"), QByteArray(300, 'n'), "JM", ""}},
                        {{"Anna", "Berg", "lang", "AB", ""}}};
        o.writeTable(buildDbf(wide));
    } else if (how == QStringLiteral("box drawing")) {
        Dbf dos;
        dos.fields = kFourFields;
        dos.fields[3].width = 10;
        dos.fields.append({"ABTEILUNG", 'C', 10});
        dos.records = {{{"Anna", "Berg", "AB", "", "\xc9\xcd\xbb"}}};
        QByteArray bytes = buildDbf(dos);
        // Marks the table as DOS 437, in which the three bytes above are box-drawing characters.
        bytes[29] = 0x01;
        o.writeTable(bytes);
    } else {
        const Row jm{ansi("Jürgen"), ansi("Müßig"), "JM", ""};
        const Row ab{"Anna", "Berg", "AB", ""};
        const bool uncounted = how == QStringLiteral("uncounted");
        // With the count set to 1, only the first record is read. AB therefore has to come first,
        // or the lookup below would not find it.
        Rows rows = uncounted ? Rows{ab, jm} : Rows{jm, ab};
        if (how == QStringLiteral("full, many rows")) {
            // Together 202 records of 56 bytes, over 11000 bytes, so that writing fails partway
            // and not only when the file is closed.
            for (int i = 0; i < 200; ++i)
                rows.append({"Viele", "Zeilen", "V" + QByteArray::number(i), ""});
        }
        QByteArray bytes = staffTable(rows, 10);
        // An append that wrote its record but not the header's count.
        if (uncounted)
            bytes[4] = 1;
        o.writeTable(bytes);
    }
    StaffTable table(o.tablePath());
    // The other workstation's lock is waited for a moment, not the office's 3 s.
    table.setLockWait(std::chrono::milliseconds(50));
    QCOMPARE(table.findByShortCode(QStringLiteral("AB")).size(), 1);
    // Stands for another workstation by using the table's own lock path. It takes the lock only in
    // the case "locked" and holds it to the end of the test.
    QLockFile other(table.lockPath());
    if (how == QStringLiteral("folder"))
        QVERIFY(QDir().mkdir(table.temporaryPath()));
    else if (how.startsWith(QStringLiteral("full")))
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), table.temporaryPath()));
    else if (how == QStringLiteral("locked"))
        QVERIFY(other.tryLock(0));
    // Empty except in the read-only case, where the change of user begins late and must end before
    // the checks.
    std::optional<testsupport::OrdinaryUser> nobody;
    if (how == QStringLiteral("readonly")) {
        QVERIFY(QFile::setPermissions(o.tablePath(),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // In a writable folder a file can be replaced even if it is read-only itself, so the
        // program has to look at the table's own permission.
        QVERIFY(testsupport::openToEveryone(QFileInfo(o.tablePath()).absolutePath()));
        nobody.emplace(QStringList{o.office.path()});
        QVERIFY(nobody->ok());
    }
    const QByteArray before = o.tableBytes();

    QString message;
    try {
        // In the case "gone" the code XY is in no row, as if it had been removed since the login.
        table.writePassword(how == QStringLiteral("gone") ? QStringLiteral("XY")
                                                          : QStringLiteral("AB"),
                            hashPassword(QStringLiteral("neu")));
    } catch (const StaffTableError &e) {
        message = e.message();
    }
    // Back to the usual user, so the checks below do not fail for lack of permission.
    nobody.reset();
    QVERIFY2(message.contains(says), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(o.tablePath())), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("Failure")), qPrintable(message));
    QCOMPARE(o.tableBytes(), before);
    QCOMPARE(table.passwordWidth(), 10);
    // Asks about the link itself, not about the device it leads to.
    if (how.startsWith(QStringLiteral("full")))
        QVERIFY(!QFileInfo(table.temporaryPath()).isSymLink());
    if (how == QStringLiteral("readonly"))
        QVERIFY(!QFile::exists(table.temporaryPath()));
}

void TestLogin::failedWriteDuringLoginKeepsPassword()
{
    Office o;
    o.writeTable(staffTable({{"Anna", "Berg", "AB", m_geheim}}));
    const StaffTable table(o.tablePath());
    // The new table will meet a full disk. Until then the login runs normally, since reading is
    // not affected.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), table.temporaryPath()));
    const QByteArray before = o.tableBytes();
    const auto user = o.login({{QStringLiteral("AB"), QStringLiteral("geheim"), true},
                               {QStringLiteral("neu"), QStringLiteral("neu")}});
    QVERIFY(user); // the login itself stands
    // The user is told once that storing failed and that the old password still counts, and the
    // login goes on.
    QCOMPARE(o.answers.shown().size(), 1);
    const auto &m = o.answers.shown().first();
    QCOMPARE(m.caption, QStringLiteral("Fehler"));
    QVERIFY2(m.text.contains(QDir::toNativeSeparators(o.tablePath())), qPrintable(m.text));
    QVERIFY2(m.text.endsWith(QStringLiteral("Das bisherige Passwort bleibt gültig.")),
             qPrintable(m.text));
    QCOMPARE(o.tableBytes(), before);
}

void TestLogin::createAndAddRows()
{
    Office o;
    QDir().mkpath(o.office.path(QStringLiteral("system")));
    StaffTable::create(
        o.tablePath(),
        {{QStringLiteral("Demo"), QStringLiteral("Benutzer"), QStringLiteral("DEMO"), {}}});
    const StaffTable table(o.tablePath());
    table.addRow({QStringLiteral("Jürgen"), QStringLiteral("Müßig"), QStringLiteral("jm"), {}});

    const Dbf dbf = parseDbf(o.tableBytes());
    QCOMPARE(dbf.fields.size(), 4);
    // Created tables have lower-case field names, while those built here have capitals. StaffTable
    // reads both, so its lookup has to ignore case.
    QCOMPARE(dbf.fields[0].name, QByteArray("vorname"));
    QCOMPARE(dbf.fields[3].name, QByteArray("pw"));
    QCOMPARE(dbf.fields[3].width, StaffTable::kPasswordWidth);
    QCOMPARE(dbf.records.size(), 2);
    // Five bytes and 45 blanks: the name field of a created table is 50 wide.
    QCOMPARE(dbf.records[1].values[1], ansi("Müßig") + QByteArray(45, ' '));
    const auto rows = table.rows();
    QCOMPARE(rows.size(), 2);
    // addRow() stores the code as given; the staff tool is what turns it into capitals.
    QCOMPARE(rows[1].kuerzel, QStringLiteral("jm"));
    QVERIFY(rows[1].pw.isEmpty());

    QString message;
    // create() must not overwrite an existing table, and the rows are counted afterwards to prove
    // it.
    try {
        StaffTable::create(o.tablePath(), {});
    } catch (const StaffTableError &e) {
        message = e.message();
    }
    QVERIFY(message.contains(QStringLiteral("gibt es schon")));
    QCOMPARE(table.rows().size(), 2);

    message.clear();
    // The folder is missing too, and create() reports this instead of making it.
    try {
        StaffTable::create(o.office.path(QStringLiteral("fehlt/ma.dbf")), {});
    } catch (const StaffTableError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("fehlt")), qPrintable(message));
}

void TestLogin::addRowRefusesBadInput_data()
{
    QTest::addColumn<StaffRow>("row");
    QTest::addColumn<QString>("says");
    const QString v = QStringLiteral("Vor"), n = QStringLiteral("Nach");
    // "DEMO" is already there, and a code differing only in case would make both rows unusable for
    // the login.
    QTest::newRow("code there") << StaffRow{v, n, QStringLiteral("demo"), {}}
                                << QStringLiteral("steht schon");
    // A blank is only padding in the table, so this code would be read back as empty.
    QTest::newRow("empty code") << StaffRow{v, n, QStringLiteral(" "), {}}
                                << QStringLiteral("nicht leer");
    // Six characters, and the field holds five.
    QTest::newRow("code too long")
        << StaffRow{v, n, QStringLiteral("ABCDEF"), {}} << QStringLiteral("zu lang");
    // Windows-1252 has no such letter, so the name is refused instead of being stored with a
    // substitute.
    QTest::newRow("not in the code page")
        << StaffRow{QStringLiteral("Łukasz"), n, QStringLiteral("LU"), {}}
        << QStringLiteral("Zeichen");
    const QString unusable = QStringLiteral("kann nicht verwendet werden");
    QTest::newRow("code with a slash") << StaffRow{v, n, QStringLiteral("../X"), {}} << unusable;
    QTest::newRow("code with a backslash")
        << StaffRow{v, n, QStringLiteral("A\\B"), {}} << unusable;
    QTest::newRow("code of one dot") << StaffRow{v, n, QStringLiteral("."), {}} << unusable;
    // The blank at the end would be lost as padding and leave "..", so the code has to be judged
    // without it.
    QTest::newRow("code of two dots") << StaffRow{v, n, QStringLiteral(".. "), {}} << unusable;
    QTest::newRow("code with a line break")
        << StaffRow{v, n, QStringLiteral("A\r\nB"), {}} << unusable;
    QTest::newRow("code with NUL")
        << StaffRow{v, n, QStringLiteral("A") + QChar(0) + QStringLiteral("B"), {}} << unusable;
}

void TestLogin::addRowRefusesBadInput()
{
    QFETCH(StaffRow, row);
    QFETCH(QString, says);
    Office o;
    QDir().mkpath(o.office.path(QStringLiteral("system")));
    StaffTable::create(
        o.tablePath(),
        {{QStringLiteral("Demo"), QStringLiteral("Benutzer"), QStringLiteral("DEMO"), {}}});
    const QByteArray before = o.tableBytes();
    QString message;
    try {
        StaffTable(o.tablePath()).addRow(row);
    } catch (const StaffTableError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(says), qPrintable(message));
    // Whatever was wrong with the row, the table must be as before, not partly extended.
    QCOMPARE(o.tableBytes(), before);
}

// The commands of kalvor-staff as the office's guide describes them, run on an office folder.
void TestLogin::staffTool_data()
{
    QTest::addColumn<Rows>("rows");             // the table before; none: no system/ma.dbf
    QTest::addColumn<QStringList>("arguments"); // "<office>" stands for the office folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");  // in the output or the error output
    QTest::addColumn<QString>("after"); // the rows then: code, display name, whether pw is set

    // The folder does not exist yet when the data is made, so staffTool() puts the path in later.
    const QString office = QStringLiteral("<office>");
    const Rows staff{{"Anna", "Berg", "AB", m_geheim}, {ansi("Jürgen"), ansi("Müßig"), "JM", ""}};
    // Rows are separated by a blank and their parts by a bar; "-" means that no password is set.
    // staffTool() also recognises an unchanged table by this text.
    const QString staffAfter = QStringLiteral("AB|Anna Berg|set JM|Jürgen Müßig|-");

    QTest::newRow("create") << Rows{}
                            << QStringList{QStringLiteral("create"), office, QStringLiteral("jm"),
                                           QStringLiteral("Jürgen"), QStringLiteral("Müßig")}
                            << 0
                            << QStringLiteral("das Passwort wird bei der ersten Anmeldung vergeben")
                            << QStringLiteral("JM|Jürgen Müßig|-");
    // Exit code 1 stands for a command that was understood but refused, 2 for a wrong call such as
    // an unknown command.
    QTest::newRow("create refuses an existing table")
        << staff
        << QStringList{QStringLiteral("create"), office, QStringLiteral("XY"), QStringLiteral("X"),
                       QStringLiteral("Y")}
        << 1 << QStringLiteral("gibt es schon") << staffAfter;
    QTest::newRow("add, code in capitals")
        << staff
        << QStringList{QStringLiteral("add"), office, QStringLiteral("cd"), QStringLiteral("Carl"),
                       QStringLiteral("Dorn")}
        << 0 << QStringLiteral("CD (Carl Dorn)") << staffAfter + QStringLiteral(" CD|Carl Dorn|-");
    QTest::newRow("add refuses a code that is there")
        << staff
        << QStringList{QStringLiteral("add"), office, QStringLiteral("ab"), QStringLiteral("Axel"),
                       QStringLiteral("Bahr")}
        << 1 << QStringLiteral("Das Kürzel AB steht schon") << staffAfter;
    QTest::newRow("add refuses a code of six")
        << staff
        << QStringList{QStringLiteral("add"), office, QStringLiteral("ABCDEF"), QStringLiteral("A"),
                       QStringLiteral("B")}
        << 1 << QStringLiteral("zu lang") << staffAfter;
    QTest::newRow("add refuses a code that names a folder")
        << staff
        << QStringList{QStringLiteral("add"), office, QStringLiteral("../X"), QStringLiteral("Eve"),
                       QStringLiteral("Dots")}
        << 1 << QStringLiteral("Das Kürzel „../X“ kann nicht verwendet werden") << staffAfter;
    QTest::newRow("create refuses a code of two dots")
        << Rows{}
        << QStringList{QStringLiteral("create"), office, QStringLiteral(".."),
                       QStringLiteral("Eve"), QStringLiteral("Dots")}
        << 1 << QStringLiteral("Das Kürzel „..“ kann nicht verwendet werden") << QString();
    // The tool accepts the same codes as the login and turns the umlaut into a capital as well.
    QTest::newRow("add takes other characters of old tables")
        << staff
        << QStringList{QStringLiteral("add"), office, QStringLiteral("ü.1"), QStringLiteral("Eve"),
                       QStringLiteral("Punkt")}
        << 0 << QStringLiteral("Ü.1 (Eve Punkt)")
        << staffAfter + QStringLiteral(" Ü.1|Eve Punkt|-");
    QTest::newRow("add without a table")
        << Rows{}
        << QStringList{QStringLiteral("add"), office, QStringLiteral("CD"), QStringLiteral("Carl"),
                       QStringLiteral("Dorn")}
        << 1 << QStringLiteral("wurde nicht gefunden") << QString();
    // Only AB loses the password. The next login with an empty entry then asks for a new one.
    QTest::newRow("reset clears one password")
        << staff << QStringList{QStringLiteral("reset"), office, QStringLiteral("ab")} << 0
        << QStringLiteral("AB: Passwort gelöscht")
        << QStringLiteral("AB|Anna Berg|- JM|Jürgen Müßig|-");
    QTest::newRow("reset of an unknown code")
        << staff << QStringList{QStringLiteral("reset"), office, QStringLiteral("XY")} << 1
        << QStringLiteral("steht nicht genau einmal") << staffAfter;
    QTest::newRow("list")
        << staff << QStringList{QStringLiteral("list"), office} << 0
        << QStringLiteral("AB\tAnna Berg\tPasswort gesetzt\nJM\tJürgen Müßig\tkein Passwort\n")
        << staffAfter;
    QTest::newRow("no such office folder")
        << staff << QStringList{QStringLiteral("list"), QStringLiteral("/nicht/da")} << 1
        << QStringLiteral("Den Büroordner /nicht/da gibt es nicht.") << staffAfter;
    QTest::newRow("unknown command") << staff << QStringList{QStringLiteral("drop"), office} << 2
                                     << QStringLiteral("Aufruf:") << staffAfter;
    QTest::newRow("add with a name missing")
        << staff
        << QStringList{QStringLiteral("add"), office, QStringLiteral("CD"), QStringLiteral("Carl")}
        << 2 << QStringLiteral("Aufruf:") << staffAfter;
}

void TestLogin::staffTool()
{
    QFETCH(Rows, rows);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QFETCH(QString, after);
    Office o;
    QVERIFY(QDir().mkpath(o.office.path(QStringLiteral("system"))));
    // Without rows no file is made at all, which is the starting point for "create" and for a
    // missing table.
    if (!rows.isEmpty())
        o.writeTable(staffTable(rows));
    // Changes the list fetched for this run, not the test data.
    arguments.replaceInStrings(QStringLiteral("<office>"), o.office.path(QString()));

    QProcess tool;
    // STAFF_TOOL is defined outside this source, as a string literal with the program to start.
    tool.start(QStringLiteral(STAFF_TOOL), arguments);
    QVERIFY(tool.waitForFinished(60000));
    // Results and refusals may come on different streams, so both are searched together.
    const QString output = QString::fromUtf8(tool.readAllStandardOutput()) +
                           QString::fromUtf8(tool.readAllStandardError());
    // Checked first, because an exit code means nothing after a crash.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == exitCode, qPrintable(output));
    QVERIFY2(output.contains(says), qPrintable(output));

    QStringList now;
    // If there is no table the list stays empty, which matches the empty text in the data.
    if (QFile::exists(o.tablePath())) {
        for (const StaffRow &row : StaffTable(o.tablePath()).rows())
            now.append(row.kuerzel + QLatin1Char('|') + row.displayName() + QLatin1Char('|') +
                       (row.pw.isEmpty() ? QStringLiteral("-") : QStringLiteral("set")));
    }
    QCOMPARE(now.join(QLatin1Char(' ')), after);
    // Where the rows are expected to be unchanged, the bytes must be too. Building the same table
    // again gives the original, since buildDbf() uses nothing that varies.
    if (!rows.isEmpty() && after == QStringLiteral("AB|Anna Berg|set JM|Jürgen Müßig|-"))
        QCOMPARE(o.tableBytes(), staffTable(rows)); // refused or only read: not rewritten
}

// Creates the application object, runs the slots and returns the number of failures. The class
// with Q_OBJECT is defined in this source, so its moc output has to be included after it.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
