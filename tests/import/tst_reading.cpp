/*
 * Checks the import's reading in two stages: CSV text is split into records, then a field's text
 * is turned into the value its target field holds. The cases are tables: a `_data` function fills
 * the rows, and the slot of the same name fetches their columns by name and compares. Accepted and
 * refused values go through both `convertValue` and `convertBytes`, so the two conversions must
 * agree, down to the wording of a refusal. A new rule for a value therefore has to be kept in
 * both.
 */
#include "tst_reading.h"

#include "importer.h"

#include <QDateTime>
#include <QTest>

using accessimport::CsvReader;
using accessimport::CsvRecord;
using accessimport::ImportError;
using accessimport::SourceKind;
using platform::db::FieldDef;
using platform::db::FieldType;

namespace {

// Each record as its fields, a null written as "<null>"; the text is handed over in blocks of
// `block` bytes, so that every field and line end is also split across two reads.
QList<QStringList> readAll(const QByteArray &text, int block)
{
    // Lives outside the callback, which holds it by reference, so that each read goes on where the
    // last one stopped.
    qint64 pos = 0;
    // A text of 10 bytes with a block of 3 is given as 3, 3, 3 and 1 bytes, if the reader asks for
    // at least 3; after that n is 0, which marks the end.
    CsvReader reader([&](char *buffer, qint64 max) -> qint64 {
        const qint64 n = qMin<qint64>(qMin<qint64>(max, block), text.size() - pos);
        memcpy(buffer, text.constData() + pos, size_t(n));
        pos += n;
        return n;
    });
    QList<QStringList> out;
    // One record serves the whole loop; its fields are copied out before the next call fills it
    // again.
    CsvRecord record;
    while (reader.next(record)) {
        QStringList fields;
        // Null is asked for first, since a null and an empty text would otherwise look alike in
        // the result.
        for (int i = 0; i < record.size(); ++i)
            fields.append(record.isNull(i) ? QStringLiteral("<null>") : record.text(i));
        out.append(fields);
    }
    return out;
}

} // namespace

// Must stand before the first use of the type in a column, as a template specialization has to
// precede its use.
Q_DECLARE_METATYPE(QList<QStringList>)

void TestReading::records_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QStringList>>("expected");
    // Builds one expected record; a null is written as "<null>", the mark `readAll` puts in its
    // place.
    const auto r = [](std::initializer_list<const char16_t *> fields) {
        QStringList l;
        for (const char16_t *f : fields)
            l.append(QString::fromUtf16(f));
        return l;
    };
    QTest::newRow("plain") << QByteArray("a,b\n1,\"x\"\n")
                           << QList<QStringList>{r({u"a", u"b"}), r({u"1", u"x"})};
    // The second field ends in three quotes: the first two stand for one quote in the text, the
    // third closes the field.
    QTest::newRow("comma and doubled quotes inside quotes")
        << QByteArray("\"a, b\",\"sagt \"\"ja\"\"\"\n")
        << QList<QStringList>{r({u"a, b", u"sagt \"ja\""})};
    // Inside quotes a line break is data, and CR LF is not turned into LF; the second record shows
    // that splitting goes on normally afterwards.
    QTest::newRow("memo line breaks kept")
        << QByteArray("1,\"eins\r\nzwei\ndrei\"\n2,\"x\"\n")
        << QList<QStringList>{r({u"1", u"eins\r\nzwei\ndrei"}), r({u"2", u"x"})};
    // Nothing between two commas is a null, a pair of quotes is an empty text. The comma at the
    // end opens a fourth field, again null.
    QTest::newRow("null and empty text differ")
        << QByteArray("1,,\"\",\n") << QList<QStringList>{r({u"1", u"<null>", u"", u"<null>"})};
    // The pair must count as one line end. Taken as two, it would add a record holding a single
    // null, and with blocks of one byte the CR arrives before the LF is known.
    QTest::newRow("CR LF ends a record")
        << QByteArray("1,2\r\n\"a\",3\r\n") << QList<QStringList>{r({u"1", u"2"}), r({u"a", u"3"})};
    QTest::newRow("lone CR ends a record")
        << QByteArray("KDNr,Name\r1,\"Meier\"\r2,Kunz\r\n3,\"x\"\r")
        << QList<QStringList>{r({u"KDNr", u"Name"}), r({u"1", u"Meier"}), r({u"2", u"Kunz"}),
                              r({u"3", u"x"})};
    QTest::newRow("last line without line end")
        << QByteArray("1,\"a\"\n2,b") << QList<QStringList>{r({u"1", u"a"}), r({u"2", u"b"})};
    // With blocks of one byte the two bytes of an umlaut come in different reads, so decoding must
    // not go block by block.
    QTest::newRow("umlauts") << QString::fromUtf16(u"\"Müller\",\"Straße\",\"Öß ü\"\n").toUtf8()
                             << QList<QStringList>{r({u"Müller", u"Straße", u"Öß ü"})};
    // An empty line is a record, not a gap to skip; the line end after the 1 still adds no fourth
    // record.
    QTest::newRow("a null in a table of one column")
        << QByteArray("a\n\n1\n") << QList<QStringList>{r({u"a"}), r({u"<null>"}), r({u"1"})};
    QTest::newRow("nothing") << QByteArray() << QList<QStringList>{};
}

