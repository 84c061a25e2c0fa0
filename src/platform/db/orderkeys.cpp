/*
 * Keeps the ids of a table's rows in sort order in memory, with their key parts beside them. Rows
 * lie in blocks, so an insertion or removal shifts the entries of one block and then only
 * renumbers the starts of the later ones. A load pushes an id and then its parts; after that,
 * binary searches find positions, and they are right only while the rows are sorted. Rows with
 * equal keys are ordered by id. The texts of a column share one buffer, and the blocks refer to
 * them by offset and length.
 */
#include "platform/db/orderkeys.h"

#include "platform/db/sortkey.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace platform::db {

namespace {

// Compares unsigned bytes, with no locale involved; when one text begins the other, the shorter
// comes first, so "ab" sorts before "abc".
int compareBytes(const char *a, size_t la, const char *b, size_t lb)
{
    const int r = std::memcmp(a, b, std::min(la, lb));
    if (r)
        return r < 0 ? -1 : 1;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

} // namespace

// Rows that a new block reserves room for. insertAt() lets a block grow to twice this: at 4096,
// the 8193rd row splits it.
size_t OrderKeys::kBlock = 4096;

void OrderKeys::setBlockSize(size_t rows)
{
    kBlock = std::max<size_t>(2, rows);
}

OrderKeys::OrderKeys(std::vector<KeyKind> kinds) : m_kinds(std::move(kinds))
{
    // One buffer per column, so that a column number indexes it directly; number columns leave
    // theirs empty.
    m_blobs.resize(m_kinds.size());
}

qint64 OrderKeys::id(int pos) const
{
    // Rows are asked for in runs (a page, a grid's cells one row after another): the block of
    // the row before is tried first. It holds as long as it covers pos, whatever changed since.
    size_t b = m_lastBlock;
    if (b >= m_blocks.size() || pos < m_starts[b] ||
        size_t(pos - m_starts[b]) >= m_blocks[b].ids.size()) {
        b = locate(pos).b;
        m_lastBlock = b;
    }
    return m_blocks[b].ids[size_t(pos - m_starts[b])];
}

void OrderKeys::reserve(size_t rows)
{
    for (size_t col = 0; col < m_kinds.size(); ++col) {
        // Ten bytes per text is only an estimate; longer texts make the buffer grow. Ids and
        // numbers get their room block by block in startBlock().
        if (m_kinds[col] == KeyKind::Text)
            m_blobs[col].reserve(rows * 10);
    }
}

void OrderKeys::startBlock()
{
    // The new block begins after all rows counted so far, so this must run before its first row is
    // added to m_size.
    m_starts.push_back(m_size);
    Block &block = m_blocks.emplace_back();
    block.ids.reserve(kBlock);
    block.cols.resize(m_kinds.size());
    for (size_t col = 0; col < m_kinds.size(); ++col) {
        // Each column has a vector for every kind, but only the one matching its kind is filled;
        // the others stay empty, which split() has to allow for.
        Column &c = block.cols[col];
        switch (m_kinds[col]) {
        case KeyKind::Int:
            c.ints.reserve(kBlock);
            break;
        case KeyKind::Real:
            c.reals.reserve(kBlock);
            break;
        case KeyKind::Text:
            c.spans.reserve(kBlock);
            break;
        }
    }
}

// A null becomes the smallest value of its kind and so sorts first. A null text and an empty one
// get the same key.
void OrderKeys::pushNull(int col)
{
    switch (kind(col)) {
    case KeyKind::Int:
        pushInt(col, std::numeric_limits<qint64>::min());
        break;
    case KeyKind::Real:
        pushReal(col, -std::numeric_limits<double>::infinity());
        break;
    case KeyKind::Text:
        pushText(col, "", 0);
        break;
    }
}

// Negative when the row at pos sorts before key. Only the first parts columns count and the id is
// left out, so 0 can hold for a whole run of rows.
int OrderKeys::compare(int pos, const std::vector<KeyPart> &key, int parts) const
{
    const Loc l = locate(pos);
    for (int col = 0; col < parts; ++col) {
        if (const int r = comparePart(l, col, key[size_t(col)]))
            return r;
    }
    return 0;
}

// First position whose row is not below key, or size() if there is none. For keys 10, 20, 20, 30
// and key 20, mid goes 2, 1, 0 and the result is 1. With fewer parts than the order has, it finds
// the start of a group.
int OrderKeys::lowerBound(const std::vector<KeyPart> &key, int parts) const
{
    int lo = 0, hi = size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare(mid, key, parts) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Like lowerBound() over all parts, but equal keys are decided by id, which gives one exact place:
// between ids 5 and 9 of the same key, id 7 lands on the position of 9.
int OrderKeys::lowerBoundWithId(const std::vector<KeyPart> &key, qint64 id) const
{
    int lo = 0, hi = size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        int r = compare(mid, key, parts());
        if (r == 0) {
            const qint64 other = this->id(mid);
            r = other < id ? -1 : (other > id ? 1 : 0);
        }
        if (r < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The rows are ordered by key, not by id, so this has to scan them block by block; -1 when the id
// is absent.
int OrderKeys::findId(qint64 id) const
{
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const auto &ids = m_blocks[b].ids;
        const auto it = std::find(ids.begin(), ids.end(), id);
        if (it != ids.end())
            return m_starts[b] + int(it - ids.begin());
    }
    return -1;
}

// Puts the row where it is told without comparing it to its neighbours; the caller has to pass the
// position that keeps the order, as lowerBoundWithId() finds it.
void OrderKeys::insertAt(int pos, qint64 id, const std::vector<KeyPart> &key)
{
    if (m_blocks.empty() || pos >= m_size) {
        // Appending fills the last block up to twice the block size, without a split. Beyond that,
        // or with no block yet, pushId() takes the id.
        if (m_blocks.empty() || m_blocks.back().ids.size() >= 2 * kBlock)
            pushId(id);
        else {
            m_blocks.back().ids.push_back(id);
            ++m_size;
        }
        // Fetched anew because pushId() may have added a block. The id is already in, so its index
        // is the last one and each part goes to the end of its column.
        Block &block = m_blocks.back();
        for (size_t col = 0; col < m_kinds.size(); ++col)
            insertPart(block, col, block.ids.size() - 1, key[col]);
        return;
    }
    const Loc l = locate(pos);
    Block &block = m_blocks[l.b];
    block.ids.insert(block.ids.begin() + long(l.i), id);
    for (size_t col = 0; col < m_kinds.size(); ++col)
        insertPart(block, col, l.i, key[col]);
    ++m_size;
    // Splitting inserts into m_blocks and may move the blocks in memory, so the reference block
    // must not be used after this.
    if (block.ids.size() > 2 * kBlock)
        split(l.b);
    renumber(l.b);
}

void OrderKeys::eraseAt(int pos)
{
    const Loc l = locate(pos);
    Block &block = m_blocks[l.b];
    block.ids.erase(block.ids.begin() + long(l.i));
    for (size_t col = 0; col < m_kinds.size(); ++col) {
        Column &c = block.cols[col];
        switch (m_kinds[col]) {
        case KeyKind::Int:
            c.ints.erase(c.ints.begin() + long(l.i));
            break;
        case KeyKind::Real:
            c.reals.erase(c.reals.begin() + long(l.i));
            break;
        case KeyKind::Text:
            // Only the reference to the text goes; its bytes stay in the column's buffer until
            // sort() builds it anew.
            c.spans.erase(c.spans.begin() + long(l.i));
            break;
        }
    }
    --m_size;
    // An empty block may not remain: isSorted() takes the last row of each preceding block, and
    // locate() relies on distinct starts.
    if (block.ids.empty()) {
        m_blocks.erase(m_blocks.begin() + long(l.b));
        m_starts.erase(m_starts.begin() + long(l.b));
    }
    // After a removed block this index names its successor, or the end, where nothing is left to
    // renumber.
    renumber(l.b);
}

bool OrderKeys::isSorted() const
{
    // Row by row beside its predecessor; the one-part orders read their columns directly, a
    // million rows in a millisecond or two.
    const size_t parts = m_kinds.size();
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const Block &block = m_blocks[b];
        // The loops below compare within one block; this covers the border, the last row of the
        // block before against the first of this one.
        if (b > 0 && compareRows({b - 1, m_blocks[b - 1].ids.size() - 1}, {b, 0}) > 0)
            return false;
        const qint64 *ids = block.ids.data();
        // Without key parts the order is by id alone.
        if (parts == 0) {
            for (size_t i = 1; i < block.ids.size(); ++i) {
                if (ids[i - 1] > ids[i])
                    return false;
            }
        } else if (parts == 1 && m_kinds[0] == KeyKind::Int) {
            const qint64 *ints = block.cols[0].ints.data();
            for (size_t i = 1; i < block.ids.size(); ++i) {
                if (ints[i - 1] > ints[i] || (ints[i - 1] == ints[i] && ids[i - 1] > ids[i]))
                    return false;
            }
        } else if (parts == 1 && m_kinds[0] == KeyKind::Text) {
            const auto *spans = block.cols[0].spans.data();
            const char *blob = m_blobs[0].data();
            for (size_t i = 1; i < block.ids.size(); ++i) {
                const int r = compareBytes(blob + spans[i - 1].first, spans[i - 1].second,
                                           blob + spans[i].first, spans[i].second);
                if (r > 0 || (r == 0 && ids[i - 1] > ids[i]))
                    return false;
            }
        } else {
            for (size_t i = 1; i < block.ids.size(); ++i) {
                if (compareRows({b, i - 1}, {b, i}) > 0)
                    return false;
            }
        }
    }
    return true;
}

void OrderKeys::sort()
{
    std::vector<Loc> locs;
    locs.reserve(size_t(m_size));
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        for (size_t i = 0; i < m_blocks[b].ids.size(); ++i)
            locs.push_back({b, i});
    }
    // compareRows() falls back to the id, so rows with equal keys end up in id order, as
    // lowerBoundWithId() expects.
    std::stable_sort(locs.begin(), locs.end(),
                     [this](const Loc &a, const Loc &b) { return compareRows(a, b) < 0; });
    // Pushing the rows into a new object copies only the texts still referred to, so those left
    // behind by removed rows are dropped. Until the move at the end, both copies are in memory.
    OrderKeys sorted(m_kinds);
    for (const Loc &l : locs) {
        sorted.pushId(m_blocks[l.b].ids[l.i]);
        for (size_t col = 0; col < m_kinds.size(); ++col) {
            const Column &c = m_blocks[l.b].cols[col];
            switch (m_kinds[col]) {
            case KeyKind::Int:
                sorted.pushInt(int(col), c.ints[l.i]);
                break;
            case KeyKind::Real:
                sorted.pushReal(int(col), c.reals[l.i]);
                break;
            case KeyKind::Text: {
                const auto [off, len] = c.spans[l.i];
                sorted.pushText(int(col), m_blobs[col].data() + off, len);
                break;
            }
            }
        }
    }
    *this = std::move(sorted);
}

// Takes the block before the first start beyond pos. With starts 0, 4096 and 8192, pos 5000 stops
// at 8192 and gives block 1, index 904. There must be at least one block, and pos must lie from 0
// to below size().
OrderKeys::Loc OrderKeys::locate(int pos) const
{
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), pos);
    const size_t b = size_t(it - m_starts.begin()) - 1;
    return {b, size_t(pos - m_starts[b])};
}

