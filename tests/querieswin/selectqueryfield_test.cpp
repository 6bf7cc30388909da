// The choice of a query's result field: caption, the first field offered,
// the field chosen, nothing on cancel.
#include "Screenshots.h"
#include "commonwin/WindowTestUtils.h"

#include "controls/SelFieldForm.h"
#include "queries/QueryInfo.h"
#include "querieswin/SelectQueryField.h"

#include <gtest/gtest.h>

namespace {

// Runs the choice twice over the same three fields, once accepted and once rejected. The form is
// modal, so its handler has to be set before each call.
TEST(SelectQueryField, ChosenOrCancelled)
{
    TQueryInfo info;
    info.Alias = "ОСТАТКИ";
    for (const char* name : {"KOD", "NAME", "QTY"}) {
        TFieldDesc* f = info.Fields.Add();
        f->Name = name;
        f->Type = 1;
        f->Description = QStringLiteral("Поле %1").arg(name);
    }
    QString caption;
    // Starts at -1, so the 0 expected later can come from the form alone.
    int offered = -1;
    OnModal<TSelFieldForm>([&](TSelFieldForm* form) {
        caption = form->windowTitle();
        offered = form->CurrentLine();
        SaveScreenshot(form, "select_query_field");
        form->SetCurrentLine(1);
        form->accept();
    });
    const std::optional<TQueryResultField> chosen = SelectQueryField(nullptr, info);
    EXPECT_EQ(caption, "Выбор поля запроса: ОСТАТКИ");
    EXPECT_EQ(offered, 0);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Name, "NAME");

    OnModal<TSelFieldForm>([](TSelFieldForm* form) { form->reject(); });
    EXPECT_FALSE(SelectQueryField(nullptr, info));
}

}  // namespace
