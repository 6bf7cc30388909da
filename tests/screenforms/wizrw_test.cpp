// The form stream: the bytes of every record kind, a whole form tree written
// and read back, the reader's tolerance (header records in any order,
// optional records absent) and its refusal of damaged streams.
#include "FormTestUtil.h"

#include "platform/CodePage.h"

#include <functional>

namespace {

// Runs the given writing steps on an empty memory buffer and returns what they produced, for
// comparison with bytes put together by the helpers below without the writer.
QByteArray Written(const std::function<void(TFWStreamW&)>& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TFWStreamW writer(&buffer);
    write(writer);
    return buffer.data();
}

// Builds a record by hand: the tag in two bytes, two reserved bytes left at zero, the payload
// length in four bytes, then the payload, with the low byte first in both numbers. A property
// record holding the integer 12 thus begins 40 01 00 00 04 00 00 00 and goes on with 0C 00 00 00.
QByteArray Record(quint16 tag, const QByteArray& payload)
{
    QByteArray bytes(8, '\0');
    bytes[0] = char(tag & 0xFF);
    bytes[1] = char(tag >> 8);
    const quint32 n = quint32(payload.size());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((n >> (8 * i)) & 0xFF);
    return bytes + payload;
}

// Text is stored in code page 1251 and closed by a zero byte that counts towards the record's
// length, so an empty text still has a payload of one byte.
QByteArray Text(const char* text)
{
    return ToCp1251(QString::fromUtf8(text)) + QByteArray(1, '\0');
}

// Four bytes, low byte first, negative numbers in two's complement: -2 gives FE FF FF FF. The cast
// to unsigned comes before the shift so that the sign bit is not dragged along.
QByteArray Int(qint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((quint32(value) >> (8 * i)) & 0xFF);
    return bytes;
}

// The property code follows the record and is not part of its length: an integer property has
// length 4 but takes 8 + 4 + 2 = 14 bytes. A reader that trusted the length alone would stop two
// bytes short.
QByteArray Prop(const QByteArray& payload, quint16 code)
{
    return Record(fwtProp, payload) + char(code & 0xFF) + char(code >> 8);
}

// The six header records of an element in the given order.
QByteArray Header(const std::vector<quint16>& order)
{
    QByteArray bytes;
    // Only the listed tags are written, so a shorter list gives the incomplete headers that the
    // damaged-stream test needs.
    for (quint16 tag : order) {
        switch (tag) {
        case fwtClassName:
            bytes += Record(tag, Text("TWizCtlEdit"));
            break;
        case fwtName:
            bytes += Record(tag, Text("Edit1"));
            break;
        case fwtLeft:
            bytes += Record(tag, Int(10));
            break;
        case fwtTop:
            bytes += Record(tag, Int(20));
            break;
        case fwtRight:
            bytes += Record(tag, Int(110));
            break;
        case fwtBottom:
            bytes += Record(tag, Int(41));
            break;
        }
    }
    return bytes;
}

// Begin and end marks are bare headers of length zero. What lies between them is not counted in
// any length; an element or group ends where its end mark stands.
const QByteArray Element = Record(fwtElement, {});
const QByteArray Group = Record(fwtGroup, {});
const QByteArray End = Record(fwtEnd, {});
const std::vector<quint16> WrittenOrder{fwtClassName, fwtName, fwtLeft, fwtTop, fwtRight, fwtBottom};

// Compares bytes, a position marked in the mask (the reserved header bytes)
// taking any value.
void ExpectBytes(const QByteArray& actual, const QByteArray& expected, const std::vector<int>& anyAt = {})
{
    // The sizes must agree before the loop, which indexes expected by the length of actual. ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << actual.toHex(' ').toStdString();
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (std::find(anyAt.begin(), anyAt.end(), int(i)) != anyAt.end())
            continue;
        EXPECT_EQ(quint8(actual[i]), quint8(expected[i])) << "byte " << i << ": " << actual.toHex(' ').toStdString();
    }
}

} // namespace

