#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace report {

// The platform's print dialog for a report: printer, copies and page range, without selection;
// besides the printers it offers a PDF file, named after the printer's document name in the
// user's documents folder, and chosen from the start when no printer can take the job.
// minPage/maxPage bound the range (0 to 9999 before the report is generated). Returns true when
// the user confirmed; the choices are then in the printer.
bool runPrintDialog(QPrinter &printer, int minPage, int maxPage, QWidget *parent);

// The PDF file the dialog suggests for a document: its title with ".pdf" in the user's documents
// folder (the home folder when there is none).
QString suggestedPdfFile(const QString &title);

// The seam the dialog passes through: tests install a function that plays the user (sets the
// printer, copies, range or a PDF output file on the printer) instead of opening the dialog.
using PrintDialogFunction =
    std::function<bool(QPrinter &printer, int minPage, int maxPage, QWidget *parent)>;
void setPrintDialog(PrintDialogFunction function); // an empty one restores the real dialog

// True when the printer can take a job: a PDF file, or an installed printer.
bool printerUsable(const QPrinter &printer);

} // namespace report
