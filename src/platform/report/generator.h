#pragma once

#include "platform/report/page.h"
#include "platform/report/reportdefinition.h"

#include <QObject>
#include <QVariant>
#include <vector>

namespace report {

class DataSource;
class PageStore;

// Represents one run of laying out a report into a page store. The purpose of this class is to
// generate page by page on the window thread: start() yields to the event loop after every page,
// so a preview can show and page through the first pages while later ones are still coming.
class Generator : public QObject
{
    Q_OBJECT

public:
    // The definition is copied; the data source must outlive the run (stop() ends it early).
    Generator(const ReportDefinition &definition, DataSource *data, PageStore *store);
    ~Generator() override;

    // Generates asynchronously, one page per turn of the event loop.
    void start();
    // Generates what is left at once.
    void runToEnd();
    // Ends the run; pages finished so far stay in the store.
    void stop();
    bool isDone() const { return m_done; }

signals:
    // A page of an asynchronous run failed (not a refused one); the run ends after it.
    void failed(const QString &text);

private:
    struct Term
    {
        enum class Kind
        {
            Literal,
            Field,
            PageNumber
        } kind;
        QString text;
    };
    struct CompiledElement
    {
        const Element *element;
        QFont font;
        std::vector<Term> terms;
    };
    struct CompiledBand
    {
        const Band *band = nullptr;
        std::vector<CompiledElement> elements;
    };

    void compile(CompiledBand &target, BandKind kind);
    static std::vector<Term> parseExpression(const QString &expression, const QString &element);
    QVariant evaluate(const CompiledElement &element) const;
    void placeBand(const CompiledBand &band, double top);
    void beginPage();
    void endPage(bool last);
    bool step(); // one page; false when the run is over
    void scheduleStep();

    ReportDefinition m_definition;
    DataSource *m_data;
    PageStore *m_store;
    CompiledBand m_title, m_header, m_detail, m_footer;
    Page m_page;
    double m_y = 0;
    int m_pageNumber = 0;
    int m_detailsOnPage = 0;
    int m_rowsDone = 0;
    int m_rowCount = -1;
    bool m_started = false;
    bool m_done = false;
    bool m_scheduled = false;
};

} // namespace report
