/*
 * Checks the text helpers of the platform layer byte by byte: INI reading, line splitting,
 * Windows-1252 conversion, code page lookup, line files and German date text. Most tests are
 * pairs: a _data method fills a table of named rows and the slot of the same name runs once per
 * row. The INI tests write each row's raw bytes to a new file in a shared temporary folder and
 * read it back through IniFile. Other tests call free functions or CodePage directly. The default
 * locale is set once, before the first test.
 */
#include "platform/text/ansitext.h"
#include "platform/text/codepage.h"
#include "platform/text/inifile.h"
#include "platform/text/localetext.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace platform;

namespace {
QStringList lines(std::initializer_list<const char *> items)
{
    // Reads the literals as UTF-8, so rows may hold non-ASCII text. An empty literal gives an
    // empty item, not a missing one, which the splitLines rows rely on.
    QStringList result;
    for (const char *item : items)
        result.append(QString::fromUtf8(item));
    return result;
}
} // namespace

// QtTest calls the private slots in the order they are declared and runs initTestCase before them.
// Rows share nothing but the folder m_dir.
class TestText : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and removes its files when destroyed.
    QTemporaryDir m_dir;

    QString writeFile(const QByteArray &bytes)
    {
        // Counts on across all tests of the run, giving f1.ini, f2.ini and so on, so no row reads
        // what an earlier row wrote.
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("f%1.ini").arg(++n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // The QFile closes when the method returns, which flushes its buffer. The caller therefore
        // opens a file that already holds all the bytes.
        return path;
    }

private slots:
    // The date rows expect German text such as 24.12.2003, so the default locale is fixed here and
    // does not depend on the machine the test runs on.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void readString_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // Must equal the default that readString() passes in. A row expecting it says that the key
        // was not found, while "empty value" expects "" because a key without text still counts as
        // found.
        const QString def = QStringLiteral("<default>");
        QTest::newRow("plain") << QByteArray("[db]\r\nPath=C:\\a.mdb\r\n") << "db"
                               << "Path"
                               << "C:\\a.mdb";
        QTest::newRow("section and key case") << QByteArray("[DB]\r\npath=x\r\n") << "db"
                                              << "PATH"
                                              << "x";
        QTest::newRow("blanks trimmed") << QByteArray("[db]\r\n  Path  =   x y  \r\n") << "db"
                                        << "Path"
                                        << "x y";
        // Only the first "=" separates key and value, so "minsql=<= 5 = 6" keeps "<= 5 = 6" whole,
        // as a condition in a query needs.
        QTest::newRow("first equals sign") << QByteArray("[db]\nminsql=<= 5 = 6\n") << "db"
                                           << "minsql"
                                           << "<= 5 = 6";
        QTest::newRow("double quotes") << QByteArray("[Help]\ntyp=\"A, B\"\n") << "Help"
                                       << "typ"
                                       << "A, B";
        QTest::newRow("single quotes") << QByteArray("[Help]\ntyp='A'\n") << "Help"
                                       << "typ"
                                       << "A";
        // Blanks go first, then one outer pair of quotes: from ' "A""B" ' to '"A""B"' to 'A""B'.
        // The inner pair is not folded into one quote.
        QTest::newRow("quotes inside kept") << QByteArray("[Help]\ntyp= \"A\"\"B\" \n") << "Help"
                                            << "typ"
                                            << "A\"\"B";
        QTest::newRow("unmatched quotes kept") << QByteArray("[Help]\ntyp=\"A'\n") << "Help"
                                               << "typ"
                                               << "\"A'";
        // A single character cannot be both the opening and the closing quote, so the length has
        // to be checked before stripping.
        QTest::newRow("lone quote kept") << QByteArray("[Help]\ntyp=\"\n") << "Help"
                                         << "typ"
                                         << "\"";
        QTest::newRow("empty value") << QByteArray("[Help]\ntyp=\n") << "Help"
                                     << "typ"
                                     << "";
        // Names must match as a whole: the file's "Path" is only the tail of the wanted "ABPath".
        QTest::newRow("missing key") << QByteArray("[db]\nPath=x\n") << "db"
                                     << "ABPath" << def;
        QTest::newRow("missing section") << QByteArray("[x]\nPath=x\n") << "db"
                                         << "Path" << def;
        QTest::newRow("no sections") << QByteArray("Path=x\n") << "db"
                                     << "Path" << def;
        // The next section header ends the search, even though a fitting key stood in the section
        // before.
        QTest::newRow("key of another section") << QByteArray("[a]\nPath=1\n[db]\nmin=2\n") << "db"
                                                << "Path" << def;
        QTest::newRow("first key wins") << QByteArray("[db]\nPath=1\nPath=2\n") << "db"
                                        << "Path"
                                        << "1";
        // A second section of the same name is not merged with the first, so Path=2 stays unseen.
        QTest::newRow("first section only") << QByteArray("[db]\nmin=1\n[db]\nPath=2\n") << "db"
                                            << "Path" << def;
        // Mixes all three kinds of line break in one file and ends without any, so the last line
        // must count too.
        QTest::newRow("lone LF and CR") << QByteArray("[db]\rPath=a\r\n[Help]\ntyp=b") << "Help"
                                        << "typ"
                                        << "b";
        QTest::newRow("line without equals ignored")
            << QByteArray("[db]\nrubbish\nPath=a\n") << "db"
            << "Path"
            << "a";
        // 0xFC is ü and 0x80 is € in Windows-1252. In Latin-1 the byte 0x80 would be a control
        // character, so this row tells the two apart.
        QTest::newRow("windows-1252") << QByteArray("[Word]\nA-Fax=M\xfc\x80.doc\n") << "Word"
                                      << "A-Fax" << QStringLiteral("Mü€.doc");
        // The literal is split after \xdc because "b" and "e" are hex digits and would otherwise
        // be taken into the escape. The row also shows that ignoring case covers Ü and ü, not just
        // ASCII letters.
        QTest::newRow("umlaut key") << QByteArray("[Word]\nA-\xdc"
                                                  "ber=x\n")
                                    << "Word" << QStringLiteral("a-über") << "x";
        // The length 11 is needed because the data starts with a zero byte; without it QByteArray
        // would stop there and the file would be empty.
        QTest::newRow("binary") << QByteArray("\0\x01\xff[db\0\n\xfe=\xfd", 11) << "db"
                                << "Path" << def;
        QTest::newRow("asterisk value") << QByteArray("[db]\nPath = *\n") << "db"
                                        << "Path"
                                        << "*";
        // Windows editors mark UTF-8 and UTF-16 files; unmarked files stay Windows-1252.
        const QString marked = QStringLiteral("[db]\r\nPath=C:\\Büro\\a€.mdb\r\n");
        const QString markedValue = QStringLiteral("C:\\Büro\\a€.mdb");
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + marked.toUtf8() << "db"
                                    << "Path" << markedValue;
        // QStringEncoder writes no byte order mark by default, so the row puts the two bytes in
        // front itself.
        QTest::newRow("UTF-16 LE mark")
            << QByteArray("\xFF\xFE") +
                   QByteArray(QStringEncoder(QStringConverter::Utf16LE)(marked))
            << "db"
            << "Path" << markedValue;
        QTest::newRow("UTF-16 BE mark")
            << QByteArray("\xFE\xFF") +
                   QByteArray(QStringEncoder(QStringConverter::Utf16BE)(marked))
            << "db"
            << "Path" << markedValue;
        // The three bytes count as a mark only at the very start of the file. Here they are an
        // ordinary value and read as three Windows-1252 characters.
        QTest::newRow("mark bytes after the start")
            << QByteArray("[db]\nPath=\xEF\xBB\xBF\n") << "db"
            << "Path" << QStringLiteral("ï»¿");
        // Nothing is guessed from the content: 0xC3 0xBC would be ü in UTF-8, but without a mark
        // it reads as two characters.
        QTest::newRow("UTF-8 without mark is Windows-1252")
            << QByteArray("[db]\nPath=B\xC3\xBCro\n") << "db"
            << "Path" << QStringLiteral("BÃ¼ro");
        // A line of 8 MiB must neither end the reading nor hide the key that follows it.
        QTest::newRow("huge line before the key")
            << (QByteArray("[db]\nrubbish=") + QByteArray(8 * 1024 * 1024, 'x') + "\nPath=found\n")
            << "db"
            << "Path"
            << "found";
    }

    void readString()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        IniFile ini(writeFile(file));
        QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), expected);
    }

    void longValueCut()
    {
        // Far above the limit, so the cut shows: 5000 characters go in, 2047 come back, and the
        // call still returns the beginning instead of the default.
        const QByteArray value(5000, 'v');
        IniFile ini(writeFile("[db]\nminsql=" + value + "\n"));
        QCOMPARE(ini.readString(QStringLiteral("db"), QStringLiteral("minsql"), {}).size(), 2047);
    }

    void missingFileGivesDefaults()
    {
        // writeFile() only makes names of the form f<number>.ini, so this file cannot exist.
        IniFile missing(m_dir.filePath(QStringLiteral("none.ini")));
        QCOMPARE(
            missing.readString(QStringLiteral("db"), QStringLiteral("Path"), QStringLiteral("*")),
            QStringLiteral("*"));
        QCOMPARE(missing.readInteger(QStringLiteral("db"), QStringLiteral("min"), 7), 7);
        // A folder in the file's place is unreadable, not a crash.
        IniFile folder(m_dir.path());
        QCOMPARE(folder.readInteger(QStringLiteral("db"), QStringLiteral("min"), 3), 3);
    }

    // The slot passes -99 as default, so -99 marks text that is no valid integer. No row may use
    // it as a real value.
    void readInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "1000" << 1000;
        QTest::newRow("negative") << "-12" << -12;
        QTest::newRow("plus sign") << "+12" << 12;
        QTest::newRow("hex") << "0x100" << 256;
        QTest::newRow("hex upper") << "0X1F" << 31;
        // Hex text fills the 32 bits of an int directly, so eight F digits give -1 and do not
        // count as an overflow.
        QTest::newRow("hex all bits") << "0xFFFFFFFF" << -1;
        QTest::newRow("hex too long") << "0x100000000" << -99;
        // Ten digits, yet valid: leading zeros do not count towards the limit that "0x100000000"
        // breaks.
        QTest::newRow("hex leading zeros") << "0x0000000100" << 256;
        QTest::newRow("hex rubbish") << "0xZ1" << -99;
        QTest::newRow("just 0x") << "0x" << -99;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("letters") << "abc" << -99;
        QTest::newRow("trailing letters") << "12abc" << -99;
        QTest::newRow("inner blank") << "1 2" << -99;
        QTest::newRow("max") << "2147483647" << 2147483647;
        // In C++ this is a minus applied to 2147483648, which does not fit an int. The cast gives
        // the value the exact type of the column, which QtTest checks.
        QTest::newRow("min") << "-2147483648" << int(-2147483648LL);
        QTest::newRow("above max") << "2147483648" << -99;
        QTest::newRow("below min") << "-2147483649" << -99;
        // 400 digits overflow every built-in integer type, so the range check cannot rest on
        // parsing into a wider one first.
        QTest::newRow("very long") << QString(400, QLatin1Char('9')) << -99;
        QTest::newRow("lone sign") << "-" << -99;
        QTest::newRow("empty") << "" << -99;
        // The text passes through the same quote and blank stripping as readString() before it is
        // parsed.
        QTest::newRow("quoted") << "\"42\"" << 42;
        QTest::newRow("blanks") << "  42  " << 42;
    }

    void readInteger()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        IniFile ini(writeFile("[db]\nmin=" + text.toLatin1() + "\n"));
        QCOMPARE(ini.readInteger(QStringLiteral("db"), QStringLiteral("min"), -99), expected);
    }

    void integerMissingKey()
    {
        IniFile ini(writeFile("[db]\nPath=x\n"));
        QCOMPARE(ini.readInteger(QStringLiteral("db"), QStringLiteral("min"), 0), 0);
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("one without break") << "A" << lines({"A"});
        // A break ends a line, it does not separate two: "A\r\nB\r\n" has two lines, while
        // "A\r\n\r\n" below has a second, empty one.
        QTest::newRow("final break adds nothing") << "A\r\nB\r\n" << lines({"A", "B"});
        QTest::newRow("lone CR and LF") << "A\rB\nC" << lines({"A", "B", "C"});
        QTest::newRow("empty lines are items") << "A\r\n\r\nB" << lines({"A", "", "B"});
        QTest::newRow("empty line at end") << "A\r\n\r\n" << lines({"A", ""});
        QTest::newRow("only a break") << "\r\n" << lines({""});
        // Only CR followed by LF is a single break. In the reverse order each counts, which leaves
        // an empty line between them.
        QTest::newRow("LF CR is two breaks") << "A\n\rB" << lines({"A", "", "B"});
        QTest::newRow("nothing trimmed") << " A \r\n\tB" << lines({" A ", "\tB"});
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        // The qualifier is needed: inside the class the plain name would find this slot. The local
        // list likewise hides the helper lines().
        QCOMPARE(platform::splitLines(text), lines);
    }

    void ansiRoundTrip()
    {
        // €, „ and “ lie in the range 0x80 to 0x9F, where Windows-1252 differs from Latin-1.
        const QString text = QStringLiteral("Müller Straße € „x“ ÄÖÜ");
        QCOMPARE(decodeAnsi(encodeAnsi(text)), text);
        QCOMPARE(encodeAnsi(QStringLiteral("ü")), QByteArray("\xfc"));
        QCOMPARE(encodeAnsi(QStringLiteral("€")), QByteArray("\x80"));
        // What the code page cannot hold becomes "?", one per character.
        QCOMPARE(encodeAnsi(QStringLiteral("a\u4e2db\U0001F600c")), QByteArray("a?b?c"));
        // Every byte reads as some character and writes back as itself.
        QByteArray all;
        // The counter is an int because a char could never reach 256 and the loop would not end.
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(encodeAnsi(decodeAnsi(all)), all);
    }

    // What a .cpg file beside a dBASE table says, and how the bytes "J\x81rgen \xe1 \x1a\x7f"
    // then read ("-": no such code page).
    void codePageNames_data()
    {
        QTest::addColumn<QByteArray>("cpg");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // 0x81 is ü and 0xE1 is ß in both DOS pages, so this text tells DOS from Windows but not
        // 437 from 850; the name column does that.
        const QString dos = QStringLiteral("Jürgen ß \x1a\x7f");
        // Windows-1252 assigns no character to 0x81, so it comes through as U+0081 and is not
        // lost. 0x1A and 0x7F stay themselves under every page.
        const QString ansi = QStringLiteral("J\u0081rgen á \x1a\x7f");
        QTest::newRow("number") << QByteArray("1252") << QStringLiteral("Windows-1252") << ansi;
        QTest::newRow("ANSI and number")
            << QByteArray("ANSI 1252\r\n") << QStringLiteral("Windows-1252") << ansi;
        QTest::newRow("ANSI alone") << QByteArray("ANSI") << QStringLiteral("Windows-1252") << ansi;
        QTest::newRow("OEM 850") << QByteArray("OEM 850") << QStringLiteral("IBM850") << dos;
        QTest::newRow("CP437") << QByteArray("cp437") << QStringLiteral("IBM437") << dos;
        QTest::newRow("IBM437") << QByteArray("IBM437") << QStringLiteral("IBM437") << dos;
        // The number after "LDID/" is a language driver, not a code page: 2 gives IBM850, as in
        // languageDrivers_data().
        QTest::newRow("driver byte") << QByteArray("LDID/2") << QStringLiteral("IBM850") << dos;
        QTest::newRow("ESRI's Latin-1") << QByteArray("88591") << QStringLiteral("ISO-8859-1")
                                        << QStringLiteral("J\u0081rgen á \x1a\x7f");
        QTest::newRow("ISO name") << QByteArray("ISO-8859-15") << QStringLiteral("ISO-8859-15")
                                  << QStringLiteral("J\u0081rgen á \x1a\x7f");
        // 0x81 is a continuation byte without a start, and 0xE1 starts a sequence that the blank
        // breaks off. Each becomes one U+FFFD.
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QStringLiteral("UTF-8")
                               << QStringLiteral("J\ufffdrgen \ufffd \x1a\x7f");
        // "OEM" without a number leaves open which DOS page is meant, so there is no result,
        // whereas "ANSI" alone is enough for Windows-1252.
        QTest::newRow("OEM alone") << QByteArray("OEM") << QStringLiteral("-") << QString();
        QTest::newRow("unknown") << QByteArray("Klingonisch") << QStringLiteral("-") << QString();
        QTest::newRow("empty") << QByteArray() << QStringLiteral("-") << QString();
    }
    void codePageNames()
    {
        QFETCH(QByteArray, cpg);
        QFETCH(QString, name);
        QFETCH(QString, text);
        const std::optional<CodePage> page = CodePage::named(cpg);
        QCOMPARE(page ? page->name() : QStringLiteral("-"), name);
        if (page)
            QCOMPARE(page->decode("J\x81rgen \xe1 \x1a\x7f"), text);
    }

    // Unlike CodePage::named(), this lookup has no "not found" result: 0x00, 0x68 and 0xFF all
    // fall back to Windows-1252.
    void languageDrivers_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << 0x00 << QStringLiteral("Windows-1252");
        QTest::newRow("DOS USA") << 0x01 << QStringLiteral("IBM437");
        QTest::newRow("DOS Multilingual") << 0x02 << QStringLiteral("IBM850");
        QTest::newRow("Windows ANSI") << 0x03 << QStringLiteral("Windows-1252");
        QTest::newRow("German DOS") << 0x37 << QStringLiteral("IBM850");
        QTest::newRow("ANSI") << 0x57 << QStringLiteral("Windows-1252");
        // The comparison is case-sensitive, so the small "w" is part of the expected name, unlike
        // in "Windows-1252".
        QTest::newRow("Eastern European Windows") << 0xC8 << QStringLiteral("windows-1250");
        QTest::newRow("Kamenicky, not readable here") << 0x68 << QStringLiteral("Windows-1252");
        QTest::newRow("no driver") << 0xFF << QStringLiteral("Windows-1252");
    }
    void languageDrivers()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QCOMPARE(CodePage::ofLanguageDriver(id).name(), name);
    }

    void writeAndReadLines()
    {
        const QString path = m_dir.filePath(QStringLiteral("list.txt"));
        QVERIFY(writeAnsiLines(path, {QStringLiteral("Kopf"), QStringLiteral("Zeile ä")}));
        // The third argument appends. Without it the call would replace the two lines written
        // before.
        QVERIFY(writeAnsiLines(path, {QStringLiteral("mehr")}, true));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Every line, the last one too, ends in CR LF, which is why appending needs no extra
        // break. The ä is the single byte 0xE4.
        QCOMPARE(f.readAll(), QByteArray("Kopf\r\nZeile \xe4\r\nmehr\r\n"));
        bool ok = false;
        QCOMPARE(readAnsiLines(path, &ok),
                 (QStringList{QStringLiteral("Kopf"), QStringLiteral("Zeile ä"),
                              QStringLiteral("mehr")}));
        QVERIFY(ok);
        // ok is still true from the read before, so the check below proves that a failed read sets
        // it to false.
        readAnsiLines(m_dir.filePath(QStringLiteral("none.txt")), &ok);
        QVERIFY(!ok);
        // A missing folder is not created, and having no lines to write does not turn the failure
        // into a success.
        QVERIFY(!writeAnsiLines(m_dir.filePath(QStringLiteral("no/such/folder.txt")), {}));
    }

    void listsNeedPlainFiles_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("folder") << "folder";
        QTest::newRow("pipe") << "pipe";
    }

    void listsNeedPlainFiles()
    {
        QFETCH(QString, what);
        // Each row gets its own folder because both use the name typen.txt, once for a folder and
        // once for a pipe.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("typen.txt"));
        // Opening a pipe normally blocks until another process opens the other end, so a function
        // that simply opened the path would hang here and not fail.
        if (what == u"folder")
            QVERIFY(QDir().mkdir(path));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Starts as true so that only a value written by readAnsiLines() can pass the check.
        bool ok = true;
        QVERIFY(readAnsiLines(path, &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY(!writeAnsiLines(path, {QStringLiteral("Zeile")}));
        QVERIFY(!writeAnsiLines(path, {QStringLiteral("Zeile")}, true));
    }

    // A time of exactly 00:00:00 counts as no time given and is left out; one second later the
    // full time appears.
    void dateTimeText_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with time")
            << QDateTime(QDate(2003, 12, 24), QTime(14, 5, 9)) << "24.12.2003 14:05:09";
        QTest::newRow("midnight shows the date alone")
            << QDateTime(QDate(2003, 12, 24), QTime(0, 0)) << "24.12.2003";
        QTest::newRow("one second past midnight")
            << QDateTime(QDate(2003, 1, 2), QTime(0, 0, 1)) << "02.01.2003 00:00:01";
    }

    void dateTimeText()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        QCOMPARE(platform::dateTimeText(value), expected);
    }

    void dateText()
    {
        // Day and month are filled up to two digits.
        QCOMPARE(platform::dateText(QDate(2003, 1, 2)), QStringLiteral("02.01.2003"));
    }
};

// Starts without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