TEST(FormStream, PropertyRecordsLieByteForByte)
{
    struct Case {
        const char* name;
        TPropValue value;
        const char* bytes;  // after the 8 header bytes
    };
    // The low four bits of a code give the kind of value and the rest the property number: 97 is
    // 0x61, property 6 of kind 1 (integer), and 947 is 0x3B3, property 59 of kind 3 (text). The
    // kind decides how the value is laid out, which is why "12" under code 97 comes out as a
    // four-byte number.
    const Case cases[] = {
        {"integer property 6 holding 12", {97, 12}, "0C 00 00 00 61 00"},
        {"an integer given as text is written as the integer", {97, QStringLiteral("12")}, "0C 00 00 00 61 00"},
        {"negative integer", {MakePropCode(2, pkInteger), -2}, "FE FF FF FF 21 00"},
        {"real", {MakePropCode(1, pkReal), 1.5}, "00 00 00 00 00 00 F8 3F 12 00"},
        {"empty text is one zero byte", {MakePropCode(7, pkText), QString()}, "00 73 00"},
        {"text in code page 1251", {947, QStringLiteral("Аб")}, "C0 E1 00 B3 03"},
        {"a character code page 1251 lacks as its nearest one", {947, QStringLiteral("Café →")},
         "43 61 66 65 20 3E 00 B3 03"},
        {"a name with a fullwidth letter", {MakePropCode(4, pkControlName), QStringLiteral("Ｅdit1")},
         "45 64 69 74 31 00 45 00"},
        {"logical true", {MakePropCode(3, pkLogical), true}, "01 34 00"},
        {"logical false", {MakePropCode(3, pkLogical), false}, "00 34 00"},
        {"name of another element", {MakePropCode(4, pkControlName), QStringLiteral("Edit1")},
         "45 64 69 74 31 00 45 00"},
        {"binary", {MakePropCode(5, pkBinary), QByteArray("\x01\x00\xFF", 3)}, "01 00 FF 56 00"},
        {"empty binary", {MakePropCode(5, pkBinary), QByteArray()}, "56 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Written([&](TFWStreamW& w) {
            w.NewObjectWriter()->WriteProp(c.value);
        });
        // The last two bytes of each sample are the property code, which stands outside the
        // record. For "0C 00 00 00 61 00" the record gets the first four bytes as payload, and 61
        // 00 is added after it.
        const QByteArray tail = Hex(c.bytes);
        QByteArray expected = Record(fwtProp, tail.left(tail.size() - 2)) + tail.right(2);
        ExpectBytes(bytes, expected, {2, 3});
    }
    // The done-when bytes themselves.
    ExpectBytes(Written([](TFWStreamW& w) { w.NewObjectWriter()->WriteProp({97, 12}); }),
                Hex("40 01 00 00 04 00 00 00 0C 00 00 00 61 00"), {2, 3});
}

TEST(FormStream, ElementPageBlockGroupAndNumberRecords)
{
    const TTestElement edit(QStringLiteral("TWizCtlEdit"), QStringLiteral("Edit1"), {10, 20, 110, 41});
    ExpectBytes(Written([&](TFWStreamW& w) { w.WriteElement(edit); }), Element + Header(WrittenOrder) + End);
    ExpectBytes(Written([](TFWStreamW& w) { w.WriteParentProp(TParentProp(QStringLiteral("Pages1"), QStringLiteral("Общие"))); }),
                Record(fwtPage, {}) + Record(fwtName, Text("Pages1")) + Record(fwtTitle, Text("Общие")) + End);
    ExpectBytes(Written([](TFWStreamW& w) {
                    w.BeginGroup();
                    w.EndGroup();
                }),
                Group + End);
    // A number record has no code behind it. ReadInt also returns -1 when no number is there, so a
    // stored -1 reads the same as an absent one.
    ExpectBytes(Written([](TFWStreamW& w) { w.NewObjectWriter()->WriteInt(-1); }), Record(fwtNumber, Int(-1)));
    // Properties follow the header records, up to the first end marker.
    TTestElement withProps = edit;
    // An empty TPropValue ends the property list: the integer 3 is written, the text after the
    // empty value is not.
    withProps.Props = {{97, 3}, TPropValue(), {MakePropCode(9, pkText), QStringLiteral("never")}};
    ExpectBytes(Written([&](TFWStreamW& w) { w.WriteElement(withProps); }),
                Element + Header(WrittenOrder) + Prop(Int(3), 97) + End);
}

