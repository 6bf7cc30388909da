// The document search on screen: the choice among a register's documents
// of one number, the component's handlers around it, the wait window
// stepping aside; and the partner account questions as the boxes the
// program shows.
#include "../documents/LookupsFixture.h"
#include "Screenshots.h"

#include "common/WaitBox.h"
#include "commonwin/MessageBoxWindow.h"
#include "commonwin/ModalRun.h"
#include "commonwin/WindowTestUtils.h"
#include "controls/XDBGrid.h"
#include "documents/DocSearch.h"
#include "documents/PartnerChecks.h"
#include "documents/PlaceEditActions.h"
#include "documents/QueryLookup.h"
#include "evaluator/DataSetFormulas.h"
#include "documentswin/RegisterChoice.h"
#include "tableformswin/LookupForm.h"
#include "tableformswin/TfCtl.h"
#include "tableformswin/TfWndForm.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace lookups;

namespace {

// Switches branch filtering on and lets a test choose the operator's branch. No table counts as
// common, so the register is not exempted from the filter.
class TFormBranches : public ITableFormBranches {
public:
    bool Enabled() override { return true; }
    QString CurrentBranchCode() override { return Code; }
    bool IsCommonTable(const QString&) override { return false; }
    void HideBranchColumns(TXTable&) override {}
    // With "*" the register's documents are all visible; a test that sets "1" sees none of the
    // three numbered 00016.
    QString Code = QStringLiteral("*");
};

// The wait window as the program keeps it: up, or stepped aside.
class TWaitWindow : public IWaitWindow {
public:
    void PushLevel(const QString&, bool, QObject*, const TNotifyEvent&) override {}
    void PopLevel(bool) override {}
    void SetStatus(const QString&) override {}
    // The one call that is recorded; the other calls that change the wait window do nothing.
    // Exists() answers true, so the searching code finds a wait window to move aside.
    void ShowWindow(bool show) override { Up = show; }
    bool Exists() const override { return true; }
    bool Shown() const override { return Up; }
    void ProcessPending() override {}
    void ApplyCursor(Qt::CursorShape) override {}
    bool Up = false;
};

// Adds documents that share a number to the base fixture's data, so that a search by number cannot
// settle on one and has to open the choice window.
class RegisterChoiceWindow : public LookupsDb {
protected:
    RegisterChoiceWindow()
    {
        // The first value is the identifier, then come the document type, the number as typed and
        // the stored number 16. Identifiers 2, 3 and 4 differ in where 10 stands, yet each row has
        // it, so all three are offered for partner 10.
        Db.Exec("INSERT INTO REG VALUES (2, 5, '00016', 16, 10, 20, 2)");
        Db.Exec("INSERT INTO REG VALUES (3, 5, '00016', 16, 20, 10, 2)");
        Db.Exec("INSERT INTO REG VALUES (4, 5, '00016', 16, 10, 10, 2)");
        Db.Exec("INSERT INTO REG VALUES (7, 6, 'Н-1', 0, 10, 20, 1)");
        Db.Exec("INSERT INTO REG VALUES (8, 6, 'Н-1', 0, 20, 10, 1)");
        // Empty places for the search to fill; a chosen document leaves its identifier in DOC@ID,
        // where the tests read it.
        for (const char* name : {"NOM_D", "TYP_D", "ID", "NUM"})
            Place(Places, QStringLiteral("DOC"), QString::fromLatin1(name), TMValue(QString()));
        RegisterRegisterChoice();
    }
    // Undoes the constructor's registration, so the window service does not remain for the next
    // test.
    ~RegisterChoiceWindow() override { ReleaseRegisterChoice(); }

