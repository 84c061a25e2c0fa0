#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace testsupport {

// One word of a PDF as poppler's pdftotext -bbox reads it back, box in millimetres from the
// page's top left corner.
struct PdfWord
{
    int page = 0; // 1-based
    QString text;
    QRectF box;
};

// The words of every page, or an empty list (and a message) when pdftotext is missing or fails.
QList<PdfWord> pdfWords(const QString &pdfFile, QString *error = nullptr);
// Number of pages the PDF holds (as poppler's pdfinfo counts them), 0 when it cannot be read.
int pdfPageCount(const QString &pdfFile);

} // namespace testsupport
