/*
 * Checks the sorted key store OrderKeys against hand-written orders and against a plain sorted
 * list that goes through the same random changes. Rows enter in two ways: pushed at the end as an
 * id followed by one part per column, or inserted at the position that lowerBoundWithId() gives.
 * Order means the parts from left to right, then the id. The block size is a static setting shared
 * by all tests, so those that need block borders set a small one before they build their keys, and
 * cleanup() puts it back. The last test checks that a key part built from a stored value equals
 * the one built from the field's held value.
 */
#include "tst_orderkeys.h"

#include "platform/db/orderkeys.h"
#include "platform/db/sortkey.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using namespace platform::db;

namespace {

KeyPart text(const char *key)
{
    KeyPart p;
    p.t = key;
    return p;
}

KeyPart number(qint64 i)
{
    KeyPart p;
    p.i = i;
    return p;
}

// Name and customer number, by (name, number, id): ids 1..6.
OrderKeys nameAndNumber()
{
    // Column 0 holds texts and column 1 whole numbers; the column argument of the push calls below
    // follows this list.
    OrderKeys keys({KeyKind::Text, KeyKind::Int});
    const QList<std::tuple<qint64, const char *, qint64>> rows = {
        {4, "adler", 7},  {2, "becker", 3}, {6, "muller", 1},
        {1, "muller", 5}, {3, "muller", 5}, {5, "zander", 2}};
    // The rows are appended as listed and not sorted afterwards, so the list itself must stay in
    // order. The two rows (muller, 5) differ only in their ids, 1 before 3.
    for (const auto &[id, name, nr] : rows) {
        keys.pushId(id);
        keys.pushText(0, name, qstrlen(name));
        keys.pushInt(1, nr);
    }
    return keys;
}

QList<qint64> ids(const OrderKeys &keys)
{
    QList<qint64> out;
    for (int pos = 0; pos < keys.size(); ++pos)
        out.append(keys.id(pos));
    return out;
}

} // namespace

void TestOrderKeys::cleanup()
{
    // Qt Test calls this after every test function and data row, also after a failed one, so a
    // block size of 2 does not carry over to tests that set none, such as emptyKeys().
    OrderKeys::setBlockSize(4096);
}

void TestOrderKeys::searchesOnSomeOrAllParts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint64>("nr"); // ignored when parts is 1
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("lowerBound");
    QTest::newRow("before all") << QByteArray("a") << qint64(0) << 1 << 0;
    QTest::newRow("prefix") << QByteArray("m") << qint64(0) << 1 << 2;
    QTest::newRow("equal, first of three") << QByteArray("muller") << qint64(0) << 1 << 2;
    // The three rows named muller stand at 2 to 4 with the numbers 1, 5 and 5. The first that is
    // not below (muller, 2) is at 3, the same place as for (muller, 5) in the next case.
    QTest::newRow("second part decides") << QByteArray("muller") << qint64(2) << 2 << 3;
    QTest::newRow("second part equal") << QByteArray("muller") << qint64(5) << 2 << 3;
    QTest::newRow("after all") << QByteArray("zz") << qint64(0) << 1 << 6;
    // "b" is shorter than "adler" but greater in its first byte, and as a prefix it comes before
    // "becker", hence 1.
    QTest::newRow("byte order, not length") << QByteArray("b") << qint64(0) << 1 << 1;
}

void TestOrderKeys::searchesOnSomeOrAllParts()
{
    QFETCH(QByteArray, name);
    QFETCH(qint64, nr);
    QFETCH(int, parts);
    QFETCH(int, lowerBound);
    OrderKeys::setBlockSize(2); // the rows span three blocks
    const OrderKeys keys = nameAndNumber();
    QVERIFY(keys.isSorted());
    KeyPart first;
    first.t = name;
    // The key always carries both parts; the parts argument decides how many of them are compared.
    const std::vector<KeyPart> key{first, number(nr)};
    QCOMPARE(keys.lowerBound(key, parts), lowerBound);
    // The row at the bound must not be below the key and the row before it must be. The two guards
    // leave out the neighbour that does not exist when the bound is 0 or 6.
    if (lowerBound < keys.size())
        QVERIFY(keys.compare(lowerBound, key, parts) >= 0);
    if (lowerBound > 0)
        QVERIFY(keys.compare(lowerBound - 1, key, parts) < 0);
}