    TFormBranches Branches;
    // Each scope publishes the object declared just above it. Members are destroyed in reverse
    // order, so the service is withdrawn before its object goes.
    TServiceScope<ITableFormBranches> BranchesScope{&Branches};
    TWaitWindow Wait;
    TServiceScope<IWaitWindow> WaitScope{&Wait};
    TMasOb Places;
};

TEST_F(RegisterChoiceWindow, SeveralVisibleDocumentsAreChosenInTheWindow)
{
    // Typed is the number given to the search; Number and Id are what the caller must hold
    // afterwards. On cancel the number stays as typed and the identifier stays 0.
    struct Case {
        const char* Name;
        int Type;
        const char* Typed;
        int Row;  // chosen, -1 cancel
        bool Result;
        const char* Caption;
        const char* Number;
        int Id;
    };
    const Case cases[] = {
        {"the first of three", 5, "00016", 0, true, "Справочник: Форма REG: документы с номером 00016 и партнером 10",
         "00016", 2},
        {"cancelled: no question follows", 5, "00016", -1, false,
         "Справочник: Форма REG: документы с номером 00016 и партнером 10", "00016", 0},
        {"the type's own register caption", 6, "Н-1", 1, true, "Накладные с номером Н-1 и партнером 10", "Н-1", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The recorded questions belong to the fixture and last through the loop, so each case
        // starts with an empty list.
        Requests.clear();
        Wait.Up = true;
        int shown = 0;
        // Starts as true so that the check after the search fails if the window was never
        // presented.
        bool waitUpMeanwhile = true;
        TModalPresenterScope presenter([&](QDialog& dialog) {
            ++shown;
            // The cast is to a reference, so any other kind of dialog throws here and is not
            // silently accepted.
            auto& form = dynamic_cast<TRegisterChoiceForm&>(dialog);
            waitUpMeanwhile = Wait.Up;
            EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.Caption));
            EXPECT_EQ(form.OkBtn->text(), QStringLiteral("Выбрать"));
            EXPECT_EQ(form.CancelBtn->text(), QStringLiteral("Отменить"));
            EXPECT_TRUE(form.EditBtn->isHidden());
            // The help button has to stand level with the hidden edit button, so hiding the one
            // leaves the other in its row.
            EXPECT_EQ(form.HelpBtn->y(), form.EditBtn->y());
            EXPECT_EQ(form.height(), 210);
            // The number is matched within its type only: type 5 has three documents numbered
            // 00016, type 6 two numbered Н-1.
            EXPECT_EQ(form.Grid->model()->rowCount(), c.Type == 5 ? 3 : 2);
            // It opens on the last document.
            EXPECT_EQ(form.Grid->currentIndex().row(), form.Grid->model()->rowCount() - 1);
            form.show();
            if (c.Type == 5 && c.Row == 0)
                SaveScreenshot(&form, QStringLiteral("register_choice"));
            if (c.Row < 0) {
                form.CancelBtn->click();
            } else {
                // The window opens on the last row, so the first case really moves the selection;
                // in the two-row case row 1 is already current.
                form.Grid->setCurrentIndex(form.Grid->model()->index(c.Row, 0));
                form.OkBtn->click();
            }
            // The script showed the window itself, so it also takes it off the screen before
            // handing back the result.
            form.hide();
            return dialog.result();
        });
        QString number = QString::fromUtf8(c.Typed);
        int id = 0;
        // The number and the identifier are both passed so that the search can write to them. 10
        // is the partner, which also appears in the expected captions.
        EXPECT_EQ(SelectDocument(c.Type, number, nullptr, dsoNoCompletion, &Places, 10, &id), c.Result);
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(waitUpMeanwhile);
        EXPECT_EQ(Wait.Up, c.Result) << "the wait window comes back only after a choice";
        EXPECT_EQ(number, QString::fromUtf8(c.Number));
        EXPECT_EQ(id, c.Id);
        if (c.Result)
            EXPECT_EQ(Text(Places, "DOC@ID"), QString::number(c.Id));
        // Neither a choice nor a cancel may be followed by a message; the window is the only thing
        // the user sees.
        EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'\n').toStdString();
    }
}

