// velmaroadmin with large files: how long choosing a category (which loads the first tab's file)
// and one keystroke take, for a file of one long line and for one of ordinary lines. Run by hand
// under QT_QPA_PLATFORM=offscreen:
//   bench_admin [--sizes 1,4,16] (megabytes; 16 is the largest file the editor loads)

#include "admin/tform1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

QByteArray oneLine(qint64 size)
{
    // With no line break in it, the editor has to hold the whole file as a single text block,
    // however large it is.
    return QByteArray(size, 'x');
}

QByteArray ordinaryLines(qint64 size)
{
    const QByteArray line = "Anzeigenpreis Rubrik Immobilien, Zeile mit Text\r\n";
    QByteArray bytes;
    bytes.reserve(size);
    // Adds whole lines, so the result may fall short of size but never ends inside a line: 1 MB
    // holds 21399 lines of 49 bytes and stays 25 bytes short.
    while (bytes.size() + line.size() <= size)
        bytes += line;
    return bytes;
}

void measure(const QTemporaryDir &dir, const char *kind, int megabytes, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("datei.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return;
    file.close();
    const QString ini = dir.filePath(QStringLiteral("velmaroadmin.ini"));
    QFile iniFile(ini);
    if (!iniFile.open(QIODevice::WriteOnly))
        return;
    // Section 0 describes the category that the button Wahl0 chooses below, with one tab and its
    // file. The form is given this path when it is built, so the file has to be closed before
    // that.
    iniFile.write("[0]\r\n1b=Datei\r\n1d=" + QFile::encodeName(path) + "\r\n");
    iniFile.close();

    admin::TForm1 form(ini);
    form.show();
    // Showing the window is done before the clock starts, so its cost does not count as loading.
    if (!QTest::qWaitForWindowExposed(&form))
        return;
    QElapsedTimer timer;
    timer.start();
    form.findChild<QRadioButton *>(QStringLiteral("Wahl0"))->click();
    // Work the click has queued belongs to the load time, and repaint() then paints at once where
    // update() would leave it for later.
    QApplication::processEvents();
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("memo"));
    memo->repaint();
    const qint64 loadMs = timer.elapsed();
    memo->setFocus();
    // Moved before the clock restarts, so the key is timed alone, typed at the end of the text.
    memo->moveCursor(QTextCursor::End);
    timer.restart();
    QTest::keyClick(memo, Qt::Key_A);
    memo->repaint();
    const qint64 keyMs = timer.elapsed();
    std::printf("%-16s %4d MB   load %7lld ms   keystroke %6lld ms\n", kind, megabytes,
                static_cast<long long>(loadMs), static_cast<long long>(keyMs));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QList<int> sizes{1, 4, 16};
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--sizes"));
    if (at >= 0 && at + 1 < args.size()) {
        sizes.clear();
        for (const QString &s : args.at(at + 1).split(u','))
            sizes.append(s.toInt());
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    for (int mb : sizes) {
        // Widened before multiplying, since 2048 MB would already overflow an int.
        const qint64 size = qint64(mb) * 1024 * 1024;
        measure(dir, "one line", mb, oneLine(size));
        measure(dir, "ordinary lines", mb, ordinaryLines(size));
    }
    return 0;
}
