// The table data set's failed write asked in the real server-error window:
// a row held by another connection, Cancel keeps the edit, Retry after the
// other transaction ends writes the record; a new row without its key.
#include "../Screenshots.h"
#include "../databasewin/ErrorWindowAnswers.h"
#include "../tables/XTableWriteFixture.h"

#include "databasewin/DatabaseWindows.h"
#include "platform/db/Database.h"

namespace {

class XTableErrorWindow_ : public xwrite::TWriteFixture {
protected:
    // The window library's own windows in place of the fixture's answers.
    TDatabaseWindowsScope registered;
};

TEST_F(XTableErrorWindow_, AHeldRowInTheServerErrorWindow)
{
    auto other = Db.OpenSecond("OTHER");
    other->StartTransaction();
    other->Execute("UPDATE W SET QTY = 11 WHERE ID = 1");
    TXTable t;
    OpenW(t);
    t.Edit();
    t.FieldByName("NAME")->SetValue("моё");
    TErrorWindowAnswers answers{esAnswerCancel, esAnswerRetry};
    answers.BeforeAnswer = [&](int showing) {
        if (showing == 0) {
            auto* w = qobject_cast<TfrmEServ*>(QApplication::activeModalWidget());
            SaveScreenshot(w, QStringLiteral("xtable_held_row"));
        } else {
            other->Commit();
        }
    };
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(t.State(), dsEdit);
    t.Post();
    ASSERT_EQ(answers.Seen.size(), 2u);
    EXPECT_EQ(answers.Seen[0].Message, "Ошибка при модификации данных в таблице 'W'\nТаблица W\n"
                                       "Запись заблокирована другим пользователем. Повторите попытку позже.");
    EXPECT_FALSE(answers.Seen[0].SkipVisible) << "a record cannot be skipped";
    EXPECT_TRUE(answers.Seen[0].RetryVisible);
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM W WHERE ID = 1").toString(), "моё");
}

// A new row saved without its key: the window names the field by its
// caption, the engine's words in the details.
TEST_F(XTableErrorWindow_, ARowWithoutItsKeyInTheServerErrorWindow)
{
    Info.Fields.GetItem(0)->Caption = QStringLiteral("Код позиции");
    TXTable t;
    OpenW(t);
    t.Append();
    t.FieldByName("NAME")->SetValue("без кода");
    TErrorWindowAnswers answers{esAnswerCancel};
    answers.BeforeAnswer = [](int) {
        auto* w = qobject_cast<TfrmEServ*>(QApplication::activeModalWidget());
        SaveScreenshot(w, QStringLiteral("xtable_required_field"));
    };
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(t.State(), dsInsert) << "the new row stays to be filled";
    ASSERT_EQ(answers.Seen.size(), 1u);
    EXPECT_EQ(answers.Seen[0].Message, "Ошибка при модификации данных в таблице 'W'\nТаблица W\n"
                                       "Поле \"Код позиции\" должно быть заполнено.");
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM W").toInt(), 3) << "nothing written";
}

}  // namespace