// The register's component: a copy of it serves the window, its start and
// creation run before the window shows and its close handler when it goes.
TEST_F(RegisterChoiceWindow, TheComponentsHandlersFrameTheWindow)
{
    QStringList calls;
    // SelectDocument is never handed this component. It has to be found through the register's
    // alias, which is set before Loaded is called.
    TTfCom component;
    component.TfAlias = QStringLiteral("REG");
    component.Loaded();
    bool initFails = false;
    // Records whether the handler runs on a copy. The lambda refers to the test's own variables,
    // so the copy writes to the same list and sees the same initFails.
    component.OnInit = [&](TTfCom* c) {
        calls << QStringLiteral("init%1").arg(c->MadeAsCopy ? QStringLiteral(" copy") : QString());
        // Breaks the start on request. The message must reach the user, and neither the creation
        // handler nor the window may follow.
        if (initFails)
            throw Exception(QStringLiteral("Форма не готова"));
    };
    component.OnFormCreate = [&](QObject*) { calls << QStringLiteral("create"); };
    // The close handler must be given the choice window itself; with any other object the record
    // reads "close?" and the comparison fails.
    component.OnFormClose = [&](QObject* window) {
        calls << QStringLiteral("close%1").arg(qobject_cast<TRegisterChoiceForm*>(window) ? QString()
                                                                                        : QStringLiteral("?"));
    };
    struct Case {
        const char* Name;
        bool InitFails;
        const char* Branch;
        bool Shown;
        const char* Calls;
        const char* Boxes;
    };
    // The close handler runs in each case, even when the window was never shown. With no visible
    // document the creation handler has already run; after a failed start it has not.
    const Case cases[] = {
        {"chosen", false, "*", true, "init copy|create|shown|close", ""},
        {"a failing start closes the window unseen", true, "*", false, "init copy|close", "16||Форма не готова."},
        {"none visible: the box, and the window closes unseen", false, "1", false, "init copy|create|close",
         "16||Найдено 3 документа с номером 00016,\nно оператор не имеет доступа ни к одному из них.\nВыбор одного из "
         "документов произвести невозможно"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        calls.clear();
        Requests.clear();
        initFails = c.InitFails;
        Branches.Code = QString::fromLatin1(c.Branch);
        // Notes the moment the window would appear, which puts "shown" in its place among the
        // handlers' calls, then accepts the row the window opened on.
        TModalPresenterScope presenter([&](QDialog& dialog) {
            calls << QStringLiteral("shown");
            dynamic_cast<TRegisterChoiceForm&>(dialog).OkBtn->click();
            return dialog.result();
        });
        QString number = QStringLiteral("00016");
        // The last argument is null here: a caller that does not want the identifier may leave it
        // out.
        EXPECT_EQ(SelectDocument(5, number, nullptr, dsoNoCompletion, &Places, 10, nullptr), c.Shown);
        EXPECT_EQ(calls.join(u'|'), QString::fromLatin1(c.Calls));
        EXPECT_EQ(Requests.join(u'\n').toStdString(), c.Boxes);
    }
}

// F7 on a field linked with the register: its number shared by several
// documents brings the choice among them, no number the register's form;
// the chosen document's number goes in.
TEST_F(RegisterChoiceWindow, F7OnARegisterLinkChoosesAmongTheNumbersDocuments)
{
    RegisterQueryLookupServices();
    RegisterDataSetFormulas();
    // Gives each partner the shared number, so whichever record the table opens on leads to the
    // three documents.
    Db.Exec("UPDATE PL_TR SET RS1 = '00016'");
    TXTable owner;
    owner.SetTableAlias(QStringLiteral("PL_TR"));
    owner.Open();
    // The field's description is read-only to callers. The cast lets the test turn RS1 into a
    // register link without a stored table definition.
    TTblField& rs = *const_cast<TTblField*>(owner.GetTblInfo()->FindField(QStringLiteral("RS1")));
    rs.LookupSource = 1;
    rs.LookupLink = 2;
    rs.LookupField = QStringLiteral("DOC@NOM_D");
    // The restriction holds the document type as text, here 5, which is why type 6 documents do
    // not appear in the list.
    rs.LookupRestrict = QStringLiteral("5");
    int rows = -1;
    TModalPresenterScope presenter([&](QDialog& dialog) {
        auto& form = dynamic_cast<TRegisterChoiceForm&>(dialog);
        rows = form.Grid->model()->rowCount();
        // Unlike the search with partner 10, this caption has no partner in it.
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Справочник: Форма REG: документы с номером 00016"));
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 30000));
        SaveScreenshot(&form, QStringLiteral("f7-register-choice"));
        // Row 1 is the second of the three documents.
        form.Grid->setCurrentIndex(form.Grid->model()->index(1, 0));
        form.OkBtn->click();
        return dialog.result();
    });
    // Starts the lookup through the service, just as a field's F7 does, without needing a grid or
    // a window around it.
    EXPECT_TRUE(TService<IFieldChoice>::Get().LookupFieldValue(owner, owner.FieldByName("RS1"), nullptr));
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(owner.FieldByName("RS1")->AsString(), QStringLiteral("00016"));
    // The chosen number equals the one already there, so the edit state is what shows that the
    // field was really written.
    EXPECT_EQ(owner.State(), dsEdit);
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'\n').toStdString();
    // Drops the unsaved edit before the table is closed and reopened for the second half.
    owner.Cancel();

    // No number yet: the register's own form.
    RegisterTfWindows();
    RegisterLookupWindows();
    // Closed before the update and reopened after it, so that the table reads the emptied field
    // and not the earlier value.
    owner.Close();
    Db.Exec("UPDATE PL_TR SET RS1 = NULL");
    owner.Open();
    QString kind;
    // The lookup form has its own hook in place of the modal run, and it is this hook that closes
    // the form by accepting it.
    SetLookupModalHook([&](TLookupForm* lookup) {
        kind = QString::fromLatin1(lookup->metaObject()->className());
        lookup->resize(600, 260);
        lookup->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(lookup, 30000));
        SaveScreenshot(lookup, QStringLiteral("f7-register-form"));
        ASSERT_NE(lookup->DataSet(), nullptr);
        // Puts the form on document 3; accepting then takes that record, whose number 00016 is
        // checked below.
        ASSERT_TRUE(lookup->DataSet()->Locate("ID", {3}));
        lookup->accept();
    });
    Requests.clear();
    EXPECT_TRUE(TService<IFieldChoice>::Get().LookupFieldValue(owner, owner.FieldByName("RS1"), nullptr));
    // Removed as soon as the lookup returns, because the hook refers to this test's local
    // variables.
    SetLookupModalHook(nullptr);
    // The class name tells the two outcomes apart: with an empty number the register's form must
    // open and not the choice among documents.
    EXPECT_EQ(kind, "TLookupForm") << Requests.join(u'\n').toStdString();
    EXPECT_EQ(owner.FieldByName("RS1")->AsString(), QStringLiteral("00016"));
    if (owner.State() != dsBrowse)
        owner.Cancel();
    // Released in the reverse order of registration, so the later services go before the ones set
    // up ahead of them.
    ReleaseLookupWindows();
    ReleaseTfWindows();
    ReleaseDataSetFormulas();
    ReleaseQueryLookupServices();
}