void TestOrderKeys::emptyKeys()
{
    OrderKeys keys({KeyKind::Text});
    QCOMPARE(keys.size(), 0);
    QCOMPARE(keys.lowerBound({text("m")}, 1), 0);
    QCOMPARE(keys.lowerBoundWithId({text("m")}, 3), 0);
    QCOMPARE(keys.findId(3), -1);
    QVERIFY(keys.isSorted());
    keys.insertAt(0, 3, {text("m")});
    QCOMPARE(ids(keys), QList<qint64>{3});
    // Erasing the only row must leave keys that still work: the search and insert that follow
    // start from empty a second time, and id 9 has to land at 0.
    keys.eraseAt(0);
    QCOMPARE(keys.size(), 0);
    keys.insertAt(keys.lowerBoundWithId({text("b")}, 9), 9, {text("b")});
    QCOMPARE(keys.findId(9), 0);
}

void TestOrderKeys::staysInOrderThroughChanges_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::newRow("blocks of 2") << 2;
    QTest::newRow("blocks of 5") << 5;
    // At most 600 rows are ever inserted, so 4096 keeps them in one block and gives the case
    // without splits.
    QTest::newRow("one block") << 4096;
}

void TestOrderKeys::staysInOrderThroughChanges()
{
    QFETCH(int, blockSize);
    OrderKeys::setBlockSize(size_t(blockSize));
    // The fixed seed repeats the same changes in each run, so a failure can be reproduced.
    QRandomGenerator rng(7);
    // Only eight names for hundreds of rows, so many rows tie on the name and the id has to
    // decide. The empty name and the prefixes (a, ab) are the edge cases of comparing bytes.
    const QList<QByteArray> names = {"", "a", "ab", "b", "mu", "mueller", "muller", "z"};
    // The model: (name, id) pairs in order.
    QList<std::pair<QByteArray, qint64>> model;
    OrderKeys keys({KeyKind::Text});
    qint64 nextId = 1;
    for (int step = 0; step < 600; ++step) {
        // Two steps in three insert, so the keys grow by about one row every three steps while
        // erasing still happens throughout.
        if (model.isEmpty() || rng.bounded(3) != 0) {
            const QByteArray name = names[rng.bounded(int(names.size()))];
            const qint64 id = nextId++;
            KeyPart part;
            part.t = name;
            // insertAt() takes a position, so the order holds only if that position comes from the
            // search that includes the id. Ids only rise, so a new row belongs behind all rows of
            // the same name.
            keys.insertAt(keys.lowerBoundWithId({part}, id), id, {part});
            model.append({name, id});
            std::sort(model.begin(), model.end());
        } else {
            const int pos = rng.bounded(int(model.size()));
            // The row is compared before it is erased; otherwise a wrong position would only show
            // up later as a different order.
            QCOMPARE(keys.id(pos), model[pos].second);
            keys.eraseAt(pos);
            model.removeAt(pos);
        }
        QCOMPARE(keys.size(), int(model.size()));
        // Walking all rows is left to every 50th step, but is done at every step while fewer than
        // four rows remain, where blocks run empty.
        if (step % 50 == 0 || model.size() < 4) {
            QVERIFY(keys.isSorted());
            for (int pos = 0; pos < model.size(); ++pos) {
                QCOMPARE(keys.id(pos), model[pos].second);
                QCOMPARE(keys.compare(pos, {text(model[pos].first.constData())}, 1), 0);
            }
            if (!model.isEmpty()) {
                const auto &[name, id] = model[rng.bounded(int(model.size()))];
                QCOMPARE(keys.id(keys.findId(id)), id);
                // Searching by name alone would stop at the first row of that name; with the id
                // the search must hit this very row.
                QCOMPARE(keys.id(keys.lowerBoundWithId({text(name.constData())}, id)), id);
            }
        }
    }
}

void TestOrderKeys::rowsReadInRunsAcrossChanges_data()
{
    staysInOrderThroughChanges_data();
}

