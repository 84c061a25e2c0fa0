#pragma once

#include "platform/db/value.h"

#include <QByteArray>
#include <QVariant>
#include <limits>
#include <string>
#include <vector>

namespace platform::db {

enum class KeyKind
{
    Int,
    Real,
    Text
};

// One part of a key: a whole number, a floating-point number or the UTF-8 bytes of a sort key,
// as its kind says. The defaults sort before every value (a null sorts first).
struct KeyPart
{
    qint64 i = std::numeric_limits<qint64>::min();
    double d = -std::numeric_limits<double>::infinity();
    QByteArray t;
};

// Represents the row ids and sort keys of one order of a table, in that order, and nothing else
// of the rows. The purpose of this class is to search and keep up an order of a million rows in
// a few tens of megabytes: texts are UTF-8 bytes in one buffer per key part, and rows sit in
// blocks of a few thousand, so that an insert or delete moves one block, not all.
class OrderKeys
{
public:
    explicit OrderKeys(std::vector<KeyKind> kinds);

    int size() const { return m_size; }
    KeyKind kind(int col) const { return m_kinds[size_t(col)]; }
    int parts() const { return int(m_kinds.size()); }
    qint64 id(int pos) const;

    // Room for the texts of about this many rows (the ids and numbers take room a block at a
    // time as they come).
    void reserve(size_t rows);
    // Loading appends rows: the id first, then each of its parts in turn. These run once per
    // value of a million rows: inline, into room taken a block at a time, without a Qt value.
    void pushId(qint64 id)
    {
        if (m_blocks.empty() || m_blocks.back().ids.size() >= kBlock)
            startBlock();
        m_blocks.back().ids.push_back(id);
        ++m_size;
    }
    void pushInt(int col, qint64 v) { m_blocks.back().cols[size_t(col)].ints.push_back(v); }
    void pushReal(int col, double v) { m_blocks.back().cols[size_t(col)].reals.push_back(v); }
    void pushText(int col, const char *data, size_t len)
    {
        std::string &blob = m_blobs[size_t(col)];
        m_blocks.back().cols[size_t(col)].spans.push_back({quint32(blob.size()), quint32(len)});
        blob.append(data, len);
    }
    // A null of part col: before every value.
    void pushNull(int col);
    void pushPart(int col, const KeyPart &part);

    // Three-way comparison of the key at pos with the first `parts` parts of key.
    int compare(int pos, const std::vector<KeyPart> &key, int parts) const;
    // First position whose key (first `parts` parts) is not less than key.
    int lowerBound(const std::vector<KeyPart> &key, int parts) const;
    // First position not less than (key, id): where that row stands or would stand.
    int lowerBoundWithId(const std::vector<KeyPart> &key, qint64 id) const;
    int findId(qint64 id) const; // -1 when absent; a linear search

    void insertAt(int pos, qint64 id, const std::vector<KeyPart> &key);
    void eraseAt(int pos);

    bool isSorted() const;
    // Puts the rows into (key, id) order; needed only when a database returned another order
    // (PostgreSQL places nulls last, SQLite first).
    void sort();

    // Rows per block; a block splits at twice this many.
    static void setBlockSize(size_t rows);
    static size_t blockSize() { return kBlock; }

private:
    struct Loc
    {
        size_t b;
        size_t i;
    };
    struct Column
    {
        std::vector<qint64> ints;
        std::vector<double> reals;
        std::vector<std::pair<quint32, quint32>> spans; // offset and length in the buffer
    };
    struct Block
    {
        std::vector<qint64> ids;
        std::vector<Column> cols;
    };

    // A new last block with room for a whole block of ids and values.
    void startBlock();
    Loc locate(int pos) const;
    int comparePart(const Loc &l, int col, const KeyPart &k) const;
    int compareRows(const Loc &a, const Loc &b) const;
    void insertPart(Block &block, size_t col, size_t i, const KeyPart &k);
    void split(size_t b);
    void renumber(size_t from);

    static size_t kBlock;

    std::vector<KeyKind> m_kinds;
    std::vector<std::string> m_blobs; // per key part
    std::vector<Block> m_blocks;
    std::vector<int> m_starts; // position of each block's first row
    int m_size = 0;
    mutable size_t m_lastBlock = 0; // the block of the row id() gave last
};

// How a field of the type is held in a key.
KeyKind keyKindOf(FieldType type);
// The key part of a held value (a text through its German sort key).
KeyPart keyPartOfHeld(FieldType type, const QVariant &held);
// The key part of what a driver returned for a key column: the stored sort key of a text field,
// the column's own value otherwise.
KeyPart keyPartOfStored(FieldType type, const QVariant &raw);

} // namespace platform::db
