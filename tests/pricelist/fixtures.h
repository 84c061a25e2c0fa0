#pragma once

#include "platform/report/datasource.h"
#include "platform/report/printersetup.h"

#include <QPageLayout>
#include <QPrinter>
#include <memory>

namespace fixtures {

// Rows shaped like table Anzpreise (Nr, Beschreibung, Groesse, Laufzeit, Preis, Folge,
// Laufzeit2, Preis2): row i has Nr i, price i * 100 + 0.5, follow-up price 0.
inline std::unique_ptr<report::MemoryDataSource> anzpreise(int count = 0)
{
    auto data = std::make_unique<report::MemoryDataSource>(
        QStringList{QStringLiteral("Nr"), QStringLiteral("Beschreibung"), QStringLiteral("Groesse"),
                    QStringLiteral("Laufzeit"), QStringLiteral("Preis"), QStringLiteral("Folge"),
                    QStringLiteral("Laufzeit2"), QStringLiteral("Preis2")});
    for (int i = 1; i <= count; ++i)
        data->append({double(i), QStringLiteral("Format %1").arg(i), QStringLiteral("1/4 Seite"),
                      QStringLiteral("1 Monat"), i * 100 + 0.5, 0.0, QStringLiteral("3 Monate"),
                      i * 250.0});
    return data;
}

// Plays the user at the print dialog: confirms into a PDF file with the given range and copies,
// or cancels. Restores the real dialog when it goes.
struct PdfDialog
{
    QString file;
    int from = 0;
    int to = 0;
    bool confirm = true;
    int calls = 0;

    PdfDialog()
    {
        report::setPrintDialog([this](QPrinter &printer, int, int, QWidget *) {
            ++calls;
            if (!confirm)
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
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

} // namespace fixtures