void TestOrderKeys::rowsReadInRunsAcrossChanges()
{
    // A grid reads a run of rows, a row changes elsewhere (blocks shift, split or empty), the
    // grid reads the same run again: every row gives the id that now stands there.
    QFETCH(int, blockSize);
    OrderKeys::setBlockSize(size_t(blockSize));
    QRandomGenerator rng(11);
    OrderKeys keys({KeyKind::Int});
    QList<std::pair<qint64, qint64>> model; // (number, id) in order
    qint64 nextId = 1;
    const auto insert = [&](qint64 nr) {
        const qint64 id = nextId++;
        // Numbers are drawn from 0 to 9 only, so ties are frequent and the id places the new row
        // among its equals.
        keys.insertAt(keys.lowerBoundWithId({number(nr)}, id), id, {number(nr)});
        model.append({nr, id});
        std::sort(model.begin(), model.end());
    };
    for (int i = 0; i < 20; ++i)
        insert(rng.bounded(10));
    for (int step = 0; step < 300; ++step) {
        const int from = model.isEmpty() ? 0 : rng.bounded(int(model.size()));
        // A run has one to six rows and is cut at the end: with 20 rows, from 18 and a draw of 4,
        // to is min(20, 23) = 20, so two rows are read.
        const int to = qMin(int(model.size()), from + 1 + rng.bounded(6));
        for (int pos = from; pos < to; ++pos)
            QCOMPARE(keys.id(pos), model[pos].second);
        // Reading the run backwards as well crosses the block borders in the other direction. An
        // id() that answered from a place remembered before the last change would fail in one of
        // the loops.
        for (int pos = to - 1; pos >= from; --pos)
            QCOMPARE(keys.id(pos), model[pos].second);
        // Erasing needs more than three rows, so the keys never become empty here; emptyKeys() and
        // the test above cover that.
        if (model.size() > 3 && rng.bounded(2) == 0) {
            const int pos = rng.bounded(int(model.size()));
            keys.eraseAt(pos);
            model.removeAt(pos);
        } else {
            insert(rng.bounded(10));
        }
    }
    QCOMPARE(ids(keys).size(), model.size());
}

void TestOrderKeys::sortPutsNullsFirst()
{
    // PostgreSQL returns nulls last; the keys put them where SQLite does, first.
    OrderKeys::setBlockSize(2);
    OrderKeys keys({KeyKind::Int, KeyKind::Real});
    const QList<std::tuple<qint64, KeyPart, double>> rows = {{1, number(5), 1.5},
                                                             {2, number(5), 0.5},
                                                             {3, number(7), 0.0},
                                                             {4, KeyPart(), 2.0},
                                                             {5, KeyPart(), -1.0}};
    for (const auto &[id, nr, factor] : rows) {
        keys.pushId(id);
        // A default KeyPart stands for the null, so rows 4 and 5 have no number and are ordered
        // between themselves by the factor: -1.0 before 2.0.
        keys.pushPart(0, nr);
        keys.pushReal(1, factor);
    }
    QVERIFY(!keys.isSorted());
    keys.sort();
    QVERIFY(keys.isSorted());
    QCOMPARE(ids(keys), (QList<qint64>{5, 4, 2, 1, 3}));
    // The two nulls take positions 0 and 1, so the first row with number 5 is at 2.
    QCOMPARE(keys.lowerBound({number(5)}, 1), 2);
}

void TestOrderKeys::sortednessOfEveryKind_data()
{
    // One letter per key part: i a whole number, r a floating-point number, t a sort key.
    QTest::addColumn<QString>("kinds");
    // "id|part|part...", in the order a database returned them; "~" is a null.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QList<qint64>>("order"); // the ids once sorted
    const auto row = [](const char *name, const char *kinds,
                        std::initializer_list<const char *> rows, bool sorted,
                        const QList<qint64> &order) {
        QStringList lines;
        for (const char *line : rows)
            lines.append(QString::fromUtf8(line));
        QTest::newRow(name) << QString::fromLatin1(kinds) << lines << sorted << order;
    };
    // The keys sit in blocks of two rows: the third row starts a block.
    row("number", "i", {"1|5", "2|5", "3|7", "4|9"}, true, {1, 2, 3, 4});
    row("number, tie against the id", "i", {"2|5", "1|5"}, false, {1, 2});
    // Each block is in order by itself; only the step from 5 to 3 over the border is wrong, so
    // isSorted() has to compare the last row of a block with the first of the next.
    row("number, smaller in the next block", "i", {"1|1", "2|5", "3|3"}, false, {1, 3, 2});
    row("number, tie across blocks", "i", {"1|1", "3|5", "2|5"}, false, {1, 2, 3});
    row("number, null first", "i", {"1|~", "2|-5"}, true, {1, 2});
    row("number, null last", "i", {"1|-5", "2|~", "3|0"}, false, {2, 1, 3});
    row("text", "t", {"1|adler", "2|becker", "3|becker"}, true, {1, 2, 3});
    row("text, prefix after the longer", "t", {"1|muller", "2|mull"}, false, {2, 1});
    row("text, tie across blocks", "t", {"1|a", "3|b", "2|b"}, false, {1, 2, 3});
    row("text, empty first", "t", {"1|", "2|a"}, true, {1, 2});
    // The UTF-8 bytes of the second text start with 0xC3, above the 0x7A of z, so it sorts last:
    // e, z, then it. Comparing the bytes as signed values would put it first.
    row("text, bytes beyond ASCII", "t", {"1|z", "2|\xc3\xa9", "3|e"}, false, {3, 1, 2});
    row("real", "r", {"1|0.5", "2|-1.5"}, false, {2, 1});
    row("two parts", "ti", {"1|a|2", "2|a|1", "3|b|0"}, false, {2, 1, 3});
    // Id 2 stands before id 1 and the rows are still in order, because the id counts only when all
    // parts are equal.
    row("two parts in order", "ti", {"2|a|1", "1|a|2", "3|b|0"}, true, {2, 1, 3});
}

