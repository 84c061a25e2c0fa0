/*
 * Runs the print dialog for a report and decides whether a printer can take a job.
 * runPrintDialog() hands over to an installed replacement function if there is one, otherwise to
 * the Qt dialog. printerUsable() steers that dialog as well: when it says no, the printer is
 * switched to a suggested PDF file before the dialog opens.
 */
#include "platform/report/printersetup.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace report {

namespace {
// One function for the whole process, empty until setPrintDialog() fills it.
PrintDialogFunction &dialogOverride()
{
    static PrintDialogFunction function;
    return function;
}

bool realDialog(QPrinter &printer, int minPage, int maxPage, QWidget *parent)
{
    const QString suggestion = suggestedPdfFile(printer.docName());
    // Remembered so that a cancelled dialog can put back the file name replaced below.
    const QString formerFile = printer.outputFileName();
    // Without a printer the file is what the user gets, so the dialog opens on it.
    const bool toFile = !printerUsable(printer);
    if (toFile)
        printer.setOutputFileName(suggestion);
    QPrintDialog dialog(&printer, parent);
    // Reaches the dialog's own file field by its object name; if no such field exists, the
    // suggestion is simply not shown. A file already set on the printer is left alone.
    if (!toFile && printer.outputFileName().isEmpty()) {
        // With a printer, the file stays the second choice, but under the same name.
        if (auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
            field->setText(suggestion);
    }
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(minPage, maxPage);
    if (dialog.exec() == QDialog::Accepted)
        return true;
    if (toFile)
        printer.setOutputFileName(formerFile); // a cancelled dialog chose nothing
    return false;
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

// The title "Ein/Aus" gives "Ein-Aus.pdf"; a blank title gives "Bericht.pdf".
QString suggestedPdfFile(const QString &title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // A title is one file name, never a path.
    QString name = title.trimmed().replace(QLatin1Char('/'), QLatin1Char('-'));
    if (name.isEmpty())
        name = QStringLiteral("Bericht");
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

bool printerUsable(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    // The name is also looked up among the installed printers, so a QPrinter naming one that is no
    // longer there is refused.
    return !printer.printerName().isEmpty() && printer.isValid() &&
           !QPrinterInfo::printerInfo(printer.printerName()).isNull();
}

} // namespace report