TEST(FormStream, FormTreeReadsBackAsWritten)
{
    TTestForm form;
    form.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Form"), {0, 0, 400, 300},
                             {{MakePropCode(1, pkText), QStringLiteral("Карточка")}, {MakePropCode(2, pkInteger), 7}});
    form.HasTree = true;
    TTestElement pages(QStringLiteral("TWizCtlPages"), QStringLiteral("Pages"), {5, 5, 395, 250},
                       {{97, 0}, {MakePropCode(3, pkLogical), true}});
    // A page title may be empty and must come back so. A page name may not, since an empty name
    // marks the end of the page list for the reader.
    pages.Pages = {{QStringLiteral("Pages1"), QStringLiteral("Общие")}, {QStringLiteral("Pages2"), QString()}};
    pages.Children = {
        TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Edit1"), {10, 10, 100, 31},
                     {{97, 1}, {MakePropCode(4, pkReal), 2.25}}, 0),
        TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("Label1"), {10, 40, 100, 61},
                     {{MakePropCode(5, pkControlName), QStringLiteral("Edit1")}}, 1),
    };
    TTestElement group(QStringLiteral("TWizCtlGroup"), QStringLiteral("Group1"), {10, 260, 200, 290}, {}, -1);
    // The length 3 is given explicitly because the data begins with a zero byte; taken as a C
    // string it would be empty.
    group.Children = {TTestElement(QStringLiteral("TWizCtlImage"), QStringLiteral("Image1"), {1, 2, 3, 4},
                                  {{MakePropCode(6, pkBinary), QByteArray("\0\1\2", 3)}})};
    // The button adds negative edges and an empty text property, both of which have to survive the
    // round trip.
    form.Controls = {pages, group,
                     TTestElement(QStringLiteral("TWizCtlButton"), QStringLiteral("Button1"), {-5, -6, 7, 8},
                                  {{MakePropCode(3, pkText), QString()}})};

    const TTestForm read = ReadForm(WriteForm(form));
    ExpectSameElement(read.Form, form.Form);
    ASSERT_TRUE(read.HasTree);
    // Checked with ASSERT because the loop indexes read.Controls by the size of the original list.
    ASSERT_EQ(read.Controls.size(), form.Controls.size());
    for (size_t i = 0; i < form.Controls.size(); ++i)
        ExpectSameElement(read.Controls[i], form.Controls[i]);

    // A form without controls ends after the form element's group.
    TTestForm bare;
    bare.Form = form.Form;
    const TTestForm readBare = ReadForm(WriteForm(bare));
    EXPECT_FALSE(readBare.HasTree);
    EXPECT_TRUE(readBare.Controls.empty());
}

TEST(FormStream, StreamInsideALargerStreamKeepsItsOwnPositions)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Leaves the device at position 6, so the writer starts in the middle of it.
    buffer.write("prefix");
    TFWStreamW writer(&buffer);
    writer.BeginGroup();
    // Positions count from where the writer was created: the group's header took the device from 6
    // to 14, and 14 - 6 = 8.
    EXPECT_EQ(writer.GetPos(), 8);
    writer.NewObjectWriter()->WriteInt(5);
    EXPECT_EQ(buffer.data().left(6), QByteArray("prefix"));

    // The reader takes its zero point from the device's position at creation, so the seek has to
    // come first.
    buffer.seek(6);
    TFWStreamR reader(&buffer);
    EXPECT_TRUE(reader.BeginGroup(true));
    const qint64 mark = reader.Stream().GetPos();
    EXPECT_EQ(mark, 8);
    // This reader works on the same device and carries on where the group header ended; the two
    // share one position.
    TFWStreamOR numbers(&buffer);
    EXPECT_EQ(numbers.ReadInt(), 5);
    // The mark is relative too: 8 leads back to device position 14, where the number record
    // starts, and the same 5 is read again.
    reader.Stream().Seek(mark);  // the second pass of the interpreter
    EXPECT_EQ(TFWStreamOR(&buffer).ReadInt(), 5);
}

