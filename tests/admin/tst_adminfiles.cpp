/*
 * Checks the admin file code through data tables: parsing INI text and reading entries from it,
 * deriving the INI path, converting Windows-1252 text, and reading and replacing files. Each _data
 * function supplies the rows that the test of the same name fetches, so column names and types
 * must agree in both. The disk tests create their files in a temporary folder and inspect them
 * with readBytes and writeBytes, so an error in the tested reader or writer cannot hide itself.
 */
#include "tst_adminfiles.h"

#include "admin/ansitext.h"
#include "admin/categories.h"
#include "admin/inifile.h"
#include "filebytes.h"
#include "testsupport/ordinaryuser.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace admin;
using namespace Qt::StringLiterals;

void TestAdminFiles::iniValue_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    const QByteArray plain = "[0]\r\n1b=Kalvor\r\n1d=kalvor.ini\r\n";
    QTest::newRow("plain") << plain << "0"
                           << "1d" << true << "kalvor.ini";
    // The key is stored as 1b and asked for as 1B.
    QTest::newRow("key case") << plain << "0"
                              << "1B" << true << "Kalvor";
    QTest::newRow("section case") << QByteArray("[Texte]\n1b=x\n") << "TEXTE"
                                  << "1b" << true << "x";
    QTest::newRow("missing key") << plain << "0"
                                 << "2b" << false << "";
    QTest::newRow("missing section") << plain << "1"
                                     << "1b" << false << "";
    // The search stops at the next section header, so 2b under [1] does not count for [0].
    QTest::newRow("key of another section") << QByteArray("[0]\n1b=a\n[1]\n2b=b\n") << "0"
                                            << "2b" << false << "";
    // Blanks go around the section name, the key and the value; the one inside "Mit Blanks" stays.
    QTest::newRow("blanks trimmed") << QByteArray("  [ 0 ]  \n  1b  =   Mit Blanks  \t\n") << "0"
                                    << "1b" << true << "Mit Blanks";
    QTest::newRow("after first equals") << QByteArray("[0]\n1d=a=b=c\n") << "0"
                                        << "1d" << true << "a=b=c";
    // Quotes are the way to keep outer blanks: the pair goes, the blanks inside it stay.
    QTest::newRow("double quotes") << QByteArray("[0]\n1b=\" Text \"\n") << "0"
                                   << "1b" << true << " Text ";
    QTest::newRow("single quotes") << QByteArray("[0]\n1b='Text'\n") << "0"
                                   << "1b" << true << "Text";
    // Only a matching pair is removed, so a value that opens with one kind and closes with the
    // other keeps both.
    QTest::newRow("unmatched quotes") << QByteArray("[0]\n1b=\"Text'\n") << "0"
                                      << "1b" << true << "\"Text'";
    // A lone quote is both first and last character; stripping a pair here would go wrong without
    // a look at the length.
    QTest::newRow("one quote") << QByteArray("[0]\n1b=\"\n") << "0"
                               << "1b" << true << "\"";
    // A key with nothing after the equals sign is found, unlike a missing key, though both rows
    // list an empty text.
    QTest::newRow("empty value") << QByteArray("[0]\n1b=\n") << "0"
                                 << "1b" << true << "";
    QTest::newRow("first key wins") << QByteArray("[0]\n1b=eins\n1b=zwei\n") << "0"
                                    << "1b" << true << "eins";
    // A second [0] does not continue the first, so 2b stays unknown although the file holds it.
    QTest::newRow("repeated section is not read")
        << QByteArray("[0]\n1b=eins\n[0]\n2b=zwei\n") << "0"
        << "2b" << false << "";
    QTest::newRow("line without equals") << QByteArray("[0]\n1b\n") << "0"
                                         << "1b" << false << "";
    QTest::newRow("keys before any section") << QByteArray("1b=x\n[0]\n") << "0"
                                             << "1b" << false << "";
    QTest::newRow("lone CR lines") << QByteArray("[0]\r1b=a\r1d=b\r") << "0"
                                   << "1d" << true << "b";
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this row
    // tells the two apart.
    QTest::newRow("windows-1252") << QByteArray("[3]\n1b=Rechnungsfu\xdf \x80\n") << "3"
                                  << "1b" << true << u"Rechnungsfuß €"_s;
    // Windows editors mark UTF-8 and UTF-16 files; unmarked files stay Windows-1252.
    const QString marked = u"[3]\r\n1b=Rechnungsfuß €\r\n1d=fuß.txt\r\n"_s;
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + marked.toUtf8() << "3"
                                << "1b" << true << u"Rechnungsfuß €"_s;
    // QStringEncoder writes no byte order mark by default, so the mark is put in front by hand.
    QTest::newRow("UTF-16 LE mark")
        << QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(marked))
        << "3"
        << "1d" << true << u"fuß.txt"_s;
    QTest::newRow("UTF-16 BE mark")
        << QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringConverter::Utf16BE)(marked))
        << "3"
        << "1b" << true << u"Rechnungsfuß €"_s;
    // The UTF-8 form of ß is C3 9F, which read byte by byte gives Ã and Ÿ.
    QTest::newRow("UTF-8 without mark is Windows-1252") << QByteArray("[3]\n1b=Fu\xC3\x9F\n") << "3"
                                                        << "1b" << true << u"FuÃŸ"_s;
}

