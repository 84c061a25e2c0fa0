#pragma once

#include "platform/report/reportdefinition.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace report {

class DataSource;
class PageStore;
class Generator;

// Represents a report ready to run: its definition, the rows it prints and its page store (the
// old platform's report component). The purpose of this class is the life of one print request:
// printer set-up (outcome in tag()), print straight to the printer or a PDF file, or a preview
// handed to whoever the preview binding names.
class Report : public QObject
{
    Q_OBJECT

public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    ReportDefinition &definition() { return m_definition; }
    const ReportDefinition &definition() const { return m_definition; }
    void setDefinition(const ReportDefinition &definition);

    // The rows; not owned, must outlive the report's runs.
    void setDataSource(DataSource *data) { m_data = data; }
    DataSource *dataSource() const { return m_data; }

    PageStore *pageStore() const { return m_store; }

    // Free use by the owner; the printer set-up writes 0 (confirmed) or 1 (cancelled).
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The platform's print dialog, started from the design settings. Confirmed: the printer,
    // copies, orientation and page range apply to the next print; tag 0. Cancelled: tag 1.
    bool printerSetup(QWidget *parent = nullptr);
    // Generates the report and prints it on the chosen printer (or the PDF file set on it).
    // False when nothing was printed (no usable printer, an empty range, a cancelled job).
    bool print(QWidget *parent = nullptr);
    // Generates every page at once into the page store (what tests and print use).
    PageStore *prepare();
    // Hands the page store to the preview binding and starts generating page by page.
    void preview();

    using PreviewHandler = std::function<void(PageStore *store)>;
    void setOnPreview(PreviewHandler handler) { m_onPreview = std::move(handler); }

private:
    Generator *newRun();

    ReportDefinition m_definition;
    DataSource *m_data = nullptr;
    PageStore *m_store;
    PreviewHandler m_onPreview;
    int m_tag = 0;
};

} // namespace report