TEST(FormStream, ReaderTakesTheSixHeaderRecordsInAnyOrder)
{
    const std::vector<std::vector<quint16>> orders = {
        WrittenOrder,
        {fwtBottom, fwtRight, fwtTop, fwtLeft, fwtName, fwtClassName},
        {fwtTop, fwtClassName, fwtBottom, fwtName, fwtRight, fwtLeft},
    };
    for (const auto& order : orders) {
        // The property directly behind the header shows that ReadElement stops after the sixth
        // header record, whichever tag that happens to be.
        QByteArray data = Element + Header(order) + Prop(Int(4), 97) + End;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TFWStreamR reader(&buffer);
        const TPropHeader header = reader.ReadElement();
        EXPECT_EQ(header.ClassName, QStringLiteral("TWizCtlEdit"));
        EXPECT_EQ(header.Name, QStringLiteral("Edit1"));
        EXPECT_EQ(header.Bounds, (TFWRect{10, 20, 110, 41}));
        EXPECT_EQ(header.Bounds.Width(), 100);
        const TPropValue value = reader.GetObjectReader()->ReadProp();
        EXPECT_EQ(value.Code, 97);
        EXPECT_EQ(value.Value, QVariant(4));
        // At the end mark ReadProp returns an empty value and leaves the mark in place, so
        // EndGroup can still take it.
        EXPECT_TRUE(reader.GetObjectReader()->ReadProp().IsEmpty());
        EXPECT_TRUE(reader.EndGroup());
    }
}

TEST(FormStream, OptionalRecordsAreAbsentWithoutMovingTheReader)
{
    // A group begin where a number, a property, an end or a page block may be.
    {
        QByteArray data = Group;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // Both readers sit on one buffer, so a failed attempt by either that moved the position
        // would spoil the checks that follow.
        TFWStreamR reader(&buffer);
        TFWStreamOR values(&buffer);
        EXPECT_EQ(values.ReadInt(), -1);
        EXPECT_TRUE(values.ReadProp().IsEmpty());
        // AtEnd asks about the data, not about the properties: the eight bytes of the group mark
        // are still unread.
        EXPECT_FALSE(values.AtEnd());
        EXPECT_FALSE(reader.EndGroup());
        EXPECT_TRUE(reader.ReadParentProp().IsEmpty());
        EXPECT_EQ(buffer.pos(), 0);
        EXPECT_TRUE(reader.BeginGroup(false));  // still there to be read
    }
    // An element with no properties: the empty value at once, then its end.
    {
        QByteArray data = Element + Header(WrittenOrder) + End;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TFWStreamR reader(&buffer);
        reader.ReadElement();
        EXPECT_TRUE(reader.GetObjectReader()->ReadProp().IsEmpty());
        EXPECT_TRUE(reader.EndGroup());
        // With false the group is optional and running out of data is a plain no; with true a
        // missing group is an error, as the damaged-stream test shows.
        EXPECT_FALSE(reader.BeginGroup(false));  // the end of the stream
    }
    // A truncated stream: every optional read reports absence.
    for (int length = 0; length < 8; ++length) {
        QByteArray data = Record(fwtNumber, Int(9)).left(length);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TFWStreamR reader(&buffer);
        TFWStreamOR values(&buffer);
        EXPECT_EQ(values.ReadInt(), -1) << length;
        EXPECT_TRUE(values.ReadProp().IsEmpty()) << length;
        EXPECT_FALSE(reader.BeginGroup(false)) << length;
        EXPECT_FALSE(reader.EndGroup()) << length;
        EXPECT_TRUE(reader.ReadParentProp().IsEmpty()) << length;
    }
    // A page block whose name is empty ends the page list; SkipProps passes
    // the properties and the element's end.
    {
        // The block with the empty name is consumed up to its end mark even though the result is
        // empty. Only then does the device stand at the two properties that SkipProps is to pass.
        QByteArray data = Record(fwtPage, {}) + Record(fwtName, Text("")) + Record(fwtTitle, Text("x")) + End +
                          Prop(Int(1), 97) + Prop(Text("abc"), 35) + End + Record(fwtNumber, Int(2));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TFWStreamR reader(&buffer);
        EXPECT_TRUE(reader.ReadParentProp().IsEmpty());
        TFWStreamOR values(&buffer);
        values.SkipProps();
        // Reading 2 proves that SkipProps took both properties, their trailing codes and the end
        // mark: a stop anywhere earlier would not leave the reader at the number record.
        EXPECT_EQ(values.ReadInt(), 2);
    }
}

