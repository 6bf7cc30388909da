// "Настройка табличной формы" over the users of a real users table: the
// stored list splits the users, moves disable the emptied side, OK gives the
// mode and the list, Cancel gives -1 and keeps the list; the editor's
// "Права на выгрузку" asks the kind first and stores only what OK gave.
#include "../Screenshots.h"
#include "../admin/UsersFixture.h"
#include "../commonwin/WindowTestUtils.h"

#include "commonwin/FAskChoice.h"
#include "tableforms/TfMan.h"
#include "tableformswin/FBAccess.h"
#include "tableformswin/TfEditForm.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Keeps the order of the rows, so the comparisons below check order as well as content.
QStringList Lines(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class FBAccessTest : public UsersFixture {
protected:
    // The base set-up and the tables come before the inserts, which go through Fb. The tests
    // expect exactly these three logins.
    void SetUp() override
    {
        UsersFixture::SetUp();
        MakeTables(false, false);
        for (const char* login : {"ivan", "petr", "sidor"})
            Fb->Exec(QStringLiteral("insert into CFG_USERACCS values ('%1', '', null, '', '', '', 0)").arg(login));
    }
};

// The stored "petr;ghost" puts petr inside and leaves ivan and sidor outside. ghost is no user, so
// it shows on neither side and drops out of the list on OK. The two added users follow petr,
// giving "petr;ivan;sidor".
TEST_F(FBAccessTest, TheListSplitsTheUsersAndOkGivesModeAndList)
{
    QString list = "petr;ghost";
    QStringList outside, inside;
    // Starts as true, so the check below fails if the handler never ran.
    bool addAfterAll = true;
    // The handler is set up before EditAccessList, which blocks until the dialog closes, and
    // copies what it sees into locals for checking afterwards.
    OnModal<TFBAccess>([&](TFBAccess* d) {
        EXPECT_EQ(d->windowTitle(), "Права");
        // The caption is passed with two leading spaces and no trailing one; the title must have
        // exactly one on each side.
        EXPECT_EQ(d->RGtype->title(), " Режим доступа к кнопке ");
        EXPECT_TRUE(d->ModeBtn[0]->isChecked());
        outside = Lines(d->LBalluser);
        inside = Lines(d->LBseluser);
        SaveScreenshot(d, "fbaccess");
        d->SBAdd->click();
        d->SBAdd->click();
        addAfterAll = d->SBAdd->isEnabled();
        d->ModeBtn[1]->click();
        d->OkBtn->click();
    });
    // The 0 passed in is the mode checked at opening, and the 1 returned is the index of the
    // button clicked.
    EXPECT_EQ(EditAccessList("Права", "  Режим доступа к кнопке", 0, list), 1);
    EXPECT_EQ(outside, QStringList({"ivan", "sidor"}));
    EXPECT_EQ(inside, QStringList{"petr"});
    EXPECT_FALSE(addAfterAll) << "nothing left to add";
    EXPECT_EQ(list, "petr;ivan;sidor");

    OnModal<TFBAccess>([](TFBAccess* d) {
        d->SBremuv->click();
        d->CancelBtn->click();
    });
    // Goes in with mode 1 and a user removed, yet neither the mode nor the removal comes back.
    EXPECT_EQ(EditAccessList("Права", "x", 1, list), -1);
    EXPECT_EQ(list, "petr;ivan;sidor");
}

TEST_F(FBAccessTest, TheEditorAsksTheKindAndStoresWhatOkGave)
{
    TBoxRecorder boxes;
    TTfMan man;
    TTfInfo info;
    info.Alias = "GOODS_TF";
    info.DbfAccessList = "sidor";
    info.SetNew(false);
    TTfEditForm form(man, info, false);
    form.show();
    QApplication::processEvents();

    QString askTitle, accessTitle, modeCaption;
    QStringList kinds, inside;
    OnModal<TFAskChoice>([&](TFAskChoice* d) {
        askTitle = d->windowTitle();
        for (int i = 0; i < d->RadioCount(); ++i)
            kinds << d->Radio(i)->text();
        d->Radio(1)->click();
        // Set up inside the first handler and before its OK, because the rights window opens only
        // once a kind is accepted.
        OnModal<TFBAccess>([&](TFBAccess* a) {
            accessTitle = a->windowTitle();
            modeCaption = a->RGtype->title();
            inside = Lines(a->LBseluser);
            a->ModeBtn[1]->click();
            a->OkBtn->click();
        });
        d->OkButton->click();
    });
    form.bnAccess->click();
    EXPECT_EQ(askTitle, "Разграничение доступа");
    EXPECT_EQ(kinds, QStringList({"выгрузка в Excel", "выгрузка в DBF", "выгрузка в CSV"}));
    EXPECT_EQ(accessTitle, "Разграничение доступа для табличной формы GOODS_TF");
    EXPECT_EQ(modeCaption, " Режим доступа к выгрузке в DBF ");
    EXPECT_EQ(inside, QStringList{"sidor"});
    // Radio 1 is DBF, so only the DBF mode changes; the Excel mode stays 0.
    EXPECT_EQ(info.DbfAccess, 1);
    EXPECT_EQ(info.DbfAccessList, "sidor");
    EXPECT_EQ(info.ExcelAccess, 0);
    EXPECT_TRUE(form.SaveBtn->isEnabled());

    // Cancelling the kind or the list changes nothing.
    TTfInfo other;
    other.Alias = "OTHER";
    other.SetNew(false);
    TTfEditForm second(man, other, false);
    second.show();
    QApplication::processEvents();
    // No handler waits for the rights window here, as rejecting the kind must not open it.
    OnModal<TFAskChoice>([](TFAskChoice* d) { d->reject(); });
    second.bnAccess->click();
    // No radio is clicked, so the kind stays the one the window opens with; this time the list
    // itself is changed and then cancelled.
    OnModal<TFAskChoice>([](TFAskChoice* d) {
        OnModal<TFBAccess>([](TFBAccess* a) {
            a->SBAdd->click();
            a->CancelBtn->click();
        });
        d->OkButton->click();
    });
    second.bnAccess->click();
    EXPECT_TRUE(other.ExcelAccessList.isEmpty());
    // A disabled save button shows that neither cancelled attempt counted as a change, unlike the
    // accepted one on the first form.
    EXPECT_FALSE(second.SaveBtn->isEnabled());
    EXPECT_TRUE(boxes.Boxes.empty());
}