void TestAdminFiles::iniValue()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);

    const auto result = IniFile::parse(ini).value(section, key);
    QCOMPARE(result.has_value(), found);
    // Rows that expect no result have no value to compare, and the empty optional must not be
    // dereferenced.
    if (found)
        QCOMPARE(*result, value);
}

// An entry is a pair of keys with the same number: 1b holds the caption and 1d the path of the
// first one.
void TestAdminFiles::readEntries_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("paths");

    // Number 3 is missing, so reading ends there and the complete entry 4 is not reached.
    QTest::newRow("gap ends the entries")
        << QByteArray("[0]\n1b=Eins\n1d=eins.txt\n2b=Zwei\n2d=zwei.txt\n4b=Vier\n4d=vier.txt\n")
        << QStringList{u"Eins"_s, u"Zwei"_s} << QStringList{u"eins.txt"_s, u"zwei.txt"_s};
    // A caption of * ends the list even though entry 3 after it is complete.
    QTest::newRow("star ends the entries")
        << QByteArray("[0]\n1b=Eins\n1d=eins.txt\n2b=*\n2d=zwei.txt\n3b=Drei\n3d=drei.txt\n")
        << QStringList{u"Eins"_s} << QStringList{u"eins.txt"_s};
    QTest::newRow("star first") << QByteArray("[0]\n1b=*\n1d=eins.txt\n") << QStringList{}
                                << QStringList{};
    // The quotes are gone before the caption is compared with the star.
    QTest::newRow("quoted star is a star")
        << QByteArray("[0]\n1b=\"*\"\n1d=eins.txt\n") << QStringList{} << QStringList{};
    // A missing path does not end the list: the entry stays, with * in place of the path.
    QTest::newRow("missing path") << QByteArray("[0]\n1b=Eins\n2b=Zwei\n2d=zwei.txt\n")
                                  << QStringList{u"Eins"_s, u"Zwei"_s}
                                  << QStringList{u"*"_s, u"zwei.txt"_s};
    // The caption decides whether an entry exists, so a path alone at number 1 leaves the whole
    // list empty.
    QTest::newRow("path without caption ends")
        << QByteArray("[0]\n1d=eins.txt\n2b=Zwei\n2d=zwei.txt\n") << QStringList{} << QStringList{};
    QTest::newRow("no section") << QByteArray("[1]\n1b=Eins\n1d=eins.txt\n") << QStringList{}
                                << QStringList{};
    QTest::newRow("keys in any order and case")
        << QByteArray("[0]\n2D=zwei.txt\n1d=eins.txt\n2B=Zwei\n1b=Eins\n")
        << QStringList{u"Eins"_s, u"Zwei"_s} << QStringList{u"eins.txt"_s, u"zwei.txt"_s};

    QByteArray many = "[0]\n";
    QStringList captions;
    QStringList paths;
    // The INI text gets 21 complete entries, while the expected lists stop at MaxEntries; the row
    // fails if the reader goes one too far.
    for (int n = 1; n <= 21; ++n) {
        many += QByteArray::number(n) + "b=T" + QByteArray::number(n) + "\n";
        many += QByteArray::number(n) + "d=f" + QByteArray::number(n) + ".txt\n";
        if (n <= MaxEntries) {
            captions << QStringLiteral("T%1").arg(n);
            paths << QStringLiteral("f%1.txt").arg(n);
        }
    }
    QTest::newRow("21 entries give 20") << many << captions << paths;
}