// The column's kind chooses which member of k is read, so the key part must have been made for the
// same kind.
int OrderKeys::comparePart(const Loc &l, int col, const KeyPart &k) const
{
    const Column &c = m_blocks[l.b].cols[size_t(col)];
    switch (m_kinds[size_t(col)]) {
    case KeyKind::Int: {
        const qint64 a = c.ints[l.i];
        return a < k.i ? -1 : (a > k.i ? 1 : 0);
    }
    case KeyKind::Real: {
        const double a = c.reals[l.i];
        return a < k.d ? -1 : (a > k.d ? 1 : 0);
    }
    case KeyKind::Text: {
        const auto [off, len] = c.spans[l.i];
        return compareBytes(m_blobs[size_t(col)].data() + off, len, k.t.constData(),
                            size_t(k.t.size()));
    }
    }
    return 0;
}

int OrderKeys::compareRows(const Loc &a, const Loc &b) const
{
    for (size_t col = 0; col < m_kinds.size(); ++col) {
        const Column &ca = m_blocks[a.b].cols[col];
        const Column &cb = m_blocks[b.b].cols[col];
        int r = 0;
        switch (m_kinds[col]) {
        case KeyKind::Int:
            r = ca.ints[a.i] < cb.ints[b.i] ? -1 : (ca.ints[a.i] > cb.ints[b.i] ? 1 : 0);
            break;
        case KeyKind::Real:
            r = ca.reals[a.i] < cb.reals[b.i] ? -1 : (ca.reals[a.i] > cb.reals[b.i] ? 1 : 0);
            break;
        case KeyKind::Text: {
            const auto [oa, la] = ca.spans[a.i];
            const auto [ob, lb] = cb.spans[b.i];
            r = compareBytes(m_blobs[col].data() + oa, la, m_blobs[col].data() + ob, lb);
            break;
        }
        }
        if (r)
            return r;
    }
    // The id decides between equal keys, so two rows with different ids never compare as equal.
    const qint64 ia = m_blocks[a.b].ids[a.i], ib = m_blocks[b.b].ids[b.i];
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

// Inserts one key part only; the caller inserts the id at the same index, since ids and columns
// must stay the same length.
void OrderKeys::insertPart(Block &block, size_t col, size_t i, const KeyPart &k)
{
    Column &c = block.cols[col];
    switch (m_kinds[col]) {
    case KeyKind::Int:
        c.ints.insert(c.ints.begin() + long(i), k.i);
        break;
    case KeyKind::Real:
        c.reals.insert(c.reals.begin() + long(i), k.d);
        break;
    case KeyKind::Text: {
        // The old text of a moved row stays in the buffer until the next load.
        std::string &blob = m_blobs[col];
        // The reference is made before the append, while the buffer's size is still the new text's
        // offset: with 30 bytes in it, a text of 4 becomes {30, 4}.
        c.spans.insert(c.spans.begin() + long(i), {quint32(blob.size()), quint32(k.t.size())});
        blob.append(k.t.constData(), size_t(k.t.size()));
        break;
    }
    }
}

// Moves the upper half into a new block right behind: 8193 rows become 4096 and 4097. Texts stay
// where they are, only their references move.
void OrderKeys::split(size_t b)
{
    Block &full = m_blocks[b];
    const size_t half = full.ids.size() / 2;
    Block tail;
    tail.ids.assign(full.ids.begin() + long(half), full.ids.end());
    full.ids.resize(half);
    tail.cols.resize(m_kinds.size());
    for (size_t col = 0; col < m_kinds.size(); ++col) {
        Column &from = full.cols[col];
        Column &to = tail.cols[col];
        // The vectors of the other kinds are empty; the minimum keeps the iterator within them, so
        // nothing is copied.
        to.ints.assign(from.ints.begin() + long(std::min(half, from.ints.size())), from.ints.end());
        to.reals.assign(from.reals.begin() + long(std::min(half, from.reals.size())),
                        from.reals.end());
        to.spans.assign(from.spans.begin() + long(std::min(half, from.spans.size())),
                        from.spans.end());
        from.ints.resize(std::min(half, from.ints.size()));
        from.reals.resize(std::min(half, from.reals.size()));
        from.spans.resize(std::min(half, from.spans.size()));
    }
    m_blocks.insert(m_blocks.begin() + long(b) + 1, std::move(tail));
    // The 0 only holds the place; renumber() must run before any position is looked up again.
    m_starts.insert(m_starts.begin() + long(b) + 1, 0);
}

// Recomputes the starts from block from onwards, relying on those before it being right: a
// previous block starting at 4096 with 4097 rows gives 8193.
void OrderKeys::renumber(size_t from)
{
    int start = from == 0 ? 0 : m_starts[from - 1] + int(m_blocks[from - 1].ids.size());
    for (size_t b = from; b < m_blocks.size(); ++b) {
        m_starts[b] = start;
        start += int(m_blocks[b].ids.size());
    }
}

void OrderKeys::pushPart(int col, const KeyPart &part)
{
    switch (kind(col)) {
    case KeyKind::Int:
        pushInt(col, part.i);
        break;
    case KeyKind::Real:
        pushReal(col, part.d);
        break;
    case KeyKind::Text:
        pushText(col, part.t.constData(), size_t(part.t.size()));
        break;
    }
}

KeyKind keyKindOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return KeyKind::Text;
    case FieldType::Float:
        return KeyKind::Real;
    // The remaining types compare as whole numbers: a Boolean as 0 or 1, a date as milliseconds,
    // Currency as its held ten-thousandths, which keeps amounts exact.
    default:
        return KeyKind::Int;
    }
}

