#include "platform/report/printersetup.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {
PrintDialogFunction &dialogOverride()
{
    static PrintDialogFunction function;
    return function;
}

bool realDialog(QPrinter &printer, int minPage, int maxPage, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(minPage, maxPage);
    return dialog.exec() == QDialog::Accepted;
}
} // namespace

bool runPrintDialog(QPrinter &printer, int minPage, int maxPage, QWidget *parent)
{
    if (dialogOverride())
        return dialogOverride()(printer, minPage, maxPage, parent);
    return realDialog(printer, minPage, maxPage, parent);
}

void setPrintDialog(PrintDialogFunction function)
{
    dialogOverride() = std::move(function);
}

bool printerUsable(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty() && printer.isValid() &&
           !QPrinterInfo::printerInfo(printer.printerName()).isNull();
}

} // namespace report