void TestAdminFiles::readEntries()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, paths);

    // Category 0 reads section [0]; the row with only [1] therefore yields nothing.
    const QList<Entry> entries = admin::readEntries(IniFile::parse(ini), 0);
    QStringList gotCaptions;
    QStringList gotPaths;
    for (const Entry &e : entries) {
        gotCaptions << e.caption;
        gotPaths << e.path;
    }
    QCOMPARE(gotCaptions, captions);
    QCOMPARE(gotPaths, paths);
}

void TestAdminFiles::adminIniPath_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("ini");

    QTest::newRow("no extension") << "/opt/office/velmaroadmin"
                                  << "/opt/office/velmaroadmin.ini";
    QTest::newRow("extension replaced") << "/opt/office/velmaroadmin.exe"
                                        << "/opt/office/velmaroadmin.ini";
    QTest::newRow("last extension only") << "/opt/office/velmaro.admin.bin"
                                         << "/opt/office/velmaro.admin.ini";
    // Only a dot in the file name starts an extension; cutting at the last dot of the whole path
    // would give /opt/office.ini.
    QTest::newRow("dot in a folder") << "/opt/office.v2/velmaroadmin"
                                     << "/opt/office.v2/velmaroadmin.ini";
    // A leading dot belongs to the name; taken as an extension it would leave /opt/.ini.
    QTest::newRow("hidden file") << "/opt/.velmaro"
                                 << "/opt/.velmaro.ini";
}

void TestAdminFiles::adminIniPath()
{
    QFETCH(QString, program);
    QFETCH(QString, ini);
    QCOMPARE(admin::adminIniPath(program), ini);
}

// Whatever stands in the INI file's place, loading must give an object without entries rather than
// fail.
void TestAdminFiles::missingIniHasNoEntries_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("pipe") << "pipe";
}

void TestAdminFiles::missingIniHasNoEntries()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("velmaroadmin.ini"));
    // The "missing" row creates nothing; the other two put something at the path that is not a
    // regular file.
    if (what == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (what == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A plain blocking open of a pipe without a writer would wait forever, so the pipe row also
    // proves that load returns.
    const IniFile ini = IniFile::load(path);
    for (int category = 0; category < categoryCaptions().size(); ++category)
        QVERIFY(admin::readEntries(ini, category).isEmpty());
}

void TestAdminFiles::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << "a\nb\n";
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << "a\nb\n";
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << "a\nb\n";
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << "a\nb\nc\nd";
    // Only CR followed by LF is a single break; in the reverse order each character counts for
    // itself.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << "a\n\nb";
    // CR LF, CR LF, LF and CR make four breaks.
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n\n\r") << "\n\n\n\n";
    QTest::newRow("no break at end") << QByteArray("a\r\nb") << "a\nb";
    QTest::newRow("windows-1252") << QByteArray("\xe4\xf6\xfc\xdf \x80 \x84x\x93")
                                  << u"äöüß € „x“"_s;
}