void TestOrderKeys::sortednessOfEveryKind()
{
    QFETCH(QString, kinds);
    QFETCH(QStringList, rows);
    QFETCH(bool, sorted);
    QFETCH(QList<qint64>, order);
    OrderKeys::setBlockSize(2);
    std::vector<KeyKind> parts;
    for (const QChar c : kinds)
        parts.push_back(c == u'i' ? KeyKind::Int : c == u'r' ? KeyKind::Real : KeyKind::Text);
    OrderKeys keys(parts);
    for (const QString &line : rows) {
        // split() keeps empty fields, so "1|" gives an empty text as its part, which differs from
        // the null written as "~".
        const QStringList fields = line.split(u'|');
        keys.pushId(fields[0].toLongLong());
        for (int col = 0; col < int(parts.size()); ++col) {
            const QString value = fields[col + 1];
            if (value == u"~") {
                // A null is pushed too, so that every column has one entry for each row.
                keys.pushNull(col);
                continue;
            }
            switch (parts[size_t(col)]) {
            case KeyKind::Int:
                keys.pushInt(col, value.toLongLong());
                break;
            case KeyKind::Real:
                keys.pushReal(col, value.toDouble());
                break;
            case KeyKind::Text: {
                // The bytes need a name of their own: pushText() gets a bare pointer, which must
                // stay valid during the call.
                const QByteArray bytes = value.toUtf8();
                keys.pushText(col, bytes.constData(), size_t(bytes.size()));
                break;
            }
            }
        }
    }
    QCOMPARE(keys.isSorted(), sorted);
    // Rows already in order are sorted as well, and must come out unchanged.
    keys.sort();
    QVERIFY(keys.isSorted());
    QCOMPARE(ids(keys), order);
}

void TestOrderKeys::storedAndHeldPartsAgree_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("raw");  // as a driver returns the column (texts: the sort key)
    QTest::addColumn<QVariant>("held"); // the field's held value
    const auto row = [](const char *name, FieldType type, const QVariant &raw,
                        const QVariant &held) { QTest::newRow(name) << int(type) << raw << held; };
    row("text", FieldType::String, QStringLiteral("muller"), QStringLiteral("Müller"));
    // The held QString is null but its QVariant is valid, so this counts as an empty text and not
    // as a null value.
    row("empty text", FieldType::String, QStringLiteral(""), QString());
    row("integer", FieldType::Integer, qlonglong(42), qlonglong(42));
    row("null integer", FieldType::Integer, QVariant(), QVariant());
    row("float", FieldType::Float, 2.5, 2.5);
    row("null float", FieldType::Float, QVariant(), QVariant());
    row("flag", FieldType::Boolean, qlonglong(1), true);
    // The 123 milliseconds make the case fail if either way of building the part drops the
    // fraction of a second.
    const QDateTime when(QDate(2026, 12, 30), QTime(9, 41, 25, 123));
    row("date and time", FieldType::DateTime,
        when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), when);
}

void TestOrderKeys::storedAndHeldPartsAgree()
{
    QFETCH(int, type);
    QFETCH(QVariant, raw);
    QFETCH(QVariant, held);
    const FieldType t = FieldType(type);
    const KeyPart stored = keyPartOfStored(t, raw);
    const KeyPart fromHeld = keyPartOfHeld(t, held);
    // All three members are compared whatever the type, so the ones that a kind does not use must
    // agree too.
    QCOMPARE(stored.t, fromHeld.t);
    QCOMPARE(stored.i, fromHeld.i);
    QCOMPARE(stored.d, fromHeld.d);
    // Holds for the null integer and null float rows: both ways must give the default KeyPart, the
    // value that the sorting tests push as null.
    if (!held.isValid() && keyKindOf(t) != KeyKind::Text) {
        // A null sorts before every value.
        QCOMPARE(stored.i, KeyPart().i);
        QCOMPARE(stored.d, KeyPart().d);
    }
}

QObject *newOrderKeysTest()
{
    return new TestOrderKeys;
}
