/*
 * Ties a definition and its rows to a page store and starts the generator runs that fill it. Each
 * request makes a fresh run through newRun(), which first stops earlier ones, so two runs do not
 * write into the store together. print() drives the run to its end, while preview() starts it and
 * returns.
 */
#include "platform/report/report.h"

#include "platform/core/errors.h"
#include "platform/dialogs/handlerguard.h"
#include "platform/report/generator.h"
#include "platform/report/pagestore.h"

namespace report {

Report::Report(QObject *parent) : QObject(parent), m_store(new PageStore(this))
{
    m_store->setObjectName(QStringLiteral("QRPrinter"));
}

Report::~Report()
{
    // A preview may still be watching the store; end its run before the rows go away.
    if (Generator *run = m_store->findChild<Generator *>())
        run->stop();
}

// Overwrites copies, range and orientation in the store, so a call after printerSetup() discards
// what the user confirmed there.
void Report::setDefinition(const ReportDefinition &definition)
{
    m_definition = definition;
    PrintSettings &s = m_store->settings();
    s.copies = definition.copies;
    s.firstPage = definition.firstPage;
    s.lastPage = definition.lastPage;
    s.orientation = definition.orientation;
    m_store->setTitle(definition.title);
}

bool Report::printerSetup(QWidget *parent)
{
    const bool confirmed = m_store->printSetup(parent);
    m_tag = confirmed ? 0 : 1;
    return confirmed;
}

Generator *Report::newRun()
{
    if (!m_data)
        throw platform::Error(
            QStringLiteral("Der Bericht %1 hat keine Daten").arg(m_definition.name));
    for (Generator *old : m_store->findChildren<Generator *>()) {
        old->stop();
        // Deleted later by the event loop, as the old run may still be on the call stack.
        old->deleteLater();
    }
    return new Generator(m_definition, m_data, m_store);
}

PageStore *Report::prepare()
{
    newRun()->runToEnd();
    return m_store;
}

bool Report::print(QWidget *parent)
{
    prepare();
    return m_store->print(parent);
}

void Report::preview()
{
    Generator *run = newRun();
    // Nothing waits for the run: its failure goes to the general error box.
    connect(run, &Generator::failed, this, &platform::showGeneralError);
    // The handler comes before start(), so a preview can attach before the first page is begun.
    if (m_onPreview)
        m_onPreview(m_store);
    run->start();
}

} // namespace report