// F7 in the number's cell of a table-form window over the partners: the
// choice among the number's documents opens, the chosen document's number
// goes into the cell and its other places into the register links of the
// same type formula.
TEST_F(RegisterChoiceWindow, F7InATableFormCellChoosesFromTheRegister)
{
    RegisterQueryLookupServices();
    RegisterDataSetFormulas();
    // Only partner 10 gets the shared number, and the window is moved to that record further down.
    Db.Exec("UPDATE PL_TR SET RS1 = '00016' WHERE COD1 = 10");
    {
        // The partners' window with the columns the test looks at.
        TTfInfo info;
        info.Alias = QStringLiteral("PL_TR_W");
        info.TblAlias = QStringLiteral("PL_TR");
        info.Caption = QStringLiteral("Партнеры");
        for (const auto& [field, title] : {std::pair{"COD1", "Код"}, std::pair{"PYR3", "Партнер"},
                                           std::pair{"RS1", "Номер счета"}, std::pair{"BANK", "Номер по реестру"},
                                           std::pair{"ADRES", "Документ"}}) {
            TTfColumn* column = info.Columns.Add();
            column->FieldName = QString::fromLatin1(field);
            column->Caption = QString::fromUtf8(title);
            column->Width = 12;
        }
        // Stores the form's description in the catalogue file of the fixture's directory, so the
        // control can open it by alias like any other form.
        TConfigBase base;
        ASSERT_TRUE(base.Open(Dir.filePath(QStringLiteral("TFMAN.DAT")), false, QString(), 0));
        info.WriteParts(base, -1, false);
        base.Close();
        // Marks the catalogue as not loaded, so that its next use reads the file again and finds
        // the form just written.
        GlobalTfMan().SetLoaded(false);
    }
    QWidget window;
    window.resize(640, 220);
    // The window is the control's parent and deletes it, so there is no delete here.
    auto* ctl = new TTfCtl(&window);
    ctl->Catalogue = &GlobalTfMan();
    ctl->setGeometry(10, 10, 620, 200);
    ctl->SetTfAlias(QStringLiteral("PL_TR_W"));
    // Activated last, after the catalogue and alias it needs are set; the data set is asked for
    // only after this.
    ctl->SetActive(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    TXTable* data = ctl->DataSet();
    ASSERT_NE(data, nullptr);
    // The lookup works on the current record, so the table has to stand on the partner that was
    // given the number.
    ASSERT_TRUE(data->Locate(QStringLiteral("COD1"), {10}));
    // The number, the document's stored number and its identifier: three
    // register links of one type formula.
    for (const auto& [name, place] :
         {std::pair{"RS1", "DOC@NOM_D"}, std::pair{"BANK", "DOC@NUM"}, std::pair{"ADRES", "DOC@ID"}}) {
        // The links are set on the open control's own table, so they hold for this data set
        // without changing the stored form.
        TTblField& f = *const_cast<TTblField*>(data->GetTblInfo()->FindField(QString::fromLatin1(name)));
        f.LookupSource = 1;
        f.LookupLink = 2;
        f.LookupField = QString::fromLatin1(place);
        // The same type formula on all three fields is what makes them one group: choosing a
        // document for one fills the others.
        f.LookupRestrict = QStringLiteral("5");
    }
    TXDBGrid* grid = ctl->findChild<TXDBGrid*>();
    ASSERT_NE(grid, nullptr);
    bool selected = false;
    // Finds the number's column by field name and selects it, because the lookup command acts on
    // the current cell.
    for (int i = 0; i < grid->Columns().Count() && !selected; ++i)
        if (grid->Columns().Items(i)->FieldName() == QLatin1String("RS1")) {
            grid->SelectIndex(i);
            selected = true;
        }
    ASSERT_TRUE(selected) << "the number's column";
    QString kind;
    int rows = -1;
    TModalPresenterScope presenter([&](QDialog& dialog) {
        // The class is noted before the cast, so if another dialog opens, the check below names
        // it; that dialog is rejected and the test does not hang.
        kind = QString::fromLatin1(dialog.metaObject()->className());
        auto* form = qobject_cast<TRegisterChoiceForm*>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        rows = form->Grid->model()->rowCount();
        // Shifts the choice window a little so the table stays partly visible behind it in the
        // picture.
        form->move(window.geometry().topLeft() + QPoint(40, 60));
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form, 30000));
        SaveScreenshot(form, QStringLiteral("f7-tfctl-register-choice"));
        form->Grid->setCurrentIndex(form->Grid->model()->index(1, 0));
        form->OkBtn->click();
        return dialog.result();
    });
    // Runs the control's lookup command directly, so the test does not depend on keyboard focus.
    ctl->RunItem(TfCtlItem::Lookup);
    EXPECT_EQ(kind, "TRegisterChoiceForm") << Requests.join(u'\n').toStdString();
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(data->FieldByName("RS1")->AsString(), QStringLiteral("00016"));
    // One choice fills three cells: 00016 in RS1, the stored number 16 in BANK and the identifier
    // 3 in ADRES.
    EXPECT_EQ(data->FieldByName("BANK")->AsString(), QStringLiteral("16")) << "the group follows";
    EXPECT_EQ(data->FieldByName("ADRES")->AsString(), QStringLiteral("3")) << "the second document's identifier";
    EXPECT_EQ(data->State(), dsEdit);
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'\n').toStdString();
    SaveScreenshot(&window, QStringLiteral("f7-tfctl-register-filled"));
    // The filled cells were only needed for the checks and the picture; the edit is dropped
    // unsaved.
    data->Cancel();
    ReleaseDataSetFormulas();
    ReleaseQueryLookupServices();
}

