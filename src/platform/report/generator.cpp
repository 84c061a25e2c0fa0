/*
 * Lays out a report page by page into a page store. The constructor compiles the bands once;
 * step() then places detail rows until one does not fit, closes that page and opens the next.
 * start() queues one step per event loop turn, while runToEnd() loops over the same step(). Both
 * work on the same page, row cursor and flags, so runToEnd() can take over a run that start()
 * began, and a step still queued then finds m_done set and does nothing.
 */
#include "platform/report/generator.h"

#include "platform/core/errors.h"
#include "platform/report/datasource.h"
#include "platform/report/pagestore.h"
#include "platform/report/valueformat.h"

#include <QLocale>
#include <QMetaObject>

namespace report {

namespace {
// Bands are compared in millimetres; this keeps rounding of the sums from losing a row.
constexpr double Epsilon = 1e-6;

bool isNumber(const QVariant &value)
{
    const int type = value.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
           type == QMetaType::UInt || type == QMetaType::LongLong || type == QMetaType::ULongLong;
}
} // namespace

const Band *ReportDefinition::band(BandKind kind) const
{
    // The first band of a kind wins; later ones of the same kind are ignored.
    for (const Band &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

QFont reportFont(const QString &family, double pointSize, bool bold)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    // Without hinting and kerning, widths scale evenly between resolutions and equal the sum of
    // the glyph advances, which is how the page painter positions characters in glyph runs.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// The store becomes the QObject parent and so deletes the generator with itself. Compiling reads
// m_definition rather than the argument, because the compiled bands keep pointers into it; its
// bands and elements must not change afterwards.
Generator::Generator(const ReportDefinition &definition, DataSource *data, PageStore *store)
    : QObject(store), m_definition(definition), m_data(data), m_store(store)
{
    compile(m_title, BandKind::Title);
    compile(m_header, BandKind::ColumnHeader);
    compile(m_detail, BandKind::Detail);
    compile(m_footer, BandKind::PageFooter);
    store->setTitle(definition.title);
    store->setGenerator(this);
}

Generator::~Generator() = default;

void Generator::compile(CompiledBand &target, BandKind kind)
{
    target.band = m_definition.band(kind);
    if (!target.band)
        return;
    for (const Element &element : target.band->elements) {
        // The font comes from the element, else from its band, else from the report.
        CompiledElement compiled{&element,
                                 element.font
                                     ? *element.font
                                     : (target.band->font ? *target.band->font : m_definition.font),
                                 {}};
        // Parsing here makes a malformed expression throw from the constructor, before any page is
        // begun.
        if (element.kind == ElementKind::Expression)
            compiled.terms = parseExpression(element.text, element.name);
        target.elements.push_back(std::move(compiled));
    }
}

std::vector<Generator::Term> Generator::parseExpression(const QString &expression,
                                                        const QString &element)
{
    // Splits the expression into terms joined by '+', with expectTerm switching between term and
    // operator. For example, 'No. ' + [Id] becomes the literal "No. " and the field "Id". Two
    // terms without a '+' between them throw.
    std::vector<Term> terms;
    const auto invalid = [&] {
        return platform::Error(
            QStringLiteral("Ungültiger Ausdruck in %1: %2").arg(element, expression));
    };
    qsizetype i = 0;
    const qsizetype n = expression.size();
    bool expectTerm = true;
    while (i < n) {
        const QChar c = expression.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (!expectTerm) {
            if (c != QLatin1Char('+'))
                throw invalid();
            expectTerm = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            QString literal;
            ++i;
            for (;;) {
                if (i >= n)
                    throw invalid();
                if (expression.at(i) == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the literal: 'it''s' gives it's.
                    // A single one ends it.
                    if (i + 1 < n && expression.at(i + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += expression.at(i++);
            }
            terms.push_back({Term::Kind::Literal, literal});
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = expression.indexOf(QLatin1Char(']'), i);
            if (close < 0 || close == i + 1)
                throw invalid();
            terms.push_back({Term::Kind::Field, expression.mid(i + 1, close - i - 1).trimmed()});
            i = close + 1;
        } else {
            // A character that is neither letter nor digit, such as '(', leaves an empty word
            // here, which fails the comparison and throws.
            qsizetype end = i;
            while (end < n && expression.at(end).isLetterOrNumber())
                ++end;
            if (expression.mid(i, end - i)
                    .compare(QLatin1String("PageNumber"), Qt::CaseInsensitive) != 0)
                throw invalid();
            terms.push_back({Term::Kind::PageNumber, {}});
            i = end;
        }
        expectTerm = false;
    }
    // Catches an empty expression as well as one that ends in '+'.
    if (expectTerm)
        throw invalid();
    return terms;
}

QVariant Generator::evaluate(const CompiledElement &element) const
{
    const auto termValue = [&](const Term &term) -> QVariant {
        switch (term.kind) {
        case Term::Kind::Literal:
            return term.text;
        case Term::Kind::Field:
            return m_data->value(term.text);
        case Term::Kind::PageNumber:
            return m_pageNumber;
        }
        return {};
    };
    // A lone term keeps its type, so placeBand can apply the mask and recognise a number. Joined
    // terms become plain text, even if each of them is a number.
    if (element.terms.size() == 1)
        return termValue(element.terms.front());
    QString text;
    for (const Term &term : element.terms)
        text += displayText(termValue(term), {});
    return text;
}

void Generator::placeBand(const CompiledBand &band, double top)
{
    const double bandLeft = m_definition.margins.left();
    const double bandWidth = m_definition.printableWidth();
    for (const CompiledElement &compiled : band.elements) {
        const Element &e = *compiled.element;
        QString text;
        bool number = false;
        switch (e.kind) {
        case ElementKind::Label:
            text = e.text;
            break;
        case ElementKind::ReportTitle:
            text = m_definition.title;
            break;
        case ElementKind::Expression: {
            const QVariant value = evaluate(compiled);
            // A mask makes the value count as a number whatever its type, which exempts it from
            // the cutting below.
            number = !e.mask.isEmpty() || isNumber(value);
            text = displayText(value, e.mask);
            break;
        }
        }
        // The width must be settled before the placement, which depends on it. In a band 180 mm
        // wide, a 60 mm text starts at 60 when centred and at 120 when set right; e.left is then
        // ignored.
        const double width = e.autoSize ? textWidthMm(text, compiled.font) : e.width;
        double left = e.left;
        if (e.placement == Placement::CentreInBand)
            left = (bandWidth - width) / 2;
        else if (e.placement == Placement::RightOnBand)
            left = bandWidth - width;
        const QRectF box(bandLeft + left, top + e.top, width, e.height);
        // A cut number would be a wrong number: it prints whole, beyond its box if need be.
        if (!e.autoSize && !number)
            text = fitText(text, compiled.font, width, e.height);

        PlacedItem item;
        item.kind = PlacedItem::Kind::Text;
        item.element = e.name;
        item.box = box;
        item.text = text;
        item.font = compiled.font;
        item.alignment = e.alignment;
        if (e.whiteBackground)
            item.background = Qt::white;
        m_page.items.append(item);
        if (e.bottomLinePt > 0) {
            // Converts points to millimetres: 1 pt is about 0.353 mm. The line lies inside the
            // box, along its bottom edge.
            const double thickness = e.bottomLinePt * 25.4 / 72.0;
            PlacedItem rule;
            rule.kind = PlacedItem::Kind::Rule;
            rule.element = e.name;
            rule.box = QRectF(box.left(), box.bottom() - thickness, box.width(), thickness);
            m_page.items.append(rule);
        }
    }
}

void Generator::beginPage()
{
    // Raised before any band is placed, so PageNumber in the title and header already gives the
    // new page's number, starting at 1.
    ++m_pageNumber;
    m_page = Page{m_pageNumber, m_definition.paper, {}};
    m_y = m_definition.margins.top();
    m_detailsOnPage = 0;
    if (m_pageNumber == 1 && m_title.band) {
        placeBand(m_title, m_y);
        m_y += m_title.band->height;
    }
    if (m_header.band) {
        placeBand(m_header, m_y);
        m_y += m_header.band->height;
    }
}

void Generator::endPage(bool last)
{
    // The data source already stands on the row that opens the next page, or past the end on the
    // last page, so fields in a footer read from there. The page number is still that of the page
    // being closed.
    if (m_footer.band && (!last || m_definition.lastPageFooter))
        placeBand(m_footer, m_definition.paper.height() - m_definition.margins.bottom() -
                                m_footer.band->height);
    // The row that did not fit has begun the next page before this one is announced.
    if (!last)
        m_store->beginPage();
    m_store->finishPage(std::move(m_page));
    m_page = Page{};
}

bool Generator::step()
{
    if (m_done)
        return false;
    // Setup waits for the first step, so constructing a generator reads no rows. An empty source
    // without printIfEmpty completes here with no page at all.
    if (!m_started) {
        m_started = true;
        m_store->clear();
        m_data->first();
        m_rowCount = m_data->recordCount();
        if (m_data->eof() && !m_definition.printIfEmpty) {
            m_done = true;
            m_store->setProgress(100);
            m_store->complete();
            return false;
        }
        m_store->beginPage();
        beginPage();
    }
    // The footer's height stays reserved on the last page too, even if lastPageFooter leaves it
    // out there. With paper 297, bottom margin 10 and footer 7, rows may reach 280: a 6 mm row at
    // 274 fits, the next one does not.
    const double footerTop = m_definition.paper.height() - m_definition.margins.bottom() -
                             (m_footer.band ? m_footer.band->height : 0);
    const double detailHeight = m_detail.band ? m_detail.band->height : 0;
    while (!m_data->eof()) {
        // A band that fits on no page at all still goes on a fresh page, so the run ends.
        if (m_y + detailHeight > footerTop + Epsilon && m_detailsOnPage > 0) {
            // The cursor is not advanced here, so the row that did not fit is placed by the next
            // step. endPage() must come first, since beginPage() replaces m_page and the page
            // number.
            endPage(false);
            // Held at 99 until the run completes; 50 of 200 rows give 25. An unknown count of -1
            // skips the update.
            if (m_rowCount > 0)
                m_store->setProgress(std::min(99, m_rowsDone * 100 / m_rowCount));
            beginPage();
            return true;
        }
        if (m_detail.band) {
            placeBand(m_detail, m_y);
            m_y += detailHeight;
        }
        ++m_detailsOnPage;
        ++m_rowsDone;
        m_data->next();
    }
    endPage(true);
    m_done = true;
    m_store->setProgress(100);
    m_store->complete();
    return false;
}

void Generator::scheduleStep()
{
    if (m_scheduled || m_done)
        return;
    // At most one step is queued at a time, so repeated calls to start() do not speed up or double
    // the run.
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the step runs, otherwise the scheduleStep() below would return
            // without queuing the next page.
            m_scheduled = false;
            bool more = false;
            try {
                more = step();
            } catch (...) {
                // A failed page ends the run; what was finished stays.
                if (const auto text = platform::failureText(std::current_exception()))
                    emit failed(*text);
            }
            // After an exception, more is still false and m_done unset, so stop() completes the
            // store. A normal end has already done so inside step().
            if (more)
                scheduleStep();
            else if (!m_done)
                stop();
        },
        Qt::QueuedConnection);
}

void Generator::start()
{
    scheduleStep();
}

void Generator::runToEnd()
{
    // Exceptions from step() reach the caller here; failed() is emitted only for queued steps.
    while (step()) {
    }
}

void Generator::stop()
{
    if (m_done)
        return;
    // The page being laid out is not handed to the store, and progress stays where it was. The
    // flag also keeps complete() from being called again by a later stop().
    m_done = true;
    m_store->complete();
}

} // namespace report
