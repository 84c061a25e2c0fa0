/*
 * Keeps the finished pages of one report and sends a chosen range of them to a printer or PDF
 * file. A generator reports its work through beginPage(), finishPage(), setProgress() and
 * complete(), and the signals these emit let a preview follow along. printSetup() and print()
 * share one QPrinter and m_settings, so a choice confirmed in the dialog governs the next print.
 * print() runs any outstanding generation to its end before it counts pages, because the range can
 * only be clipped against the final count.
 */
#include "platform/report/pagestore.h"

#include "platform/report/generator.h"
#include "platform/report/pagepainter.h"
#include "platform/report/printersetup.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>

namespace report {

const PlacedItem *Page::text(const QString &element) const
{
    for (const PlacedItem &item : items)
        if (item.kind == PlacedItem::Kind::Text && item.element == element)
            return &item;
    return nullptr;
}

QList<const PlacedItem *> Page::texts(const QString &element) const
{
    QList<const PlacedItem *> found;
    for (const PlacedItem &item : items)
        if (item.kind == PlacedItem::Kind::Text && item.element == element)
            found.append(&item);
    return found;
}

PageStore::PageStore(QObject *parent) : QObject(parent) {}

// Defined here because the unique_ptr member needs the complete QPrinter type to delete it.
PageStore::~PageStore() = default;

bool PageStore::isGenerating() const
{
    return m_generator && !m_generator->isDone();
}

// The pointer leads into m_pages, so hold it only until the next finishPage() or clear().
const Page *PageStore::page(int number) const
{
    if (number < 1 || number > m_pages.size())
        return nullptr;
    return &m_pages.at(number - 1);
}

QPrinter &PageStore::printer()
{
    // Created on first use and then kept, so that what the dialog set on it is still there when
    // print() runs.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setPageOrientation(m_settings.orientation);
        // The design prints one-sided from the automatic bin, whatever the printer's default.
        m_printer->setDuplex(QPrinter::DuplexNone);
        m_printer->setPaperSource(QPrinter::Auto);
    }
    return *m_printer;
}

bool PageStore::printSetup(QWidget *parent)
{
    QPrinter &p = printer();
    p.setCopyCount(m_settings.copies);
    p.setPageOrientation(m_settings.orientation);
    if (m_settings.firstPage > 0 || m_settings.lastPage > 0) {
        p.setPrintRange(QPrinter::PageRange);
        p.setFromTo(m_settings.firstPage, m_settings.lastPage);
    } else {
        p.setPrintRange(QPrinter::AllPages);
    }
    // Before generation the page count is unknown, so the range may lie anywhere up to 9999.
    const int maxPage = m_complete ? std::max(1, pagesFinished()) : 9999;
    const int minPage = m_complete ? 1 : 0;
    p.setDocName(m_title); // names the suggested PDF file
    // On cancel m_settings stays untouched; the next call writes it over the printer's values
    // again.
    if (!runPrintDialog(p, minPage, maxPage, parent))
        return false;
    m_settings.copies = std::max(1, p.copyCount());
    m_settings.orientation = p.pageLayout().orientation();
    if (p.printRange() == QPrinter::PageRange) {
        m_settings.firstPage = p.fromPage();
        m_settings.lastPage = p.toPage();
    } else {
        m_settings.firstPage = 0;
        m_settings.lastPage = 0;
    }
    return true;
}

bool PageStore::print(QWidget *parent)
{
    QPrinter &p = printer();
    // Checked before finishGeneration(), so an unusable printer does not cost the rest of the run.
    if (!printerUsable(p))
        return false;
    finishGeneration();
    const int count = pagesFinished();
    // With 5 pages, a range of 2 to 9 prints 2 to 5, and 3 to 0 prints 3 to 5. A range of 7 to 9
    // leaves from at 7 and to at 5, so nothing is printed.
    const int from = std::max(1, m_settings.firstPage);
    const int to = m_settings.lastPage > 0 ? std::min(m_settings.lastPage, count) : count;
    if (count == 0 || from > to)
        return false;

    p.setDocName(m_title);
    p.setFullPage(true); // the items are placed from the paper's edge
    p.setPageOrientation(m_settings.orientation);
    p.setPrintRange(QPrinter::AllPages); // the range is ours to apply: pages are sent or not
    p.setCopyCount(m_settings.copies);
    // Where the printer cannot make copies itself (a PDF file), the job holds them all.
    const int passes = p.supportsMultipleCopies() ? 1 : m_settings.copies;
    if (p.supportsMultipleCopies())
        p.setCollateCopies(true);
    const int total = (to - from + 1) * passes;

    QPainter painter;
    if (!painter.begin(&p))
        return false;
    QProgressDialog progress(QStringLiteral("Drucke %1 ...").arg(m_title),
                             QStringLiteral("Abbrechen"), 0, total, parent);
    progress.setWindowTitle(QStringLiteral("Drucken"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(800);
    const double pxPerMm = p.resolution() / 25.4;
    int sent = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int n = from; n <= to; ++n) {
            // setValue() on a modal progress dialog handles pending events, so a click on the
            // cancel button is noticed here, between two pages.
            if (progress.wasCanceled()) {
                p.abort();
                painter.end();
                return false;
            }
            // painter.begin() has already opened the first sheet; calling newPage() for it too
            // would put out a blank one.
            if (sent > 0)
                p.newPage();
            paintPage(painter, m_pages.at(n - 1), pxPerMm);
            progress.setValue(++sent);
        }
    }
    const bool ok = painter.end();
    progress.setValue(total);
    return ok && p.printerState() != QPrinter::Error;
}

// Title, settings, printer and generator survive; only the pages and the run's counters start
// over.
void PageStore::clear()
{
    m_pages.clear();
    m_begun = 0;
    m_progress = 0;
    m_complete = false;
    emit cleared();
}

void PageStore::beginPage()
{
    ++m_begun;
}

// The page is stored before the signal goes out, so a receiver can fetch it by the number it is
// given.
void PageStore::finishPage(Page page)
{
    m_pages.append(std::move(page));
    emit pageAvailable(pagesFinished());
}

void PageStore::setProgress(int percent)
{
    m_progress = percent;
    emit progressUpdate(percent);
}

void PageStore::complete()
{
    m_complete = true;
    // Takes back a page that was begun but never finished, so the preview cannot turn to it.
    m_begun = pagesFinished();
    emit completed();
}

void PageStore::setGenerator(Generator *generator)
{
    m_generator = generator;
}

void PageStore::finishGeneration()
{
    // The QPointer is null when no generator was set or it has been deleted; the pages at hand
    // then count as they are.
    if (m_generator)
        m_generator->runToEnd();
}

} // namespace report