void TestAdminFiles::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeAnsi(bytes), text);
}

void TestAdminFiles::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("breaks become CR LF") << "a\nb\n" << QByteArray("a\r\nb\r\n");
    QTest::newRow("no break added at end") << "a\nb" << QByteArray("a\r\nb");
    QTest::newRow("empty") << "" << QByteArray();
    // U+2029 and U+2028 are the paragraph and line separators Qt's text documents use; both must
    // end up as CR LF like a plain newline.
    QTest::newRow("editor separators") << u"a\u2029b\u2028c"_s << QByteArray("a\r\nb\r\nc");
    // The e after ß is written as \x65 because a hex escape takes in each hex digit that follows,
    // so \xdfe would be one escape.
    QTest::newRow("windows-1252") << u"Grüße € „x“ \u00a0"_s
                                  << QByteArray("Gr\xfc\xdf\x65 \x80 \x84x\x93 \xa0");
    QTest::newRow("unmappable") << u"a\u4e2db\u0100"_s << QByteArray("a?b?");
    // U+1F600 takes two QChars, yet it must become one question mark, not two.
    QTest::newRow("surrogate pair is one character") << u"a\U0001F600b"_s << QByteArray("a?b");
}

void TestAdminFiles::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeAnsi(text), bytes);
}

// Text that is opened and saved unchanged must keep its bytes, including the five values
// Windows-1252 leaves undefined, such as 0x81.
void TestAdminFiles::everyByteComesBack()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        // Line breaks are left out because they are normalised: a lone LF would come back as CR
        // LF.
        if (b != '\r' && b != '\n')
            all.append(char(b));
    }
    QCOMPARE(encodeAnsi(decodeAnsi(all)), all);
}

void TestAdminFiles::unmappableChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<char32_t>>("chars");

    // Newlines and both Unicode separators count as encodable, since encoding turns them into CR
    // LF.
    QTest::newRow("all in the code page")
        << u"Grüße € „x“ – … \u00a0\n\u2029\u2028"_s << QList<char32_t>{};
    // U+2192 occurs twice and is listed once. It stands before U+0100, so the order is that of
    // first appearance, not of code points.
    QTest::newRow("each once, in order")
        << u"a\u2192b\u0100c\u2192"_s << QList<char32_t>{0x2192, 0x100};
    // A zero-width space cannot be seen in an editor, but it would be lost on saving and so must
    // be reported.
    QTest::newRow("invisible") << u"a\u200bb"_s << QList<char32_t>{0x200b};
    QTest::newRow("surrogate pair is one character") << u"\U0001F600"_s << QList<char32_t>{0x1F600};
}

void TestAdminFiles::unmappableChars()
{
    QFETCH(QString, text);
    QFETCH(QList<char32_t>, chars);
    QCOMPARE(admin::unmappableChars(text), chars);
}

void TestAdminFiles::readFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "fehlt.txt";
    QTest::newRow("folder") << "ordner";
    // This is the path readEntries gives an entry that has none; no file of that name exists in
    // the folder.
    QTest::newRow("star") << "*";
    // Here a.txt is an existing file, so nothing can lie beneath it.
    QTest::newRow("below a file") << "a.txt/b.txt";
    QTest::newRow("pipe") << "pipe";
    // The device can be opened and reads as empty, so it has to be refused for its kind and not
    // because of a failed open.
    QTest::newRow("device") << "/dev/null";
}

void TestAdminFiles::readFailures()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("a.txt")), "a"));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600),
             0);
    // The device row brings an absolute path, which is used as it stands; the others lie in the
    // temporary folder.
    const QString path = QDir::isAbsolutePath(name) ? name : dir.filePath(name);
    QVERIFY(!readAnsiText(path).has_value());
}

