#pragma once

#include "platform/report/printersetup.h"

#include <QPageLayout>
#include <QPrinter>
#include <QString>

namespace testsupport {

// Plays the user at the print dialog: confirms into a PDF file with the given range and copies,
// or cancels, and notes what the dialog was offered. Restores the real dialog when it goes.
struct PdfDialog
{
    QString file;
    int from = 0;
    int to = 0;
    int copies = 1;
    bool confirm = true;
    int calls = 0;
    int seenMin = -1, seenMax = -1, seenCopies = -1;
    QPageLayout::Orientation seenOrientation = QPageLayout::Landscape;
    QPrinter::DuplexMode seenDuplex = QPrinter::DuplexAuto;

    PdfDialog()
    {
        report::setPrintDialog([this](QPrinter &printer, int minPage, int maxPage, QWidget *) {
            ++calls;
            seenMin = minPage;
            seenMax = maxPage;
            seenCopies = printer.copyCount();
            seenOrientation = printer.pageLayout().orientation();
            seenDuplex = printer.duplex();
            if (!confirm)
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            printer.setCopyCount(copies);
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            } else {
                printer.setPrintRange(QPrinter::AllPages);
            }
            return true;
        });
    }
    ~PdfDialog() { report::setPrintDialog({}); }
    PdfDialog(const PdfDialog &) = delete;
    PdfDialog &operator=(const PdfDialog &) = delete;
};

} // namespace testsupport