void TestReading::records()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QStringList>, expected);
    // Small blocks move the cut through the text, while the last size exceeds every row's text and
    // hands it over in one read.
    for (const int block : {1, 2, 3, 1 << 20})
        QCOMPARE(readAll(text, block), expected);
}

void TestReading::brokenText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("quote never closed")
        << QByteArray("a,b\n1,\"offen\n2,3\n")
        << QStringLiteral("Zeile 2: Ein Anführungszeichen wird nicht geschlossen.");
    QTest::newRow("text after the closing quote")
        << QByteArray("1,\"ab\"c\n")
        << QStringLiteral("Zeile 1: Nach dem schließenden Anführungszeichen folgt noch Text.");
}

void TestReading::brokenText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        readAll(text, 1 << 20);
        QFAIL("no error");
    } catch (const ImportError &e) {
        QCOMPARE(e.message(), message);
    }
}

Q_DECLARE_METATYPE(FieldType)
Q_DECLARE_METATYPE(SourceKind)

void TestReading::values_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("held");
    // `held` is the expected result. Amounts are held as whole ten-thousandths: 12.7500 becomes
    // 127500.
    const auto c = [](const char *name, FieldType type, SourceKind kind, const char16_t *text,
                      const QVariant &held) {
        QTest::newRow(name) << type << kind << QString::fromUtf16(text) << held;
    };
    c("amount with four places", FieldType::Currency, SourceKind::Currency, u"12.7500",
      qint64(127500));
    // The whole part is 0, so the sign has to be kept apart from it.
    c("smallest amount", FieldType::Currency, SourceKind::Currency, u"-0.0001", qint64(-1));
    c("largest amount", FieldType::Currency, SourceKind::Currency, u"922337203685477.5807",
      std::numeric_limits<qint64>::max());
    // Near this amount doubles lie 1/64 apart, so a detour through one would lose the last places.
    c("amount beyond double's precision", FieldType::Currency, SourceKind::Currency,
      u"90071992547409.9301", qint64(900719925474099301));
    // Places past the fourth are accepted as long as they are zeros, since nothing is lost.
    c("amount with zeros past four places", FieldType::Currency, SourceKind::Float, u"0.150000",
      qint64(1500));
    c("whole amount", FieldType::Currency, SourceKind::Currency, u"1995", qint64(19950000));
    c("null amount", FieldType::Currency, SourceKind::Currency, u"", QVariant());
    c("date and time", FieldType::DateTime, SourceKind::DateTime, u"1994-11-16 13:05:59",
      QDateTime(QDate(1994, 11, 16), QTime(13, 5, 59)));
    c("date only", FieldType::DateTime, SourceKind::DateTime, u"2024-02-29",
      QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    c("flag set", FieldType::Boolean, SourceKind::Boolean, u"1", true);
    c("flag as word", FieldType::Boolean, SourceKind::Boolean, u"FALSE", false);
    c("flag into a number", FieldType::SmallInt, SourceKind::Boolean, u"1", qint64(1));
    c("number with its places", FieldType::Integer, SourceKind::Float, u"10001.0000",
      qint64(10001));
    c("float in C form", FieldType::Float, SourceKind::Float, u"0.15000001", 0.15000001);
    c("float with thousands", FieldType::Float, SourceKind::Float, u"1234.5", 1234.5);
    c("text kept as it is", FieldType::Memo, SourceKind::Memo, u"Zeile 1\r\nZeile „2“",
      QStringLiteral("Zeile 1\r\nZeile „2“"));
    c("text as long as its field", FieldType::String, SourceKind::Text, u"ABCDE",
      QStringLiteral("ABCDE"));
    c("empty text is null", FieldType::String, SourceKind::Text, u"", QVariant());
    // Forms beside the usual ones, which the reading of the bytes must take alike or leave to
    // the text's rules.
    c("amount with blanks and a sign", FieldType::Currency, SourceKind::Currency, u" +12.5 ",
      qint64(125000));
    c("amount without whole digits", FieldType::Currency, SourceKind::Currency, u".5",
      qint64(5000));
    c("amount without places after the point", FieldType::Currency, SourceKind::Currency, u"-7.",
      qint64(-70000));
    // Without its sign this is 9223372036854775808 ten-thousandths, one more than a qint64 holds,
    // so building the positive number there and negating it last would overflow.
    c("amount of fifteen whole digits", FieldType::Currency, SourceKind::Currency,
      u"-922337203685477.5808", std::numeric_limits<qint64>::min());
    // The text is not empty, so it is not passed as null; the conversion itself has to find that
    // only blanks are there.
    c("amount of blanks is null", FieldType::Currency, SourceKind::Currency, u"  ", QVariant());
    c("number with blanks", FieldType::Integer, SourceKind::Integer, u" -42 ", qint64(-42));
    c("number of eighteen digits", FieldType::LargeInt, SourceKind::Integer, u"999999999999999999",
      qint64(999999999999999999));
    c("number of nineteen digits", FieldType::LargeInt, SourceKind::Integer, u"9223372036854775807",
      std::numeric_limits<qint64>::max());
    c("number of blanks is null", FieldType::Integer, SourceKind::Integer, u" ", QVariant());
    c("flag minus one", FieldType::Boolean, SourceKind::Boolean, u"-1", true);
    // A set flag becomes 1 in a number field, whichever of the two forms the source used.
    c("flag minus one into a number", FieldType::SmallInt, SourceKind::Boolean, u"-1", qint64(1));
    c("date with blanks", FieldType::DateTime, SourceKind::DateTime, u" 2024-02-29 23:59:59 ",
      QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    // Five characters but seven bytes in UTF-8: the length must not be taken from the bytes.
    c("umlauts count as one character each", FieldType::String, SourceKind::Text, u"Ärgeß",
      QStringLiteral("Ärgeß"));
    // Three letters and a surrogate pair make five UTF-16 units, just what the field holds.
    c("character of four bytes counts twice", FieldType::String, SourceKind::Text, u"ABC\U0001F600",
      QString::fromUtf16(u"ABC\U0001F600"));
    // Unlike in amounts, numbers and dates, blanks in a text are content and are neither trimmed
    // nor read as null.
    c("text of blanks stays", FieldType::String, SourceKind::Text, u"  ", QStringLiteral("  "));
}

void TestReading::values()
{
    QFETCH(FieldType, type);
    QFETCH(SourceKind, kind);
    QFETCH(QString, text);
    QFETCH(QVariant, held);
    // Text fields get a length of 5, on which the rows about length are built.
    const FieldDef def(QStringLiteral("F"), type, type == FieldType::String ? 5 : 0);
    const QVariant got = accessimport::convertValue(def, kind, text, text.isEmpty());
    QCOMPARE(got, held);
    // The import reads the exported bytes; it must hold the same value.
    QCOMPARE(accessimport::convertBytes(def, kind, text.toUtf8(), text.isEmpty()), held);
}

void TestReading::refusedValues_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const auto c = [](const char *name, FieldType type, const char16_t *text,
                      const char16_t *message) {
        QTest::newRow(name) << type << QString::fromUtf16(text) << QString::fromUtf16(message);
    };
    c("amount more exact than four places", FieldType::Currency, u"12.34567",
      u"„12.34567“ ist kein gültiger Betrag (höchstens vier Nachkommastellen).");
    c("amount in German form", FieldType::Currency, u"12,50",
      u"„12,50“ ist kein gültiger Betrag (höchstens vier Nachkommastellen).");
    // Times 10000 this is 9223372036854780000, above the largest qint64 of 9223372036854775807.
    c("amount too large", FieldType::Currency, u"922337203685478",
      u"„922337203685478“ ist kein gültiger Betrag (höchstens vier Nachkommastellen).");
    c("date mdbtools cannot write", FieldType::DateTime, u"1900-01-00 00:00:00",
      u"„1900-01-00 00:00:00“ ist kein gültiges Datum.");
    c("date in the default form", FieldType::DateTime, u"11/16/94 00:00:00",
      u"„11/16/94 00:00:00“ ist kein gültiges Datum.");
    c("number too large for a small field", FieldType::SmallInt, u"40000",
      u"„40000“ ist keine ganze Zahl, die das Feld fasst.");
    c("number with places", FieldType::Integer, u"12.5",
      u"„12.5“ ist keine ganze Zahl, die das Feld fasst.");
    c("flag", FieldType::Boolean, u"ja", u"„ja“ ist kein gültiger Wahrheitswert.");
    c("float", FieldType::Float, u"1,5", u"„1,5“ ist keine gültige Zahl.");
    c("text longer than its field", FieldType::String, u"ABCDEF",
      u"Der Text „ABCDEF“ hat 6 Zeichen; das Feld fasst nur 5.");
    // Twelve bytes in UTF-8, but the message must say 6 characters from the bytes as well.
    c("umlauts longer than the field", FieldType::String, u"ÄÖÜäöß",
      u"Der Text „ÄÖÜäöß“ hat 6 Zeichen; das Feld fasst nur 5.");
    // A character beyond the first 65536 counts twice, as the field's length is counted.
    c("character of four bytes", FieldType::String, u"ABCD\U0001F600",
      u"Der Text „ABCD\U0001F600“ hat 6 Zeichen; das Feld fasst nur 5.");
    c("amount of two points", FieldType::Currency, u"1.2.3",
      u"„1.2.3“ ist kein gültiger Betrag (höchstens vier Nachkommastellen).");
    c("amount with a blank inside", FieldType::Currency, u"1 000",
      u"„1 000“ ist kein gültiger Betrag (höchstens vier Nachkommastellen).");
    c("amount of a sign only", FieldType::Currency, u"-",
      u"„-“ ist kein gültiger Betrag (höchstens vier Nachkommastellen).");
    c("number beyond a whole number field", FieldType::Integer, u"2147483648",
      u"„2147483648“ ist keine ganze Zahl, die das Feld fasst.");
    c("number of a sign only", FieldType::Integer, u"+",
      u"„+“ ist keine ganze Zahl, die das Feld fasst.");
    // 2023 is no leap year; the same day in 2024 is among the accepted values.
    c("day that does not exist", FieldType::DateTime, u"2023-02-29",
      u"„2023-02-29“ ist kein gültiges Datum.");
    c("hour that does not exist", FieldType::DateTime, u"2024-01-01 24:00:00",
      u"„2024-01-01 24:00:00“ ist kein gültiges Datum.");
    c("date with a T", FieldType::DateTime, u"2024-01-01T10:00:00",
      u"„2024-01-01T10:00:00“ ist kein gültiges Datum.");
    // Not every number other than zero counts as set: 1 and -1 are taken, 2 is refused.
    c("flag two", FieldType::Boolean, u"2", u"„2“ ist kein gültiger Wahrheitswert.");
}

