/*
 * Poppler's command line tools do the reading here, and regular expressions pick the results out
 * of their output. pdfWords() walks the pdftotext output once from front to back, counting page
 * tags as it goes, so each word gets the number of the page tag last seen. pdfPageCount() asks
 * pdfinfo instead and takes one number from its text.
 */
#include "testsupport/pdfwords.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace testsupport {

namespace {
QString runPdfToText(const QString &pdfFile, QString *error)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        if (error)
            *error = QStringLiteral("pdftotext (poppler-utils) is not installed");
        return {};
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-bbox"), pdfFile, QStringLiteral("-")});
    // The wait, at most 30 seconds, also returns false when the tool could not be started; then
    // the error text may be empty.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString unescape(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand must come last: the escaped text &amp;lt; stands for &lt; and would turn into
    // < if this ran first.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}
} // namespace

QList<PdfWord> pdfWords(const QString &pdfFile, QString *error)
{
    const QString xml = runPdfToText(pdfFile, error);
    QList<PdfWord> words;
    // One alternation matches page tags and words in document order, which the page count relies
    // on. A word's text cannot hold a bare <, as it is escaped there.
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    // PDF points are 1/72 inch, so 72 points become 25.4 mm and 595 points about 209.9 mm.
    constexpr double mmPerPt = 25.4 / 72.0;
    for (auto it = token.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        const double x0 = m.captured(1).toDouble() * mmPerPt;
        const double y0 = m.captured(2).toDouble() * mmPerPt;
        const double x1 = m.captured(3).toDouble() * mmPerPt;
        const double y1 = m.captured(4).toDouble() * mmPerPt;
        words.append({page, unescape(m.captured(5)), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    return words;
}

int pdfPageCount(const QString &pdfFile)
{
    // pdfinfo reads the page tree only; pdftotext would lay out every word of every page.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (tool.isEmpty())
        return 0;
    QProcess process;
    process.start(tool, {pdfFile});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return 0;
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    // Without a matching line the captured text is empty and toInt() turns it into 0.
    return pages.match(QString::fromUtf8(process.readAllStandardOutput())).captured(1).toInt();
}

} // namespace testsupport
