// The messages of table errors: the heading once, the string table, and the
// engine's text of a failure.
#include "dataset/XTableError.h"
#include "platform/db/DbError.h"

#include <gtest/gtest.h>

namespace {

// The heading is added only when the text does not yet hold the same one anywhere, case ignored.
// Another table's heading does not count, so T2 is put above T, and an empty table name adds none.
TEST(XTableError, HeadingIsPutOnceWhateverItsCase)
{
    struct TCase {
        const char* Table;
        const char* Text;
        const char* Expected;
    };
    for (const TCase& c : {
             TCase{"T", "x", "Таблица:  T\nx"},
             TCase{"", "x", "x"},
             TCase{"T", "ТАБЛИЦА:  t\nx", "ТАБЛИЦА:  t\nx"},
             TCase{"T", "ошибка\nТаблица:  T\nx", "ошибка\nТаблица:  T\nx"},
             TCase{"T2", "Таблица:  T\nx", "Таблица:  T2\nТаблица:  T\nx"},
         })
        EXPECT_EQ(FormatTableErrorText(QString::fromUtf8(c.Table), QString::fromUtf8(c.Text)),
                  QString::fromUtf8(c.Expected))
            << c.Text;
    // An error raised again with the message of another keeps one heading.
    const EXTableError first = EXTableError::ResFmt("T", "A", XTS_NoTableField);
    // The table names differ only in case, so the heading with "T" stays and none is added for
    // "t".
    EXPECT_EQ(EXTableError("t", first.Message()).Message(), "Таблица:  T\nВ описании таблицы нет поля 'A'");
}

TEST(XTableError, MessagesOfTheTable)
{
    EXPECT_EQ(EXTableError::ResFmtArgs("T", {"IDX", "нет"}, XTS_NoIndex).Message(),
              "Таблица:  T\nНевозможно установить индекс 'IDX':\nнет");
    // The first argument is itself "%s". Were it filled in and the result scanned again, "b" would
    // land inside the quotes.
    EXPECT_EQ(EXTableError::ResFmtArgs("T", {"%s", "b"}, XTS_BadDefault).Message(),
              "Таблица:  T\nОшибочное значение по умолчанию '%s' для поля b")
        << "an argument is not scanned again";
    // The plain form puts the table name into the message and adds no heading.
    EXPECT_EQ(EXTableError::ResFmtPlain(XTS_TableExists, "T").Message(), "Таблица 'T' уже есть в базе");
    EXPECT_EQ(EXTableError::ResFmt("T", "ИМЯ", XTS_FieldRequired).Message(), "Таблица:  T\nПоле \"ИМЯ\" должно быть заполнено!");
    EXPECT_EQ(EXTableError::Res("T", XTS_NotWorkTable).Code(), 0);
    EXPECT_EQ(EXTableError::Code("T", "x", 7, XTS_RestrictError).Code(), 7);
    EXPECT_EQ(EXTableError::Code("T", "x", 7, XTS_RestrictError).Message(), "Таблица:  T\nОшибка ограничения по ключу.\nx");
}

// Entries are trimmed before they are compared, and only neighbours are merged: "lock conflict"
// returns after "deadlock".
TEST(XTableError, EngineTextListsARepeatOnce)
{
    EXPECT_EQ(EngineErrorText(QStringList{}), "");
    EXPECT_EQ(EngineErrorText(QStringList{" lock conflict ", "lock conflict", "deadlock", "lock conflict"}),
              "lock conflict\ndeadlock\nlock conflict");
    // The lines within a single message are treated in the same way as separate entries.
    EXPECT_EQ(EngineErrorText(EDatabaseError("violation\n violation \nPK_T")), "violation\nPK_T");
}

}  // namespace