// ---- the account questions on screen --------------------------------------------------

class AccountBoxes : public LookupsDb {
protected:
    // Gives partner 10 three extra accounts: NEW opens in five days, SIDE has no dates, and OLD
    // was closed five days ago.
    AccountBoxes()
    {
        for (const char* name : {"COD1", "PYR3", "RS1", "BANK"})
            Place(Places, QStringLiteral("PLAT"), QString::fromLatin1(name), TMValue(QString()));
        Places.FindMesto(QStringLiteral("PLAT@COD1"))->Value = TMValue(10);
        // Counted from the current day, so the account is still unopened whenever the test is run.
        const QString day = QDate::currentDate().addDays(5).toString(QStringLiteral("yyyy-MM-dd"));
        Db.Exec(QStringLiteral("INSERT INTO DOP_ACC (COD1, RS1, DATA_OTKR) VALUES (10, 'NEW', '%1')").arg(day));
        Db.Exec("INSERT INTO DOP_ACC (COD1, RS1) VALUES (10, 'SIDE')");
        Db.Exec(QStringLiteral("INSERT INTO DOP_ACC (COD1, RS1, DATA_ZAKR) VALUES (10, 'OLD', '%1')")
                    .arg(QDate::currentDate().addDays(-5).toString(QStringLiteral("yyyy-MM-dd"))));
    }
    TMasOb Places;
};

