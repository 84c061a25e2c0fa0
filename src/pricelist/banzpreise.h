#pragma once

#include "platform/report/reportdefinition.h"

#include <QWidget>
#include <memory>

namespace report {
class DataSource;
class PageStore;
class Report;
} // namespace report

// Represents the printed price list: the report Bericht over its own table object anzpreise
// (all rows of Anzpreise in the table's order). The purpose of this class is one print request
// of the price list window: create, Bericht->printerSetup(), print when Bericht->tag() is 0,
// release. The form itself is never shown.
class TBAnzpreise : public QWidget
{
    Q_OBJECT

public:
    // anzpreise: the rows of table Anzpreise (the data layer's table through an adapter).
    explicit TBAnzpreise(std::unique_ptr<report::DataSource> anzpreise, QWidget *owner = nullptr);
    ~TBAnzpreise() override;

    report::Report *Bericht;
    report::DataSource *anzpreise() const { return m_anzpreise.get(); }

    // The report as designed: paper, margins, bands and elements of the price list.
    static report::ReportDefinition berichtDefinition();

private:
    void FormCreate();
    // The preview binding: a new preview window with the report's page store attached.
    void BerichtPreview(report::PageStore *store);

    std::unique_ptr<report::DataSource> m_anzpreise;
};
