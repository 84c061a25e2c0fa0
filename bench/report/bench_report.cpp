// Figures for the price list report: laying out and printing a long list into a PDF file, and
// how soon the preview shows page 1 while later pages are still being generated.
//   bench_report [rows] [runs]        (defaults 10000 and 5)
#include "platform/report/datasource.h"
#include "platform/report/pagestore.h"
#include "platform/report/preview.h"
#include "platform/report/printersetup.h"
#include "platform/report/report.h"
#include "platform/shell/fonts.h"
#include "pricelist/banzpreise.h"
#include "pricelist/prevform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Builds a synthetic price list in memory and times three ways through the report: layout alone,
// set-up plus printing into a PDF file in a temporary folder, and the preview. Each measurement
// makes its own rows and list object before the clock starts, so generating data stays out of the
// figures. main gathers one figure per run in vectors and prints their medians. The replacement
// for the print dialog has to be in place before the printing block runs.
std::unique_ptr<report::MemoryDataSource> priceList(int rows)
{
    auto data = std::make_unique<report::MemoryDataSource>(
        QStringList{QStringLiteral("Nr"), QStringLiteral("Beschreibung"), QStringLiteral("Groesse"),
                    QStringLiteral("Laufzeit"), QStringLiteral("Preis"), QStringLiteral("Folge"),
                    QStringLiteral("Laufzeit2"), QStringLiteral("Preis2")});
    // Every seventh row carries a null of type double in Folge instead of a number: row 7 is null,
    // row 8 holds 6.0.
    for (int i = 1; i <= rows; ++i)
        data->append({double(i), QStringLiteral("Anzeige im Lokalteil mit Rahmen %1").arg(i),
                      QStringLiteral("%1 mm zweispaltig").arg(i % 300),
                      QStringLiteral("%1 Wochen").arg(i % 12 + 1), i * 1.5 + 0.25,
                      i % 7 == 0 ? QVariant(QMetaType(QMetaType::Double)) : QVariant(i * 0.75),
                      QStringLiteral("%1 Monate").arg(i % 6 + 1), i * 2.0});
    return data;
}

// Takes a copy, so sorting leaves the caller's vector alone. The vector must not be empty; of an
// even count the upper middle value is returned, element 2 of four.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    platform::installFontSubstitutes();
    // atoi gives 0 for text that is no number, so such an argument means an empty list here and a
    // single run below.
    const int rows = argc > 1 ? std::max(0, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("preisliste.pdf"));
    report::setPrintDialog([&](QPrinter &printer, int, int, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });

    std::vector<double> layout, printing, firstPage, lastPage;
    // These two hold the values of the last run, not medians.
    int pages = 0;
    int finishedAtFirstShow = 0;
    for (int run = 0; run < runs; ++run) {
        {
            TBAnzpreise list(priceList(rows));
            QElapsedTimer t;
            t.start();
            pages = list.Bericht->prepare()->pagesFinished();
            // elapsed counts whole milliseconds; the preview figures below keep fractions.
            layout.push_back(t.elapsed());
        }
        {
            // What the price list window's print button does, dialog answered at once.
            TBAnzpreise list(priceList(rows));
            QElapsedTimer t;
            t.start();
            list.Bericht->printerSetup();
            // The comma operator prints the message and then makes 1 the exit status.
            if (list.Bericht->tag() != 0 || !list.Bericht->print())
                return std::fprintf(stderr, "printing failed\n"), 1;
            printing.push_back(t.elapsed());
        }
        {
            TBAnzpreise list(priceList(rows));
            TPrevForm *form = nullptr;
            QElapsedTimer t;
            // -1 means no page has been shown yet; the handler runs for later pages too, but only
            // the first call records a time.
            double first = -1;
            list.Bericht->setOnPreview([&](report::PageStore *store) {
                form = new TPrevForm;
                form->preview()->setPageStore(store);
                QObject::connect(form->preview(), &report::Preview::pageAvailable, form,
                                 [&, store](int) {
                                     if (first < 0) {
                                         first = t.nsecsElapsed() / 1e6;
                                         finishedAtFirstShow = store->pagesFinished();
                                     }
                                 });
            });
            t.start();
            list.Bericht->preview();
            // The event loop has to turn here so that the page signals can arrive while the store
            // fills.
            while (!list.Bericht->pageStore()->isComplete())
                QCoreApplication::processEvents();
            lastPage.push_back(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
            firstPage.push_back(first);
            // The form goes before the list, since its preview was given the list's page store.
            delete form;
        }
    }
    std::printf("price list of %d rows, %d pages, median of %d runs\n", rows, pages, runs);
    std::printf("  layout into the page store:      %8.1f ms\n", median(layout));
    std::printf("  set-up, layout and print to PDF: %8.1f ms  (%lld bytes)\n", median(printing),
                QFileInfo(pdf).size());
    std::printf("  preview shows page 1 after:      %8.1f ms  (%d of %d pages generated)\n",
                median(firstPage), finishedAtFirstShow, pages);
    std::printf("  preview has the last page after: %8.1f ms\n", median(lastPage));
    return 0;
}