TEST(FormStream, LogicalsReadAnyNonZeroByteAsTrue)
{
    // The byte 02 is never produced by the writer, which stores 01 for true, but the reader
    // accepts it.
    QByteArray data = Prop(Hex("02"), MakePropCode(1, pkLogical)) + Prop(Hex("00"), MakePropCode(1, pkLogical));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TFWStreamOR values(&buffer);
    EXPECT_EQ(values.ReadProp().Value, QVariant(true));
    EXPECT_EQ(values.ReadProp().Value, QVariant(false));
}

// Every length and number comes from the file: a damaged stream is refused
// with the error of the form stream and nothing is read past the data.
TEST(FormStream, DamagedStreamsAreRefused)
{
    enum Op { ReadPropOp, ReadIntOp, ReadElementOp, BeginGroupOp, ReadParentPropOp, SkipPropsOp };
    struct Case {
        const char* name;
        QByteArray bytes;
        Op op;
        const char* message;
    };
    QByteArray huge = Record(fwtProp, {});
    // All four length bytes at FF promise 4294967295 bytes while only three follow in the sample.
    // As a signed 32-bit number the same length would be -1.
    huge[4] = huge[5] = huge[6] = huge[7] = char(0xFF);
    // Integers, reals and logicals must have exactly 4, 8 and 1 bytes, and texts must end in a
    // zero byte. Kinds 1 to 6 exist, so codes 0x60, 0x67 and 0x6F, with kinds 0, 7 and 15, fail
    // with the type error instead of the stream error. The left(n) samples cut a record short:
    // left(10) keeps two of the four payload bytes, left(11) three.
    const Case cases[] = {
        {"property longer than the stream", Record(fwtProp, Int(1)).left(10), ReadPropOp, "Ошибка чтения потока"},
        {"property of 4 GB", huge + "abc", ReadPropOp, "Ошибка чтения потока"},
        {"integer property of 3 bytes", Prop(Hex("01 02 03"), 97), ReadPropOp, "Ошибка чтения потока"},
        {"integer property of 5 bytes", Prop(Hex("01 02 03 04 05"), 97), ReadPropOp, "Ошибка чтения потока"},
        {"real property of 4 bytes", Prop(Int(1), MakePropCode(1, pkReal)), ReadPropOp, "Ошибка чтения потока"},
        {"logical of 2 bytes", Prop(Hex("01 00"), MakePropCode(1, pkLogical)), ReadPropOp, "Ошибка чтения потока"},
        {"text without its zero byte", Prop("abc", MakePropCode(1, pkText)), ReadPropOp, "Ошибка чтения потока"},
        {"empty text payload", Prop({}, MakePropCode(1, pkControlName)), ReadPropOp, "Ошибка чтения потока"},
        {"property code cut off", Record(fwtProp, Int(1)) + "\x61", ReadPropOp, "Ошибка чтения потока"},
        {"value kind 0", Prop(Int(1), 0x60), ReadPropOp, "DataToVariant(): неверный тип"},
        {"value kind 7", Prop({}, 0x67), ReadPropOp, "DataToVariant(): неверный тип"},
        {"value kind 15", Prop(Int(1), 0x6F), ReadPropOp, "DataToVariant(): неверный тип"},
        {"number record of 5 bytes", Record(fwtNumber, Hex("01 02 03 04 05")), ReadIntOp, "Ошибка чтения потока"},
        {"number record of 2 bytes", Record(fwtNumber, Hex("01 02")), ReadIntOp, "Ошибка чтения потока"},
        {"number record past the end", Record(fwtNumber, Int(1)).left(11), ReadIntOp, "Ошибка чтения потока"},
        {"no element begin", Header(WrittenOrder), ReadElementOp, "Ошибка открытия элемента"},
        {"a property among the header records", Element + Header({fwtClassName, fwtName}) + Prop(Int(1), 97),
         ReadElementOp, "Ошибка при чтении свойства"},
        {"header records cut short", Element + Header({fwtClassName, fwtName, fwtLeft}), ReadElementOp,
         "Ошибка при чтении свойства"},
        {"an edge of 2 bytes", Element + Record(fwtLeft, Hex("01 02")), ReadElementOp, "Ошибка чтения потока"},
        {"a class name without its zero byte", Element + Record(fwtClassName, "TWizCtlEdit"), ReadElementOp,
         "Ошибка чтения потока"},
        {"required group missing", Element, BeginGroupOp, "Ошибка открытия группы"},
        {"page block without a name", Record(fwtPage, {}) + Record(fwtTitle, Text("x")), ReadParentPropOp,
         "Ошибка чтения элемента"},
        {"page block without its end", Record(fwtPage, {}) + Record(fwtName, Text("Pages1")) +
                                           Record(fwtTitle, Text("x")),
         ReadParentPropOp, "Ошибка чтения элемента"},
        {"page name past the end", Record(fwtPage, {}) + Record(fwtName, Text("Pages1")).left(12), ReadParentPropOp,
         "Ошибка чтения потока"},
        {"skipped property past the end", Prop(Int(1), 97) + Record(fwtProp, Int(1)).left(9), SkipPropsOp,
         "Ошибка чтения потока"},
    };
    // Over a device and over the bytes in memory alike.
    auto refuse = [](const Case& c, TFWStreamR& reader, TFWObjectReader& values) {
        // Only EFWException is caught, and its text must match the sample's. An exception of an
        // unrelated type leaves the lambda and is reported by gtest as a failure of the test.
        try {
            switch (c.op) {
            case ReadPropOp:
                values.ReadProp();
                break;
            case ReadIntOp:
                values.ReadInt();
                break;
            case ReadElementOp:
                reader.ReadElement();
                break;
            case BeginGroupOp:
                reader.BeginGroup(true);
                break;
            case ReadParentPropOp:
                reader.ReadParentProp();
                break;
            case SkipPropsOp:
                values.SkipProps();
                break;
            }
            // Reached only when the damaged bytes were accepted without an error.
            ADD_FAILURE() << "no error";
        } catch (const EFWException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QBuffer wants a pointer to a QByteArray it may change, and the sample is const, so it
        // gets a copy.
        QByteArray data = c.bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TFWStreamR reader(&buffer);
        TFWStreamOR values(&buffer);
        refuse(c, reader, values);
        // This reader looks at the sample's bytes through a view and owns nothing, so c.bytes has
        // to outlive it. It starts at the first byte again, wherever the device reader gave up.
        TFWStreamR memory(QByteArrayView{c.bytes});
        refuse(c, memory, *memory.NewObjectReader());
    }
}

TEST(FormStream, ValueThatDoesNotConvertWritesNothing)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TFWStreamOW writer(&buffer);
    // Code 97 asks for an integer and this text is a word, not a number, so the conversion fails,
    // whereas "12" under the same code is written as 12.
    EXPECT_THROW(writer.WriteProp({97, QStringLiteral("двенадцать")}), EVariantError);
    // 0x68 names kind 8, which does not exist, so the writer refuses the code as the reader does.
    EXPECT_THROW(writer.WriteProp({0x68, 1}), Exception);
    // A character code page 1251 has no place for: written, it would stand
    // as a control byte.
    try {
        writer.WriteProp({947, QStringLiteral("Склад 名")});
        ADD_FAILURE() << "written";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'Склад 名' содержит знак '名', которого нет в кодировке CP1251"));
    }
    // Text given to a binary property goes through the code page as well, so a character without a
    // place there is refused here too.
    EXPECT_THROW(writer.WriteProp({MakePropCode(5, pkBinary), QStringLiteral("😀")}), Exception);
    // One check covers the four refusals above: they share the buffer, so a single byte written
    // before any of the exceptions would show up here.
    EXPECT_TRUE(buffer.data().isEmpty());

    QBuffer tree;
    tree.open(QIODevice::ReadWrite);
    TFWStreamW elements(&tree);
    EXPECT_THROW(elements.WriteParentProp(TParentProp(QStringLiteral("Pages1"), QStringLiteral("Ω"))), Exception);
    // The records that open the page block may already be written when the title is refused, so
    // the buffer need not be empty. What must not be in it is 0x1A, the control byte that stands
    // for a character with no place in the code page.
    EXPECT_FALSE(tree.data().contains('\x1A'));
}