// Each case puts an account into the payment, runs the partner check and answers the real boxes,
// then compares their texts and the account left in place.
TEST_F(AccountBoxes, AskedInTheProgramsBoxes)
{
    // Copies what is needed from a box while it is open, since it is gone by the time the checks
    // run.
    struct TShown {
        QString Title, Text;
        QMessageBox::Icon Icon;
        QString Default;
    };
    QList<TShown> shown;
    QList<QMessageBox::StandardButton> answers;
    QString shotName;
    int shot = 0;
    TMessageBoxPresenterScope onScreen([&](const TMessageBoxRequest& request) {
        // Arranged before the box opens, because the call that shows it does not return until a
        // button has been pressed.
        OnModal<QMessageBox>([&](QMessageBox* box) {
            shown.append({box->windowTitle(), box->text(), box->icon(),
                          box->defaultButton() ? box->defaultButton()->text() : QString()});
            SaveScreenshot(box, shotName + QString::number(++shot));
            // Takes the prepared answers in order, one to a box. Once they run out OK is pressed,
            // so an unexpected extra box shows up in the list of texts.
            box->button(answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst())->click();
        });
        // Shows the program's own box and returns its answer to the partner check, so the buttons
        // pressed above decide how the check goes on.
        return ShowWindowMessageBox(request);
    });
    // Kept tells whether the entered account stays in PLAT@RS1; otherwise the partner's main
    // account, 40702, must replace it.
    struct Case {
        const char* Name;
        const char* Account;
        int Mode;  // as the completion and the code places pass it
        QList<QMessageBox::StandardButton> Answers;
        bool Kept;
        QStringList Texts;
        QString Default;  // of the first box
    };
    const QString borrow = QStringLiteral("Заимствование реквизитов из основания или образца");
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // "Да" does not always mean the same: for NEW it takes the main account, for SIDE and OLD it
    // keeps the entered one. For NONE, "Нет" keeps the account, and the next "Да" adds it to the
    // partner's list, which a third box confirms.
    const Case cases[] = {
        {"account_not_open", "NEW", 6, {QMessageBox::Yes}, false,
         {QStringLiteral("Партнер с кодом 10: расчетный счет NEW\nна %1 еще не открыт. Дата открытия счета: %2.\n"
                         "Использовать основные банковские реквизиты из справочника?")
              .arg(today, QDate::currentDate().addDays(5).toString(QStringLiteral("dd.MM.yyyy")))},
         QStringLiteral("Да")},
        {"account_side", "SIDE", 7, {QMessageBox::Yes}, true,
         {QStringLiteral("У партнера с кодом 10 расчетный счет\nSIDE не является основным.\nВы хотите использовать "
                         "этот расчетный счет?")},
         QStringLiteral("Да")},
        {"account_closed", "OLD", 7, {QMessageBox::Yes}, true,
         {QStringLiteral("Партнер с кодом 10: расчетный счет OLD\nна %1 уже закрыт. Дата закрытия счета: %2.\n"
                         "Вы хотите использовать этот расчетный счет?")
              .arg(today, QDate::currentDate().addDays(-5).toString(QStringLiteral("dd.MM.yyyy")))},
         QStringLiteral("Нет")},
        {"account_missing", "NONE", 6, {QMessageBox::No, QMessageBox::Yes, QMessageBox::Ok}, true,
         {QStringLiteral("Партнер с кодом 10: у партнера нет расчетного счета NONE.\nИспользовать основные банковские "
                         "реквизиты из справочника?"),
          QStringLiteral("Добавить счет NONE в перечень счетов партнера?"),
          QStringLiteral("Cчет NONE добавлен в перечень счетов партнера")},
         QStringLiteral("Да")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        shown.clear();
        answers = c.Answers;
        shotName = QString::fromLatin1(c.Name);
        // Restarts the picture numbers for each case, so the three boxes of the last one are saved
        // as account_missing1 to account_missing3.
        shot = 0;
        Places.FindMesto(QStringLiteral("PLAT@RS1"))->Value = TMValue(QString::fromLatin1(c.Account));
        int code = 10;
        EXPECT_TRUE(CheckPartnerCode(code, 0, &Places, QStringLiteral("PLAT"), qint16(c.Mode), nullptr, nullptr));
        EXPECT_EQ(Text(Places, "PLAT@RS1"), c.Kept ? QString::fromLatin1(c.Account) : QStringLiteral("40702"));
        QStringList texts;
        for (const TShown& box : shown)
            texts << box.Text;
        EXPECT_EQ(texts, c.Texts);
        // Stops here if no box was shown, because the checks below read the first element and the
        // list must not be empty.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first().Icon, QMessageBox::Question);
        EXPECT_EQ(shown.first().Default, c.Default);
        // The title about borrowed details is expected only in mode 6; for mode 7 the title is
        // left unchecked.
        if (c.Mode == 6)
            EXPECT_EQ(shown.first().Title, borrow);
    }
}

}  // namespace