// Makes a key part from a value as a record set holds it. Texts are turned into their sort key
// here, so that they compare with the keys loaded from the table. A null number, flag or date
// leaves the part as KeyPart creates it.
KeyPart keyPartOfHeld(FieldType type, const QVariant &held)
{
    KeyPart part;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        part.t = germanSortKeyUtf8(held.toString());
        break;
    case FieldType::Float:
        if (held.isValid())
            part.d = held.toDouble();
        break;
    case FieldType::Boolean:
        if (held.isValid())
            part.i = held.toBool() ? 1 : 0;
        break;
    case FieldType::DateTime:
        if (held.isValid())
            part.i = held.toDateTime().toMSecsSinceEpoch();
        break;
    default:
        if (held.isValid())
            part.i = held.toLongLong();
        break;
    }
    return part;
}

KeyPart keyPartOfStored(FieldType type, const QVariant &raw)
{
    KeyPart part;
    if (keyKindOf(type) == KeyKind::Text) {
        // Making a sort key from it a second time would change the order. A null text becomes an
        // empty key.
        part.t = raw.toString().toUtf8(); // the stored sort key itself
        return part;
    }
    if (raw.isNull())
        return part;
    switch (type) {
    case FieldType::Float:
        part.d = raw.toDouble();
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        part.i = raw.toLongLong();
        break;
    default:
        // The remaining types are stored in another form than they are held, so they are converted
        // first and then share the rules of keyPartOfHeld().
        part = keyPartOfHeld(type, value::fromDb(type, raw));
        break;
    }
    return part;
}

} // namespace platform::db