void TestAdminFiles::writeReplacesFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    // The old content is 15 bytes and the new one 5, so a file overwritten without being shortened
    // would show its old tail.
    QVERIFY(writeBytes(path, "alt\r\nund lang\r\n"));
    QVERIFY(writeAnsiText(path, QStringLiteral("neu\n")));
    QCOMPARE(readBytes(path), QByteArray("neu\r\n"));
    // Hidden files are listed too, so a temporary file left behind under a dotted name would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.txt"_s});

    // A path without a file yet is no error: the file is created.
    const QString created = dir.filePath(QStringLiteral("neu.txt"));
    QVERIFY(writeAnsiText(created, QStringLiteral("x")));
    QCOMPARE(readBytes(created), QByteArray("x"));
}

void TestAdminFiles::failedWriteKeepsOldFile()
{
    // Root writes through any permission, but no one can create a name longer than the file
    // system allows: the temporary name beside a 250-character name is too long.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Common file systems allow 255 bytes for a name, so the file itself can still be created.
    const QString path = dir.filePath(QString(250, QLatin1Char('l')));
    // The byte 0xE4 is not valid UTF-8 here, so a rewrite through a wrong encoding would change
    // the content.
    const QByteArray old = "alte Zeile\r\n\xe4\r\n";
    QVERIFY(writeBytes(path, old));
    QString reason;
    QVERIFY(!writeAnsiText(path, QStringLiteral("neu"), &reason));
    QCOMPARE(reason, u"Der Dateiname ist zu lang"_s);
    QCOMPARE(readBytes(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The writer does not create a missing folder; it reports the failure and replaces the earlier
    // reason.
    QVERIFY(!writeAnsiText(dir.filePath(QStringLiteral("fehlt/a.txt")), QStringLiteral("neu"),
                           &reason));
    QCOMPARE(reason, u"Die Datei oder der Ordner ist nicht vorhanden"_s);
}

void TestAdminFiles::failedWriteSaysWhy_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    // Replacing a file by renaming needs write permission only for the folder, so the file's own
    // read-only state has to be respected separately.
    QTest::newRow("read-only file in a writable folder")
        << u"readonly"_s << u"Keine Berechtigung"_s;
    // A limit on the size of files fails the write the way a full disk does, one call later.
    QTest::newRow("file larger than allowed") << u"limit"_s << u"Die Datei ist zu groß"_s;
}

void TestAdminFiles::failedWriteSaysWhy()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    const QByteArray old = "alt\r\n";
    QVERIFY(writeBytes(path, old));
    // Each n becomes one byte, so the text is 4096 bytes long, far above the limit of 100 set
    // below.
    const QString text(4096, QLatin1Char('n'));

    QString said;
    // Starts as true so that the check after the branches can pass only when a write reported
    // failure.
    bool written = true;
    if (how == u"readonly"_s) {
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(testsupport::openToEveryone(dir.path()));
        // Root ignores permission bits, so the write has to run as an ordinary user for the
        // read-only state to matter.
        testsupport::OrdinaryUser nobody;
        QVERIFY(nobody.ok());
        written = writeAnsiText(path, text, &said);
    } else {
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit is lowered; an ordinary process may raise it again up to the
        // unchanged hard limit.
        rlimit small = saved;
        small.rlim_cur = 100;
        // By default this signal ends the process when a write exceeds the limit. Ignored, the
        // write fails with an error code that can be reported.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is only stored here: a failing check returns from the function at once and
        // would leave the small limit in force for later tests.
        written = writeAnsiText(path, text, &said);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // The old handler returns only after the limit has been lifted, so no write in between can
        // end the process.
        std::signal(SIGXFSZ, oldHandler);
    }
    QVERIFY(!written);
    QCOMPARE(said, reason);
    // Both failures must leave the old content complete and, as the next check shows, no second
    // file beside it.
    QCOMPARE(readBytes(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.txt"_s});
}

// The object has no parent, so the caller has to delete it.
QObject *newAdminFilesTest()
{
    return new TestAdminFiles;
}