void TestReading::refusedValues()
{
    QFETCH(FieldType, type);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const FieldDef def(QStringLiteral("F"), type, type == FieldType::String ? 5 : 0);
    try {
        // The source kind is unknown here, so the refusal must follow from the target field's type
        // and the text alone.
        accessimport::convertValue(def, SourceKind::Unknown, text, false);
        QFAIL("no error");
    } catch (const ImportError &e) {
        QCOMPARE(e.message(), message);
    }
    // Needs a try block of its own, because the first one is left as soon as `convertValue`
    // throws.
    try {
        accessimport::convertBytes(def, SourceKind::Unknown, text.toUtf8(), false);
        QFAIL("no error from the bytes");
    } catch (const ImportError &e) {
        QCOMPARE(e.message(), message);
    }
}

// Bytes that are no UTF-8 are read as Qt reads them (each bad sequence as U+FFFD), never stored
// as they are.
void TestReading::bytesThatAreNoUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("byte of Latin-1") << QByteArray("M\xfcller");
    QTest::newRow("sequence cut short") << QByteArray("M\xc3");
    // The literal is split because a hex escape takes in every hex digit that follows, and B is
    // one.
    QTest::newRow("overlong form") << QByteArray("A\xc0\x80"
                                                 "B");
    // These bytes would spell U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("surrogate") << QByteArray("A\xed\xa0\x80");
    // Would be U+110000, one past the last code point.
    QTest::newRow("beyond the last character") << QByteArray("\xf4\x90\x80\x80");
}

void TestReading::bytesThatAreNoUtf8()
{
    QFETCH(QByteArray, bytes);
    const FieldDef def(QStringLiteral("F"), FieldType::Memo);
    const QVariant got = accessimport::convertBytes(def, SourceKind::Memo, bytes, false);
    QCOMPARE(got, QVariant(QString::fromUtf8(bytes)));
    // Makes sure the row really holds broken bytes; valid ones would pass the comparison above
    // without testing anything.
    QVERIFY(got.toString().contains(QChar::ReplacementCharacter));
}

// The object has no parent, so the caller has to delete it.
QObject *newReadingTest()
{
    return new TestReading;
}
