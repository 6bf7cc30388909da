// The table-form window over a real Firebird table, offscreen: tool
// buttons placed from the description and commands taken over by their
// keys, the sort and sub-string filter texts, filter schemas, the calendar,
// the close question, export rights, deletion and a record gone from the
// server. Pictures go where TALVEK_SCREENSHOTS says.
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "../WindowMenuChecks.h"
#include "../commonwin/ChmFixture.h"
#include "../commonwin/ModalAnswerer.h"
#include "../filters/AnsweredCondDialogs.h"
#include "../tableforms/TfOpenFixture.h"
#include "CellTyping.h"
#include "ReportConditions.h"

#include "common/ChoiceRequest.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/Help.h"
#include "commonwin/HelpWindow.h"
#include "common/ConfigAccess.h"
#include "common/WindowOpeners.h"
#include "platform/ShortCut.h"
#include "tableforms/TableFormServices.h"
#include "tableforms/TfHyperlink.h"
#include "tableforms/TfWindowCommands.h"
#include "filters/CondGroup.h"
#include "tableformswin/TfWndForm.h"
#include "tableformswin/ManageSortsForm.h"
#include "dataset/Orders.h"
#include "evaluator/DataSetFormulas.h"
#include "reports/XReport.h"
#include "tableforms/Authorization.h"

#include "controls/XDBGrid.h"
#include "databasewin/DatabaseWindows.h"
#include "databasewin/FrmEServ.h"
#include "tableforms/FormLocks.h"
#include "tableformswin/SearchPanels.h"
#include "tableformswin/XCalendar.h"
#include "tableformswin/XTotCalc.h"
#include "tableswin/CondForms.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QPaintEngine>
#include <QPainterPath>
#include <QMimeData>
#include <QAction>
#include <QClipboard>
#include <QSignalSpy>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWindow>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QScrollBar>
#include <QToolButton>
#include <QTimer>

#include <cmath>

namespace {

using namespace tfopen;

class TCloseParam : public IConfigParams {
public:
    bool GetInteger(const QString& name, int& value) override
    {
        Asked << name;
        if (Value < 0 && name == QLatin1String("cfg_CloseTf"))
            throw EUnknownConfigParam(name);
        value = Value;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
    int Value = 0;  // below 0: the database declares no such parameter
    QStringList Asked;
};

class TfWndForm_ : public TfOpenFixture {
protected:
    TfWndForm_()
    {
        RegisterTfWindows();
        RegisterDatFilePath("CONFIG.DAT", Dir.path() + "/");
    }
    ~TfWndForm_() override
    {
        for (TTfWndForm* w : opened)
            delete w;
        ReleaseTfWindows();
    }

    // Opens the form as a window of its own, its tool panel shown.
    TTfWndForm* Open(const TTfItemPtr& item)
    {
        EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
        auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        EXPECT_NE(window, nullptr);
        if (window) {
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->ShowToolPanel(true);
            opened << window;
        }
        return window;
    }
    // The window shown and active, as the user has it.
    TTfWndForm* OpenActive(const TTfItemPtr& item)
    {
        TTfWndForm* window = Open(item);
        if (window) {
            window->show();
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window, 30000));
        }
        return window;
    }
    // The name of a goods row as the server has it.
    QString ServerName(int id)
    {
        return Db.Scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE ID = %1").arg(id)).toString();
    }
    static QStringList Rows(TTfWndForm* w)
    {
        QStringList rows;
        TXTable* d = w->DataSet();
        for (d->First(); !d->Eof(); d->Next())
            rows << d->FieldByName("ID")->AsString();
        return rows;
    }
    static TTfToolItem* Button(TTfInfo& info, const QString& id, uint16_t key, bool menu, const QString& action = {})
    {
        TTfToolItem* b = info.ToolBar.Add();
        b->ButtonId = id;
        b->Hint = QStringLiteral("Кнопка ") + id;
        b->HotKey = key;
        b->LocalMenu = menu;
        b->Action = action;
        return b;
    }

    QList<TTfWndForm*> opened;
    // Every parameter at 0: the painter reads how to colour read-only cells.
    TCloseParam noParams;
    TServiceScope<IConfigParams> paramsScope{&noParams};
};

QAction* PopupItem(TTfWndForm* w, const QString& text)
{
    for (QAction* a : w->PopupMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

}  // namespace

// The show procedure sees the window as it will run (modal or among the
// main window's children); the filter group of a window's data set is the
// form's own filter.
TEST_F(TfWndForm_, TheShowProcedureKnowsHowTheWindowRuns)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) { info.Events[0].Text = "SHOWPROC"; });
    QList<bool> modalDuringShow;
    services.OnProcedure = [&](TXTable&) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TTfWndForm*>(w))
                modalDuringShow << form->isModal();
    };
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal);
        modalDuringShow.clear();
        bool modalWhenRun = false;
        bool ownFilter = false;
        SetTfModalHook([&](TTfWndForm* w) {
            modalWhenRun = w->isModal();
            ownFilter = (w->DataSet()->FilterGroup.Options & 1) != 0;
            w->CloseConfirmed = true;
            w->close();
        });
        if (modal) {
            EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::Any));
            EXPECT_TRUE(modalWhenRun);
            EXPECT_TRUE(ownFilter);
        } else {
            TTfWndForm* w = Open(item);
            ASSERT_TRUE(w);
            EXPECT_FALSE(w->isModal()) << "the mark goes with the procedure";
            EXPECT_TRUE(w->DataSet()->FilterGroup.Options & 1);
        }
        SetTfModalHook({});
        EXPECT_EQ(modalDuringShow, QList<bool>{modal});
    }
    services.OnProcedure = {};
}

// A grid's card hyperlink, through the program's own lender: the card form
// runs modally over the record of the keys, read-only for the hyperlink's
// reason.
TEST_F(TfWndForm_, TheCardOfAHyperlinkShowsItsRecordReadOnly)
{
    Form("F1", "GOODS");
    FreeGlobalTfMan();
    GlobalTfMan().AddDatFile(Dir.filePath("TFMAN.DAT"), 50);
    GlobalTfMan().Tables = &GlobalTblMan();
    RegisterTableFormServices();
    bool modal = false, readOnly = false;
    QStringList rows;
    SetTfModalHook([&](TTfWndForm* w) {
        modal = w->isModal();
        readOnly = w->DataSet()->ReadOnly;
        rows = Rows(w);
        SaveScreenshot(w, QStringLiteral("tfwnd_hyperlink_card"));
        w->CloseConfirmed = true;
        w->close();
    });
    TService<ITfModalForms>::Get().ShowFormModal("F1", {"ID"}, {"2"}, TfHyperlinkViewReason);
    SetTfModalHook({});
    ReleaseTableFormServices();
    EXPECT_TRUE(modal);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(rows, QStringList{"2"});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

// A report asked for by the window writes its filter conditions for the
// window's table (the audit text of a standard report is the print
// window's, not this one's).
TEST_F(TfWndForm_, ReportsOfTheWindowNameItsTable)
{
    TTfWndForm* w = Open(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    const QString condition = AuthorConditionOfReportBy(w);
    EXPECT_TRUE(condition.startsWith(QStringLiteral("(GOODS.AUTHOR"))) << condition.toStdString();
    EXPECT_TRUE(dynamic_cast<IReportOwner*>(static_cast<QObject*>(w))->ReportTableFormAlias().isEmpty());
}

// The window hands its exports and its print menu every column as wide as
// its grid shows it: columns without a stored width as wide as their fields,
// not the grid's default, and one the user widened as wide as now.
TEST_F(TfWndForm_, TheExportsGetTheColumnsAsWideAsTheGridShowsThem)
{
    TTfWndForm* w = Open(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TXDBGrid* g = w->Grid();
    const auto handed = [w] {
        std::vector<int> widths;
        for (const TGridColumnFacts& f : w->GridColumns())
            widths.push_back(f.Width);
        return widths;
    };
    const auto shown = [g] {
        std::vector<int> widths;
        for (int i = 0; i < g->Columns().Count(); ++i)
            widths.push_back(g->columnWidth(i));
        return widths;
    };
    ASSERT_GE(g->Columns().Count(), 2);
    ASSERT_FALSE(g->Columns().Items(0)->WidthAssigned()) << "a column without a stored width";
    EXPECT_NE(g->columnWidth(0), g->Columns().DefaultColumnWidth);
    EXPECT_EQ(handed(), shown());
    g->horizontalHeader()->resizeSection(1, g->columnWidth(1) + 57);
    EXPECT_EQ(handed(), shown());
}

// Fourteen buttons: eleven in the slots, Tool12Btn 275 pixels right of the
// first; the help and close buttons 75 - 25 pixels right of their designed
// place (the chart button hidden).
TEST_F(TfWndForm_, FourteenToolButtons)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        for (int i = 1; i <= 14; ++i)
            Button(info, QStringLiteral("B%1").arg(i), 0, false, QStringLiteral("PROC%1").arg(i));
    });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->FindToolButton("Tool12Btn"));
    ASSERT_TRUE(w->FindToolButton("Tool14Btn"));
    EXPECT_FALSE(w->FindToolButton("Tool15Btn"));
    EXPECT_EQ(w->FindToolButton("Tool12Btn")->x() - w->FindToolButton("Tool1Btn")->x(), 275);
    EXPECT_EQ(w->FindToolButton("Tool1Btn")->x(), 389);
    EXPECT_FALSE(w->ChartShown());
    EXPECT_EQ(w->HelpLeft(), 693 + 75 - 25);
    EXPECT_EQ(w->CloseLeft(), 718 + 75 - 25);
    w->FindToolButton("Tool12Btn")->click();
    EXPECT_EQ(services.Procedures, QStringList{"PROC12"});
    EXPECT_EQ(w->windowTitle(), "Форма F1");
    w->show();
    SaveScreenshot(w, "tfwnd_14_buttons");
}

// F9 on a button takes over "Экранная форма...", its button and the double
// click; Alt+F3 wakes "Заполнить колонку..." which keeps its own work;
// "COND_DRAW" without a key gets Ctrl+D before the separator; Del taken
// over runs its button over a field that could not be cleared.
TEST_F(TfWndForm_, CommandsTakenOverByKeys)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        info.Conds.Add()->Operator = coEqual;
        info.Conds.GetItem(0)->FieldNames = "NAME";
        Button(info, "SCR", 0x78, true, "PROC_F9");
        Button(info, "FILL", scAlt | 0x72, true, "PROC_FILL");
        Button(info, "COND_DRAW", 0, true);
        Button(info, "OWN", scCtrl | 'Q', true, "PROC_OWN");
        Button(info, "CLR", 0x2E, true, "PROC_DEL");
    });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Action(TfCmd::ScrForm)->text(), "Кнопка SCR");
    w->RunCommand(TfCmd::ScrForm);
    w->Button("ScrFormBtn")->click();
    w->GridDoubleClick();
    EXPECT_EQ(services.Procedures, (QStringList{"PROC_F9", "PROC_F9", "PROC_F9"}));
    // The button that took "Экранная форма" over is greyed with its F9 item.
    QToolButton* scrButton = w->FindToolButton("SCR");
    ASSERT_TRUE(scrButton);
    EXPECT_TRUE(scrButton->isEnabled());
    w->Action(TfCmd::ScrForm)->setEnabled(false);
    EXPECT_FALSE(scrButton->isEnabled());
    w->Action(TfCmd::ScrForm)->setEnabled(true);
    EXPECT_TRUE(scrButton->isEnabled());
    services.Procedures.clear();
    EXPECT_EQ(w->Action("miDel")->text(), "Кнопка CLR");
    w->RunCommand("miDel");
    EXPECT_EQ(services.Procedures, QStringList{"PROC_DEL"});

    QAction* fill = w->Action(TfCmd::FillColumn);
    EXPECT_TRUE(fill->isVisible());
    EXPECT_TRUE(fill->isEnabled());
    EXPECT_EQ(fill->shortcut(), QKeySequence("Alt+F3"));
    services.Procedures.clear();
    boxes.clear();
    fill->trigger();
    EXPECT_TRUE(services.Procedures.isEmpty()) << "the fill keeps its own work";
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Ввод значения для заполнения колонки")) << boxes[0].toStdString();
    EXPECT_FALSE(w->Action(TfCmd::CopyRecord)->isVisible()) << "not taken over: stays dormant";

    const QList<QAction*> items = w->PopupMenu()->actions();
    QAction* draw = PopupItem(w, "Кнопка COND_DRAW");
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->shortcut(), QKeySequence("Ctrl+D"));
    const qsizetype at = items.indexOf(draw);
    ASSERT_LT(at + 1, items.size());
    EXPECT_TRUE(items[at + 1]->isSeparator()) << "before the designed separator";
    EXPECT_EQ(items[at - 1]->text(), "Отчет...");
    QAction* own = PopupItem(w, "Кнопка OWN");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    own->trigger();
    EXPECT_EQ(services.Procedures, QStringList{"PROC_OWN"});
    w->show();
    w->PopupMenu()->popup(w->mapToGlobal(QPoint(200, 200)));
    QApplication::processEvents();
    SaveScreenshot(w->PopupMenu(), "tfwnd_popup_takeover");
    w->PopupMenu()->hide();
}

// "Правка" of the main menu: its own items in the designed order; a tool
// button taking a key over takes "Экранная форма", "&Добавить строку" and
// "&Вставить строку" with the pop-up item; any other taken command keeps its
// main-menu item and tool button, and the taken item asks no busy question.
TEST_F(TfWndForm_, MainMenuAndItsTakeover)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        Button(info, "SCR", 0x78, true, "PROC_F9");
        Button(info, "NEW", scCtrl | 'N', true, "PROC_NEW");
        Button(info, "DEL", 0x73, true, "PROC_DEL");
    });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    const QMenu* edit = w->findChild<QMenuBar*>("MainMenu1")->actions().value(0)->menu();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->title(), "Правка");
    struct Case {
        const char* Name;
        const char* Text;
    };
    const Case cases[] = {
        {"mnIns", "&Вставить строку\tCtrl+I"}, {"mnAdd", "Кнопка NEW\tCtrl+N"},
        {"mnDel", "&Удалить строку\tF4"},      {"mnEsc", "&Отменить\tEsc"},
        {"mnPost", "&Записать\tCtrl+S"},       {"mnRefresh", "О&бновить\tCtrl+R"},
        {"", ""},
        {"MSExcel", "Экспорт в MS Excel"},     {"DBF", "Экспорт в DBF"},
        {"mnScreenForm", "Кнопка SCR\tF9"},   {"mnPrintForm", "Печать...\tF8"},
    };
    const QList<QAction*> items = edit->actions();
    ASSERT_EQ(items.size(), std::size(cases));
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(items[i]->isSeparator(), !*cases[i].Name);
        EXPECT_EQ(items[i]->objectName(), cases[i].Name);
        EXPECT_EQ(items[i]->text(), QString::fromUtf8(cases[i].Text));
    }
    EXPECT_EQ(w->findChild<QMenuBar*>("MainMenu1")->actions().value(1)->text(), "Се&рвис");
    EXPECT_FALSE(w->findChild<QMenuBar*>("MainMenu1")->actions().value(1)->isVisible())
        << "empty, nothing to show";

    // The menu's items follow the grid's focus; the window's layout does not.
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
        QApplication::processEvents();
        // The window opens in its grid, "Правка" drawn on the screen.
        auto* bar = w->findChild<QMenuBar*>("MainMenu1");
        QAction* editMenu = bar->actions().value(0);
        EXPECT_EQ(QApplication::focusWidget(), w->Grid());
        EXPECT_TRUE(editMenu->isVisible());
        EXPECT_TRUE(MenuTitleDrawn(w, bar, editMenu)) << "the title's place is blank";
        SaveScreenshot(w, "tfwnd_opened_with_its_menu");
        w->Grid()->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(editMenu->isVisible());
        const QPoint gridAt = w->Grid()->mapTo(w, QPoint(0, 0));
        QWidget* other = nullptr;
        for (QWidget* child : w->findChildren<QWidget*>())
            if (child->isVisible() && child->focusPolicy() != Qt::NoFocus && child != w->Grid() &&
                !w->Grid()->isAncestorOf(child) && !qobject_cast<QMenuBar*>(child)) {
                other = child;
                break;
            }
        ASSERT_TRUE(other);
        other->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(w->Grid()->hasFocus());
        EXPECT_FALSE(editMenu->isVisible());
        EXPECT_EQ(w->Grid()->mapTo(w, QPoint(0, 0)), gridAt) << "the grid stays where the mouse aims";
        SaveScreenshot(w, "tfwnd_focus_out_of_the_grid");
        w->Grid()->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(w->Grid()->mapTo(w, QPoint(0, 0)), gridAt);
    }

    {
        int questions = 0;
        TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
            EXPECT_EQ(r.text, "Удалить запись?");
            ++questions;
            return IDNO;
        });
        w->MainMenuItem("mnScreenForm")->trigger();
        w->MainMenuItem("mnAdd")->trigger();
        w->Button("NewRecBtn")->click();
        w->Action(TfCmd::Delete)->trigger();
        EXPECT_EQ(services.Procedures, (QStringList{"PROC_F9", "PROC_NEW", "PROC_NEW", "PROC_DEL"}));
        EXPECT_EQ(questions, 0);
        w->Button("DelRecBtn")->click();
        w->MainMenuItem("mnDel")->trigger();
        EXPECT_EQ(questions, 2) << "the button and the main-menu item still delete";
        EXPECT_EQ(w->Button("DelRecBtn")->toolTip(), "Удалить запись");
        EXPECT_EQ(services.Procedures.size(), 4);
    }

    ASSERT_TRUE(FormLocks().Lock(w, false, false));
    services.Procedures.clear();
    boxes.clear();
    w->Action(TfCmd::ScrForm)->trigger();
    EXPECT_EQ(services.Procedures, QStringList{"PROC_F9"});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    boxes.clear();
    w->MainMenuItem("mnDel")->trigger();
    ASSERT_EQ(boxes.size(), 1) << "the designed command still asks";
    EXPECT_TRUE(boxes[0].endsWith("До завершения процедуры удалять строки нельзя")) << boxes[0].toStdString();
    FormLocks().Unlock(w);
    w->show();
    auto* shown = const_cast<QMenu*>(edit);
    shown->popup(w->mapToGlobal(QPoint(10, 30)));
    QApplication::processEvents();
    SaveScreenshot(shown, "tfwnd_main_menu_takeover");
    shown->hide();
}

// Help answers F1 with any shift keys.
TEST_F(TfWndForm_, HelpByF1WithAnyShiftKeys)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) { info.HelpId = "12@nohelp.chm"; });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    w->Grid()->setFocus();
    for (const Qt::KeyboardModifiers shift :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier}) {
        SCOPED_TRACE(int(shift));
        boxes.clear();
        QTest::keyClick(w->Grid(), Qt::Key_F1, shift);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains("Не удалось найти файл справки")) << boxes[0].toStdString();
    }
}

// F1 in a modal form: the help window comes up as the form's own window, in
// front of it and usable while the form is modal, whole on the form's
// screen, at the form's topic or the help file's start page; without the
// help file a box says so and no window opens.
TEST_F(TfWndForm_, HelpOfAModalFormComesUpInFrontOfIt)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("help")));
    ASSERT_TRUE(WriteChm(dir.filePath(QStringLiteral("help/velmirt.chm")), MakeChm(SampleChmEntries())));
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).relativeFilePath(dir.path()).replace(u'/', u'\\');
    THelpFiles files;
    TServiceScope<THelpFiles> filesScope{&files};
    const struct {
        QString helpFile, topic, page;
    } cases[] = {
        {folder + QStringLiteral("\\help\\velmirt.chm"), QString(), QStringLiteral("/index.htm")},
        {folder + QStringLiteral("\\help\\velmirt.chm"), QStringLiteral("101"), QStringLiteral("/topic.htm")},
        {folder + QStringLiteral("\\help\\nothere.chm"), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic.toStdString() + c.helpFile.toStdString());
        files.HelpFileName = c.helpFile;
        const TTfItemPtr item = Form("F1", "GOODS", [&](TTfInfo& info) { info.HelpId = c.topic; });
        bool shown = false, active = false, owned = false, inFront = false, onScreen = false;
        QString page;
        SetTfModalHook([&](TTfWndForm* w) {
            w->show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w, 30000));
            EXPECT_EQ(QApplication::activeModalWidget(), w);
            boxes.clear();
            QTest::keyClick(w->Grid(), Qt::Key_F1);
            if (THelpWindow* help = CurrentHelpWindow()) {
                shown = help->isVisible();
                active = QTest::qWaitForWindowActive(help, 30000);
                owned = help->parentWidget() == w && help->isWindow();
                inFront = help->windowHandle() && help->windowHandle()->transientParent() == w->windowHandle();
                onScreen = w->screen()->availableGeometry().contains(help->frameGeometry());
                page = help->Browser()->source().path();
                if (c.topic.isEmpty())
                    SaveScreenshot(help, QStringLiteral("tfwnd_modal_help"));
            }
            w->CloseConfirmed = true;
            w->close();
        });
        ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::Any));
        SetTfModalHook({});
        if (c.page.isEmpty()) {
            EXPECT_FALSE(shown);
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].contains(QStringLiteral("|Не удалось найти файл справки ")) &&
                        boxes[0].endsWith(QStringLiteral("nothere.chm")))
                << boxes[0].toStdString();
            continue;
        }
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(active) << "not blocked by the modal form";
        EXPECT_TRUE(owned);
        EXPECT_TRUE(inFront);
        EXPECT_TRUE(onScreen);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(CurrentHelpWindow(), nullptr) << "it goes with its form";
    }
}

// F6 of a form with server-filter bits runs the user's filter dialog over
// the server filter, whatever the asking bit, and asks no questions.
TEST_F(TfWndForm_, FilterDialogOfTheUsersServerFilter)
{
    for (const int bits : {1, 3}) {
        SCOPED_TRACE(bits);
        const TTfItemPtr item = Form("F1", "GOODS", [bits](TTfInfo& info) {
            info.FilterFlags = bits;
            info.Conds.Add()->Operator = coEqual;
            info.Conds.GetItem(0)->FieldNames = "NAME";
        });
        TAnsweredCondDialogs dialogs;
        int shown = 0;
        QString caption;
        dialogs.Cond = [&](TCondDialog& d) {
            ++shown;
            caption = d.Caption;
            return ConfirmCondDialog(d);
        };
        TServiceScope<ICondDialogs> dialogsScope{&dialogs};
        int questions = 0;
        THookScope<IChoiceRequest> choice([&](const TChoiceQuestion&) {
            ++questions;
            return 1;  // load everything
        });
        TTfWndForm* w = Open(item);
        ASSERT_TRUE(w);
        shown = questions = 0;
        w->RunCommand(TfCmd::Filter);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(caption, "Фильтр") << "the dialog's caption is its group's name";
        EXPECT_EQ(questions, 0);
        const TServFilter* filter = w->DataSet()->ServFilters.Find("ServUserFilter");
        ASSERT_TRUE(filter);
        EXPECT_FALSE(filter->Active);
        EXPECT_EQ(Rows(w), (QStringList{"1", "2", "15"}));
        EXPECT_FALSE(w->FilterMarked());
        // A condition given: the filter button stays pressed while it narrows the rows.
        dialogs.Cond = [&](TCondDialog& d) {
            TCondItem& condition = *d.Work->GetItem(0);
            condition.Operator = coEqual;
            condition.Values.Clear();
            TValueItem::SetText(condition.Values.Add()->Value, QStringLiteral("нет такого"));
            return ConfirmCondDialog(d);
        };
        w->RunCommand(TfCmd::Filter, true);
        EXPECT_TRUE(filter->Active);
        EXPECT_TRUE(w->FilterMarked()) << "the window shows that a filter is on";
        w->show();
        SaveScreenshot(w, "tfwnd_filter_on");
        dialogs.Cond = [&](TCondDialog& d) {
            d.Work->GetItem(0)->Operator = coNone;
            d.Work->GetItem(0)->Values.Clear();
            return ConfirmCondDialog(d);
        };
        w->RunCommand(TfCmd::Filter, true);
        EXPECT_FALSE(filter->Active);
        EXPECT_FALSE(w->FilterMarked());
        delete w;
        opened.clear();
        item->OpenWindow = nullptr;
    }
}

// The sort text, the sub-string filter caption and the stored schemas.
TEST_F(TfWndForm_, SortFilterAndSchemas)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        TOrder* o = info.Orders.Add();
        o->Name = o->Caption = "По наименованию";
        o->SetOrderText("NAME");
        o->Default = true;
    });
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(Dir.filePath("CONFIG.DAT"), 256));
        for (const char* name : {"Болты", "Гайки"})
            base.ClosePart(base.OpenPath(-1, QStringLiteral("TFORMS\\F1\\TABLE_FILTER\\") + name, false, true));
        base.Close();
    }
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->SortText(), "Сортировка: По наименованию");
    w->StartSubFilter("NAME");
    EXPECT_EQ(w->SubFilterText(), "фильтр по 'Наименование'");
    EXPECT_EQ(w->FilterSchemas(), (QStringList{"", "Болты", "Гайки"}));
    // The sub-string filter narrows the rows; a command given meanwhile
    // applies a text still waiting for its delay first.
    auto* panel = w->findChild<TXTableFilterPanel*>("SubFilterPanel");
    ASSERT_TRUE(panel);
    panel->Edit()->setText("Гай");
    w->Action(TfCmd::Refresh)->trigger();
    EXPECT_EQ(Rows(w), QStringList{"2"});
    w->show();
    SaveScreenshot(w, "tfwnd_sort_filter_schemas");
    // What is typed is found as typed: "%" is no wildcard, no name holds it.
    panel->Edit()->setText("%");
    w->Action(TfCmd::Refresh)->trigger();
    EXPECT_EQ(Rows(w), QStringList{});
    SaveScreenshot(w, "tfwnd_sub_filter_typed_percent");

    // Esc in the filter field is its "Сбросить фильтр": the rows come back at
    // once. With the field empty Esc is the window's again: the row's edit is
    // cancelled.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    panel->Edit()->setFocus();
    QTest::keyClick(panel->Edit(), Qt::Key_Escape);
    EXPECT_EQ(panel->Edit()->text(), "");
    EXPECT_FALSE(panel->PendingApply());
    EXPECT_EQ(Rows(w), (QStringList{"1", "2", "15"}));
    TXTable* d = w->DataSet();
    d->First();
    d->Edit();
    d->FieldByName("NAME")->SetValue(QStringLiteral("Болт М8"));
    QTest::keyClick(panel->Edit(), Qt::Key_Escape);
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), "Болт");
    EXPECT_TRUE(w->isVisible());
}

// Day, week, swapped custom and "Пусто" over the dated rows.
TEST_F(TfWndForm_, CalendarOfTheWindow)
{
    const TTfItemPtr item = Form("F3", "EVENTS", [](TTfInfo& info) {
        info.Calendar.DateField = "D";
        info.Calendar.CalendarShown = true;
    });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->CalendarOn());
    w->show();
    struct Step {
        const char* Name;
        std::function<void()> Do;
        QStringList Rows;
        const char* Caption;
        QDate MarkedFrom, MarkedTo;  // the first calendar's period, drawn marked
    };
    const Step steps[] = {
        {"day", [&] { w->SetCalendarDate(QDate(2026, 12, 18), 0); }, {"2"}, "Календарь (18.12.26)",
         QDate(2026, 12, 18), QDate(2026, 12, 18)},
        {"week", [&] { w->SetCalendarDate(QDate(2026, 12, 16), 2); }, {"1", "2", "3"},
         "Календарь (14.12.26 - 20.12.26)", QDate(2026, 12, 14), QDate(2026, 12, 20)},
        {"work week", [&] { w->SetCalendarDate(QDate(2026, 12, 16), 1); }, {"1", "2"},
         "Календарь (14.12.26 - 18.12.26)", QDate(2026, 12, 14), QDate(2026, 12, 18)},
        {"swapped custom", [&] {
             w->SetCalendarDate(QDate(2026, 12, 19), 0);
             w->SetCalendarCustom(QDate(2026, 12, 14));
         }, {"1", "2", "3"}, "Календарь (14.12.26 - 19.12.26)", QDate(2026, 12, 19), QDate(2026, 12, 19)},
        {"empty", [&] { w->SetCalendarEmpty(true); }, {"4"}, "Календарь (пусто)", QDate(2026, 12, 19),
         QDate(2026, 12, 19)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Do();
        EXPECT_EQ(Rows(w), s.Rows);
        EXPECT_EQ(w->CalendarCaption(), QString::fromUtf8(s.Caption));
        // The whole period is marked on the calendar, not the chosen day only.
        EXPECT_EQ(w->Calendar(1)->PeriodStart(), s.MarkedFrom);
        EXPECT_EQ(w->Calendar(1)->PeriodEnd(), s.MarkedTo);
        int marked = 0;
        for (int row = 1; row < 7; ++row)
            for (int column = 0; column < 7; ++column)
                marked += w->Calendar(1)->InPeriod(column, row) ? 1 : 0;
        // A day alone is drawn as the selection, a longer period marked.
        EXPECT_EQ(marked, s.MarkedFrom == s.MarkedTo ? 0 : s.MarkedFrom.daysTo(s.MarkedTo) + 1);
        auto* month = w->findChild<QComboBox*>("cbMonth");
        ASSERT_TRUE(month);
        EXPECT_EQ(month->currentText(), "Декабрь");
        // "Пусто" greys the first calendar with its month and year.
        const bool empty = QString::fromUtf8(s.Name) == "empty";
        EXPECT_EQ(w->Calendar(1)->isEnabled(), !empty);
        EXPECT_EQ(month->isEnabled(), !empty);
        EXPECT_EQ(w->findChild<QLineEdit*>("edYear")->isEnabled(), !empty);
        EXPECT_EQ(w->findChild<QToolButton*>("sbToday")->isEnabled(), !empty);
        SaveScreenshot(w, QStringLiteral("tfwnd_calendar_") + QString::fromUtf8(s.Name).replace(' ', '_'));
    }
    w->ToggleCalendar();
    EXPECT_EQ(Rows(w), (QStringList{"1", "2", "3", "4"})) << "the calendar off filters nothing";
}

// "cfg_CloseTf" asks once; no answers keep the window. A database that
// does not declare it closes without a word, as when it is off.
TEST_F(TfWndForm_, TheCloseQuestion)
{
    TCloseParam params;
    TServiceScope<IConfigParams> scope(&params);
    const TTfItemPtr item = Form("F1", "GOODS");
    for (int value : {0, 1, -1}) {
        SCOPED_TRACE(value);
        params.Value = value;
        TTfWndForm* w = Open(item);
        ASSERT_TRUE(w);
        w->show();
        SaveScreenshot(w, QStringLiteral("tfwnd_cfg_closetf_%1").arg(value));
        int answer = IDNO;
        int asked = 0;
        TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
            EXPECT_EQ(r.text, "Закрыть табличную форму?") << r.text.toStdString();
            EXPECT_EQ(r.caption, "Форма F1");
            ++asked;
            return answer;
        });
        EXPECT_EQ(w->close(), value != 1);
        EXPECT_EQ(asked, value == 1 ? 1 : 0);
        answer = IDYES;
        if (value == 1) {
            EXPECT_TRUE(w->close());
            EXPECT_EQ(asked, 2);
        }
        EXPECT_FALSE(w->DataSet()->Active());
        EXPECT_EQ(item->OpenWindow.data(), nullptr);
    }
}

// Export mode 0 refuses the listed users, mode 1 all but them.
TEST_F(TfWndForm_, ExportRights)
{
    struct Case {
        int Mode;
        const char* List;
        bool Enabled;
    };
    const Case cases[] = {{0, "", true}, {0, "petrov;ivanov", false}, {1, "", false}, {1, "ivanov", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Mode) + c.List);
        const TTfItemPtr item = Form("F1", "GOODS", [&](TTfInfo& info) {
            info.ExcelAccess = info.DbfAccess = info.CsvAccess = c.Mode;
            info.ExcelAccessList = info.DbfAccessList = info.CsvAccessList = c.List;
        });
        TTfWndForm* w = Open(item);
        ASSERT_TRUE(w);
        for (const QString& id : {TfCmd::Excel, TfCmd::Dbf, TfCmd::Csv})
            EXPECT_EQ(w->Action(id)->isEnabled(), c.Enabled) << id.toStdString();
        EXPECT_EQ(w->Button("btCSV")->isEnabled(), c.Enabled);
        w->show();
        SaveScreenshot(w, QStringLiteral("tfwnd_export_mode%1_%2").arg(c.Mode).arg(*c.List ? "listed" : "empty"));
        delete w;
        opened.clear();
        item->OpenWindow = nullptr;
    }
}

// The component's answer decides: 0 asks, 1 deletes, 2 stops.
TEST_F(TfWndForm_, OnMinusRecord)
{
    struct Case {
        int Answer;
        int BoxAnswer;
        int Questions;
        int RowsLeft;
    };
    const Case cases[] = {{0, IDNO, 1, 3}, {0, IDYES, 1, 2}, {1, IDNO, 0, 2}, {2, IDYES, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Answer * 10 + c.BoxAnswer);
        Db.Exec("DELETE FROM GOODS");
        Db.Exec("INSERT INTO GOODS VALUES (1, 'Болт', 1, 1)");
        Db.Exec("INSERT INTO GOODS VALUES (2, 'Гайка', 2, 2)");
        Db.Exec("INSERT INTO GOODS VALUES (15, 'Шайба', 2, 1)");
        const TTfItemPtr item = Form("F1", "GOODS");
        TTfCom component;
        component.TfAlias = "F1";
        component.OnMinusRecord = [&](TTfCom*, TMRMode& answer) { answer = TMRMode(c.Answer); };
        Man.RegisterTfCom(&component);
        TTfWndForm* w = Open(item);
        Man.UnregisterTfCom(&component);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->Component(), &component);
        int questions = 0;
        TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
            EXPECT_EQ(r.text, "Удалить запись?");
            EXPECT_EQ(r.caption, "Внимание");
            ++questions;
            return c.BoxAnswer;
        });
        w->RunCommand(TfCmd::Delete);
        w->show();
        SaveScreenshot(w, QStringLiteral("tfwnd_minus_record_%1_%2").arg(c.Answer).arg(c.BoxAnswer == IDYES ? "yes" : "no"));
        EXPECT_EQ(questions, c.Questions);
        EXPECT_EQ(w->DataSet()->RecordCount(), c.RowsLeft);
        delete w;
        opened.clear();
        item->OpenWindow = nullptr;
        EXPECT_EQ(component.Window, nullptr);
    }
}

// "Управление сортировками..." of the window's menu opens the sort
// management window over the table's user sorts.
TEST_F(TfWndForm_, SortManagementFromTheMenu)
{
    TTfWndForm* w = Open(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TOrder* mine = w->DataSet()->Orders.Add();
    mine->Caption = "Моя сортировка";
    mine->Name = OrderUserSort;
    mine->SetOrderText("NAME;ID");
    w->UpdateSortState();
    QAction* item = w->Action(TfCmd::ManageSorts);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    w->show();
    RegisterManageSortsWindow();
    QStringList shown;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* sorts = qobject_cast<TfrmManageSorts*>(top); sorts && sorts->isVisible()) {
                shown << sorts->windowTitle();
                SaveScreenshot(sorts, "tfwnd_manage_sorts");
                sorts->reject();
            }
    });
    item->trigger();
    ReleaseManageSortsWindow();
    EXPECT_EQ(shown.size(), 1);
}

// A record gone from the server stops the tool button with error 16010.
TEST_F(TfWndForm_, ARecordGoneOnTheServer)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) { Button(info, "B1", 0, false, "PROC1"); });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    const_cast<TTblInfoBase*>(w->DataSet()->GetTblInfo())->RefreshBeforeEdit = true;
    w->DataSet()->First();
    Db.Exec("DELETE FROM GOODS WHERE ID = 1");
    boxes.clear();
    w->FindToolButton("Tool1Btn")->click();
    EXPECT_TRUE(services.Procedures.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("запись была удалена на сервере")) << boxes[0].toStdString();
    w->show();
    SaveScreenshot(w, "tfwnd_record_gone_16010");
}

// The program opens a table form by kind and name.
TEST_F(TfWndForm_, OpenedByKindAndName)
{
    EXPECT_TRUE(HasOpener(TWindowKind::TableForm));
    EXPECT_TRUE(HasOpener(TWindowKind::Lookup));
}

// While a procedure runs for the window, a command given from its own
// controls tells why it does nothing, in its own words; called from code it
// runs without asking.
TEST_F(TfWndForm_, BusyTextsWhileAProcedureRuns)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) { info.Totals.Add(); });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    w->show();
    struct Case {
        QString Id;
        const char* Busy;
    };
    const Case cases[] = {
        {TfCmd::Save, "эта операция закрыта"},      {TfCmd::Cancel, "эта операция закрыта"},
        {TfCmd::Insert, "добавлять строки нельзя"}, {TfCmd::New, "добавлять строки нельзя"},
        {TfCmd::Delete, "удалять строки нельзя"},   {TfCmd::Totals, "подсчет итогов закрыт"},
        {TfCmd::Report, "печать форм закрыта"},     {TfCmd::Refresh, "обновлять таблицу нельзя"},
        {TfCmd::CopyField, "эта операция закрыта"}, {TfCmd::Excel, "эта операция закрыта"},
        {TfCmd::Dbf, "эта операция закрыта"},
    };
    ASSERT_TRUE(FormLocks().Lock(w, false, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id.toStdString());
        const int rows = w->DataSet()->RecordCount();
        boxes.clear();
        w->Action(c.Id)->trigger();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("До завершения процедуры ") + QString::fromUtf8(c.Busy)))
            << boxes[0].toStdString();
        EXPECT_EQ(w->DataSet()->State(), dsBrowse);
        EXPECT_EQ(w->DataSet()->RecordCount(), rows);
    }
    // From code: no question, the command runs.
    boxes.clear();
    w->RunCommand(TfCmd::New);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    EXPECT_EQ(w->DataSet()->State(), dsInsert);
    w->DataSet()->Cancel();
    FormLocks().Unlock(w);
    boxes.clear();
    w->Action(TfCmd::Refresh)->trigger();
    EXPECT_TRUE(boxes.isEmpty()) << "free again";
}

// The grid is the form's: each column as wide as its title and its values,
// the date-time values whole.
TEST_F(TfWndForm_, ColumnsWideEnoughForTitlesAndValues)
{
    for (const char* form : {"F1", "F3"}) {
        SCOPED_TRACE(form);
        const TTfItemPtr item = Form(form, QString::fromUtf8(form) == "F1" ? "GOODS" : "EVENTS");
        TTfWndForm* w = Open(item);
        ASSERT_TRUE(w);
        w->show();
        QApplication::processEvents();
        TXDBGrid* grid = w->Grid();
        const QFontMetrics title(grid->horizontalHeader()->font());
        const QFontMetrics cells(grid->font());
        ASSERT_GT(grid->Columns().Count(), 1);
        for (int c = 0; c < grid->Columns().Count(); ++c) {
            TXColumn* column = grid->Columns().Items(c);
            SCOPED_TRACE(column->Title().GetCaption().toStdString());
            const int width = grid->columnWidth(c);
            EXPECT_GE(width, title.horizontalAdvance(column->Title().GetCaption()));
            for (int row = 0; row < grid->Model()->rowCount(); ++row)
                EXPECT_GE(width, cells.horizontalAdvance(grid->Model()->CellText(row, c)))
                    << grid->Model()->CellText(row, c).toStdString();
        }
        SaveScreenshot(w, QStringLiteral("tfwnd_columns_") + form);
    }
}

// A tool button's detail form opens as a slave: an unknown alias is error
// 12011; a registered component that serves one window refuses; a button
// without key fields is refused by name; read-only is handed on with its
// reason.
TEST_F(TfWndForm_, SlaveFormsOfToolButtons)
{
    Form("F2", "GRPS");
    Form("F4", "GRPS");
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        for (const char* detail : {"F2", "NOFORM", "F4"}) {
            TTfToolItem* b = Button(info, QStringLiteral("D_") + detail, 0, false);
            b->DetailForm = QString::fromUtf8(detail);
            b->DetailReadOnly = true;
            if (QString::fromUtf8(detail) != "F4") {
                b->MasterKey = "GRP";
                b->DetailKey = "ID";
            }
        }
    });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    struct Case {
        const char* Button;
        bool Registered;
        const char* Box;  // part of the one box shown, or empty: opened
    };
    const Case cases[] = {
        {"Tool2Btn", false, "Нет описания табличной формы\nс псевдонимом 'NOFORM'"},
        {"Tool1Btn", true, "Табличную форму F2 (Форма F2) нельзя открывать в качестве подчиненной"},
        {"Tool3Btn", false, "Не заданы ключевые поля для кнопки D_F4 (Кнопка D_F4)"},
        {"Tool1Btn", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button + std::to_string(c.Registered));
        TTfCom single;
        single.TfAlias = "F2";
        if (c.Registered)
            Man.RegisterTfCom(&single);
        boxes.clear();
        const TTfItemPtr slave = Man.FindItem(QString::fromUtf8(c.Button) == "Tool3Btn" ? "F4" : "F2");
        w->FindToolButton(c.Button)->click();
        if (c.Registered)
            Man.UnregisterTfCom(&single);
        if (*c.Box) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.Box))) << boxes[0].toStdString();
            EXPECT_EQ(slave->OpenWindow.data(), nullptr);
            continue;
        }
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        auto* opened = qobject_cast<TTfWndForm*>(slave->OpenWindow.data());
        ASSERT_TRUE(opened);
        EXPECT_TRUE(opened->DataSet()->ReadOnly) << "the detail read-only is handed on";
        EXPECT_EQ(opened->windowTitle(), "Форма F2");
        delete opened;
        EXPECT_EQ(w->SlaveForms().Count(), 0) << "the entry goes with the slave's window";
    }
}

// A slave shows the rows of its master's current row and follows it as the
// master moves; its button brings the open slave forward instead of a
// second one; closing the master closes the slave.
TEST_F(TfWndForm_, SlaveFollowsItsMasterRow)
{
    Db.Exec("INSERT INTO GRPS VALUES (2, 'Гайки')");
    Form("F2", "GRPS");
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        TTfToolItem* b = Button(info, "D_F2", 0, false);
        b->DetailForm = "F2";
        b->MasterKey = "GRP";
        b->DetailKey = "ID";
    });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    w->show();
    const TTfItemPtr detail = Man.FindItem("F2");
    w->DataSet()->First();
    w->FindToolButton("Tool1Btn")->click();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    QPointer<TTfWndForm> slave = qobject_cast<TTfWndForm*>(detail->OpenWindow.data());
    ASSERT_TRUE(slave);
    ASSERT_EQ(w->SlaveForms().Count(), 1);
    struct Step {
        const char* MasterId;
        QStringList SlaveRows;
    };
    for (const Step& s : {Step{"1", {"1"}}, Step{"2", {"2"}}, Step{"15", {"2"}}, Step{"1", {"1"}}}) {
        SCOPED_TRACE(s.MasterId);
        ASSERT_TRUE(w->DataSet()->Locate("ID", {QString::fromUtf8(s.MasterId).toInt()}));
        QApplication::processEvents();
        EXPECT_EQ(Rows(slave), s.SlaveRows);
    }
    w->FindToolButton("Tool1Btn")->click();
    EXPECT_EQ(detail->OpenWindow.data(), slave.data()) << "the open slave is brought forward";
    EXPECT_EQ(w->SlaveForms().Count(), 1);
    SaveScreenshot(slave, "tfwnd_slave");
    w->CloseConfirmed = true;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(slave) << "the slave closes with its master";
    EXPECT_EQ(w->SlaveForms().Count(), 0) << "its entry goes with it";
}

// "Фиксация колонки" fixes up to the selected column, and on a fixed one
// releases it and those right of it; the pop-up shows the state.
TEST_F(TfWndForm_, FixedColumnsAndThePopupState)
{
    const TTfItemPtr item = Form("F1", "GOODS");
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    w->show();
    ASSERT_TRUE(w->Action("miSubFilter"));
    EXPECT_EQ(w->Action("miSubFilter")->toolTip(), "Перейти к подстрочному фильтру");
    TXDBGrid* grid = w->Grid();
    QAction* fix = w->Action(TfCmd::FixColumn);
    struct Step {
        int Column;
        int Fixed;
    };
    for (const Step& s : {Step{1, 2}, Step{0, 0}, Step{2, 3}, Step{1, 1}}) {
        SCOPED_TRACE(s.Column);
        grid->SetSelectedIndex(s.Column);
        w->UpdatePopupState();
        EXPECT_TRUE(fix->isEnabled());
        EXPECT_EQ(fix->isChecked(), s.Column < grid->FixedColumns());
        fix->trigger();
        EXPECT_EQ(grid->FixedColumns(), s.Fixed);
    }
    grid->SetSelectedIndex(grid->Columns().Count() - 1);
    w->UpdatePopupState();
    EXPECT_FALSE(fix->isEnabled()) << "the last column is never fixed";
    grid->SetSelectedIndex(1);
    w->UpdatePopupState();
    EXPECT_EQ(w->Action(TfCmd::SubFilter)->text(), "Подстрочный фильтр по 'Наименование'");
    EXPECT_FALSE(w->Action("miCut")->isVisible()) << "no cell editor: the row items";
    EXPECT_TRUE(w->Action(TfCmd::New)->isVisible());
    EXPECT_FALSE(w->Action("miDel")->isVisible()) << "a plain field is not cleared";
}

// With "Фиксация колонки" on "Код", a column any part of which lies under
// it shows nothing of itself, its title neither, never the tail of its value
// (a number's tail reads as another number): at every horizontal position,
// with the grid's own font and a larger one. The table form's painter draws
// the cells here, as in every table form.
TEST_F(TfWndForm_, AColumnPartlyUnderTheFixedOneIsDrawnEmptyAtEveryPosition)
{
    Db.Exec("UPDATE GOODS SET GRP = 1234567, X_BRANCH_OFFICE = 7654321");
    TTfWndForm* w = OpenActive(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TXDBGrid* g = w->Grid();
    w->resize(360, 300);
    for (int c = 0; c < g->Model()->columnCount(); ++c)
        g->setColumnWidth(c, c == 0 ? 50 : 110);
    g->SetSelectedIndex(0);
    w->UpdatePopupState();
    w->Action(TfCmd::FixColumn)->trigger();
    ASSERT_EQ(g->FixedColumns(), 1);
    QApplication::processEvents();
    ASSERT_NE(g->FrozenView(), nullptr);
    const QFont own = g->font();
    QFont larger = own;
    larger.setPointSizeF(own.pointSizeF() * 1.6);
    // The area in the picture's own pixels, a scaled screen's too.
    const auto plain = [](const QImage& image, const QRect& area) {
        const qreal ratio = image.devicePixelRatio();
        const QRect scaled(QPoint(int(std::ceil(area.left() * ratio)), int(std::ceil(area.top() * ratio))),
                           QPoint(int(std::floor((area.right() + 1) * ratio)) - 1,
                                  int(std::floor((area.bottom() + 1) * ratio)) - 1));
        const QRect inside = scaled.intersected(image.rect());
        if (inside.isEmpty())
            return true;
        const QRgb first = image.pixel(inside.topLeft());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (image.pixel(x, y) != first)
                    return false;
        return true;
    };
    for (const QFont& font : {own, larger}) {
        SCOPED_TRACE(font.pointSizeF());
        g->setFont(font);
        QApplication::processEvents();
        const int frozen = g->FrozenView()->width();
        ASSERT_GT(g->horizontalScrollBar()->maximum(), 0) << "the grid scrolls";
        int partlyUnder = 0;
        int whole = 0;
        for (int value = 0; value <= g->horizontalScrollBar()->maximum(); ++value) {
            g->horizontalScrollBar()->setValue(value);
            QApplication::processEvents();
            const QImage cells = g->viewport()->grab().toImage();
            const QImage titles = g->horizontalHeader()->viewport()->grab().toImage();
            for (int c = 1; c < g->Model()->columnCount(); ++c) {
                const int left = g->columnViewportPosition(c);
                const int right = left + g->columnWidth(c) - 1;
                if (right <= frozen + 2 || left >= g->viewport()->width())
                    continue;
                // Inside the cell's lines, right of the fixed column.
                const int from = std::max(left, frozen) + 1;
                const QRect title(QPoint(from, 2), QPoint(right - 2, g->horizontalHeader()->height() - 3));
                const QRect row(QPoint(from, g->rowViewportPosition(0) + 2),
                                QPoint(right - 2, g->rowViewportPosition(0) + g->rowHeight(0) - 3));
                if (left < frozen) {
                    ++partlyUnder;
                    EXPECT_TRUE(plain(cells, row)) << "cells of column " << c << " at " << value;
                    EXPECT_TRUE(plain(titles, title)) << "title of column " << c << " at " << value;
                } else if (right < g->viewport()->width() - 2) {
                    ++whole;
                    EXPECT_FALSE(plain(cells, row)) << "column " << c << " at " << value << " shows its value";
                    EXPECT_FALSE(plain(titles, title)) << "column " << c << " at " << value << " shows its title";
                }
            }
            if (::testing::Test::HasFailure())
                break;
        }
        EXPECT_GT(partlyUnder, 0);
        EXPECT_GT(whole, 0);
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        SaveScreenshot(w, QStringLiteral("tfwnd_fixed_column_scrolled_%1").arg(font == own ? 1 : 2));
    }
}

// Del outside a cell editor clears the field behind a column that may be
// cleared (the group's name in link mode 1: its key GRP), whether a pop-up
// has been shown or not; over a plain field it is neither offered nor run,
// whatever the last pop-up showed, and a closed cell editor leaves it so.
TEST_F(TfWndForm_, DelClearsTheFieldOfTheCurrentCell)
{
    TTfWndForm* w = OpenActive(Form("FG", "GOODS", GroupNameColumn));
    ASSERT_TRUE(w);
    TXTable* d = w->DataSet();
    TXDBGrid* g = w->Grid();
    QAction* del = w->Action(QStringLiteral("miDel"));
    const auto group = [&](int id) { return Db.Scalar(QStringLiteral("SELECT GRP FROM GOODS WHERE ID = %1").arg(id)); };
    const auto select = [&](int row, const char* field) {
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(row, ColumnOf(w, QString::fromLatin1(field))));
    };

    d->First();
    select(0, "GRP_NAME");
    EXPECT_TRUE(del->isVisible());
    EXPECT_EQ(del->text(), "Очистить поле");
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(d->State(), dsEdit);
    EXPECT_TRUE(d->FieldByName("GRP")->IsNull());
    SaveScreenshot(w, "tfwnd_field_cleared");
    QTest::keyClick(g, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_TRUE(group(1).isNull()) << boxes.join("\n").toStdString();
    EXPECT_TRUE(boxes.isEmpty());

    select(1, "GRP_NAME");
    const QPoint at = g->visualRect(g->currentIndex()).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
    QApplication::sendEvent(g->viewport(), &menu);
    ASSERT_TRUE(w->PopupMenu()->isVisible());
    EXPECT_TRUE(del->isVisible());
    SaveScreenshot(w->PopupMenu(), "tfwnd_popup_clear_field");
    w->PopupMenu()->close();
    QApplication::processEvents();
    QTest::keyClick(g, Qt::Key_Left);
    ASSERT_NE(ColumnOf(w, "GRP_NAME"), g->currentIndex().column());
    EXPECT_FALSE(del->isVisible());
    EXPECT_FALSE(del->isEnabled());
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(group(2).toInt(), 2);

    // The cell editor's Del, then none once the editor has gone.
    select(1, "NAME");
    QTest::keyClick(g, Qt::Key_F2);
    TXInplaceEdit* e = g->InplaceEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(del->isEnabled());
    QTest::keyClick(e, Qt::Key_Escape);
    ASSERT_EQ(g->InplaceEditor(), nullptr);
    EXPECT_FALSE(del->isVisible());
    EXPECT_EQ(d->State(), dsBrowse);
}

// Message 1025 makes the window re-read its table.
TEST_F(TfWndForm_, RequeryMessage)
{
    const TTfItemPtr item = Form("F1", "GOODS");
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w);
    Db.Exec("INSERT INTO GOODS VALUES (7, 'Винт', 1, 1)");
    EXPECT_EQ(Rows(w).size(), 3);
    QEvent message{QEvent::Type(TfRequeryMessage)};
    QApplication::sendEvent(w, &message);
    EXPECT_EQ(Rows(w).size(), 4);
}

// A modal window keeps its rectangle when it closes and takes it again
// while it lies on the screen; a top at 0.9 of the screen's height or
// below keeps the designed bounds, a saved width wider than the screen the
// current one.
TEST_F(TfWndForm_, SavedBoundsOfAModalWindow)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        QRect Saved;
        QRect Expected;  // empty: the designed size
    };
    const int tooLow = int(0.9 * screen.height()) + 1;
    const Case cases[] = {
        {QRect(10, 20, 600, 400), QRect(10, 20, 600, 400)},
        {QRect(10, tooLow, 600, 400), QRect()},
        {QRect(10, 20, screen.width() + 10, 400), QRect(10, 20, 1130, 400)},
    };
    const TTfItemPtr item = Form("F1", "GOODS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Saved.top());
        QRect shown;
        for (bool again : {false, true}) {
            SetTfModalHook([&](TTfWndForm* w) {
                w->show();
                if (again)
                    shown = w->geometry();
                else
                    w->setGeometry(c.Saved);
                w->CloseConfirmed = true;
                w->close();
            });
            EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::Any));
        }
        SetTfModalHook({});
        if (c.Expected.isEmpty())
            EXPECT_EQ(shown.size(), QSize(1130, 672));
        else
            EXPECT_EQ(shown, c.Expected);
    }
}

// Closing the window stores the grid's layout and lets its memo windows
// store theirs.
TEST_F(TfWndForm_, MemoWindowsStoreTheirLayoutsWhenTheWindowCloses)
{
    struct TMemos : ITfGridMemos {
        int Layouts = 0;
        void ShowMemoEditor(TXDBGrid&, const QString&, int) override {}
        void RecordChanged(TXDBGrid&) override {}
        void SaveLayouts(TXDBGrid&) override { ++Layouts; }
    } memos;
    TServiceScope<ITfGridMemos> scope(&memos);
    TTfWndForm* w = Open(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    w->show();
    EXPECT_EQ(memos.Layouts, 0);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(memos.Layouts, 1);
}

// A table with "STATUS_KOD": archived rows in the archive colour, the colour
// settings offered on Ctrl+F9.
// A column formula failing on a row: the row's cell stays empty, the rows
// after it get their values, and the error comes in the table's error box
// once the grid is on screen.
TEST_F(TfWndForm_, AColumnFormulaFailingOnARowInTheErrorBox)
{
    RegisterDataSetFormulas();
    const auto release = qScopeGuard([] { ReleaseDataSetFormulas(); });
    Db.Exec("INSERT INTO GOODS VALUES (3, 'Шплинт', 0, 1)");
    TTfWndForm* w = Open(Form("FC", "GOODS", [](TTfInfo& info) {
        TTfColumn* share = info.Columns.Add();
        share->ColumnKind = 1;
        share->Caption = QStringLiteral("На группу");
        share->Formula = QStringLiteral("1000 / GRP");
    }));
    ASSERT_TRUE(w);
    TCommonWindowsScope windows;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int shown = 0;
    {
        TModalAnswerer<QMessageBox> answer([&](QMessageBox* box) {
            ++shown;
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            SaveScreenshot(box, "tfwnd_column_formula_error");
            box->button(QMessageBox::Ok)->click();
        });
        w->resize(640, 260);
        w->show();
        TurnUntil([&] { return shown != 0; });
        QTest::qWait(50);  // room for a box too many
    }
    EXPECT_EQ(shown, 1);
    // The column and the record with the evaluator's words.
    EXPECT_EQ(text, "Ошибка в вычисляемой колонке 'На группу', запись Код = 3:\nДеление на ноль");
    EXPECT_EQ(title, "Таблица GOODS. " + QCoreApplication::applicationName());
    EXPECT_EQ(icon, QMessageBox::Critical);
    TXDBGrid* grid = w->Grid();
    int share = -1;
    for (int c = 0; c < grid->Columns().Count() && share < 0; ++c)
        if (const TField* field = grid->Columns().Items(c)->GetField(); field && field->Calculated())
            share = c;
    ASSERT_GE(share, 0);
    QStringList values;
    for (int row = 0; row < grid->Model()->rowCount(); ++row)
        values << grid->Model()->CellText(row, share);
    EXPECT_EQ(values, QStringList({"1000", "500", "", "500"}));
    SaveScreenshot(w, "tfwnd_column_formula_failing_row");
}

namespace {

// A surface that keeps the texts drawn on it, to read what a window shows.
class TTextRecorder : public QPaintDevice {
public:
    explicit TTextRecorder(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QStringList& Texts() const { return m_engine.Texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return 0x7fffffff;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class TEngine : public QPaintEngine {
    public:
        TEngine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { Texts << item.text(); }
        Type type() const override { return User; }
        QStringList Texts;
    };
    mutable TEngine m_engine;
    QSize m_size;
};

}  // namespace

// A value wider than its column is not cut where the cell's edge falls (a
// number cut at its left reads as another one): it shows from its start
// with "..." for the rest.
TEST_F(TfWndForm_, AValueWiderThanItsColumnEndsInDots)
{
    RegisterDataSetFormulas();
    const auto release = qScopeGuard([] { ReleaseDataSetFormulas(); });
    Db.Exec("UPDATE GOODS SET GRP = 7 WHERE ID = 2");
    TTfWndForm* w = OpenActive(Form("FC", "GOODS", [](TTfInfo& info) {
        TTfColumn* share = info.Columns.Add();
        share->ColumnKind = 1;
        share->Caption = QStringLiteral("На группу");
        share->Formula = QStringLiteral("1000 / GRP");
    }));
    ASSERT_TRUE(w);
    TXDBGrid* g = w->Grid();
    int share = -1;
    for (int c = 0; c < g->Columns().Count() && share < 0; ++c)
        if (const TField* field = g->Columns().Items(c)->GetField(); field && field->Calculated())
            share = c;
    ASSERT_GE(share, 0);
    const QString whole = g->Model()->CellText(1, share);
    ASSERT_TRUE(whole.startsWith("142")) << whole.toStdString();
    // The column as narrow as the user made it.
    g->setColumnWidth(share, g->fontMetrics().horizontalAdvance(whole) / 2);
    QApplication::processEvents();
    TTextRecorder drawn(g->viewport()->size());
    g->viewport()->render(&drawn);
    // The cell's text (cut at its left it began with a digit of the fraction).
    QString shown;
    for (const QString& text : drawn.Texts())
        if (!text.isEmpty() && whole.contains(text.chopped(text.endsWith("...") ? 3 : 0)) && text != "1000" &&
            text != "500" && text.size() > 2)
            shown = text;
    EXPECT_TRUE(shown.endsWith("...")) << drawn.Texts().join(" | ").toStdString();
    EXPECT_TRUE(whole.startsWith(shown.chopped(3))) << shown.toStdString();
    EXPECT_GE(shown.size(), 4);
    // A value that fits is drawn whole.
    EXPECT_TRUE(drawn.Texts().contains("1000")) << drawn.Texts().join(" | ").toStdString();
    SaveScreenshot(w, "tfwnd_value_wider_than_its_column");
}

TEST_F(TfWndForm_, ArchivedRowsArePaintedInTheirColour)
{
    AddArchiveTable();
    TTfWndForm* w = Open(Form("FA", "ARCH"));
    ASSERT_TRUE(w);
    w->resize(700, 300);
    w->show();
    QApplication::processEvents();
    QAction* colors = PopupItem(w, "Настройка цветов");
    ASSERT_NE(colors, nullptr);
    EXPECT_TRUE(colors->isEnabled()) << "the archive colour can be set";
    SaveScreenshot(w, "tfwnd_archive");
    TXDBGrid* grid = w->Grid();
    const QImage image = grid->viewport()->grab().toImage();
    const auto rowColour = [&](int row) {
        const int y = grid->rowViewportPosition(row) + grid->rowHeight(row) / 2;
        const int x = grid->columnViewportPosition(1) + grid->columnWidth(1) - 3;
        return image.pixelColor(x, y);
    };
    EXPECT_EQ(rowColour(1), QColor(192, 192, 192)) << "the archived row";
    EXPECT_NE(rowColour(0), QColor(192, 192, 192)) << "the current one keeps its colour";
}

// The main menu's launch reaches the program's opener with the rights it has
// checked: a form the user's own rights refuse opens all the same, with the
// marks the menu left; without that word the opener checks and refuses.
TEST_F(TfWndForm_, TheMenusLaunchOpensWithTheMarksItLeft)
{
    services.Access = {{QStringLiteral("F1"), 6}};
    Form("F1", "GOODS");
    FreeGlobalTfMan();
    const auto freeCatalogue = qScopeGuard([] { FreeGlobalTfMan(); });
    GlobalTfMan().AddDatFile(Dir.filePath("TFMAN.DAT"), 50);
    GlobalTfMan().Tables = &GlobalTblMan();
    const TTfItemPtr item = GlobalTfMan().FindItem(QStringLiteral("f1"));
    ASSERT_NE(item, nullptr);

    TOpenRequest request;
    request.Kind = TWindowKind::TableForm;
    request.Name = QStringLiteral("F1");
    EXPECT_FALSE(OpenWindow(request).Accepted);
    EXPECT_EQ(item->OpenWindow, nullptr);

    item->ReadOnlyRequest = true;
    item->ReadOnlyReason = QStringLiteral("в соответствии с настройкой прав доступа в главном меню");
    request.RightsChecked = true;
    EXPECT_TRUE(OpenWindow(request).Accepted) << boxes.join("\n").toStdString();
    auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
    ASSERT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(window->DataSet()->ReadOnly);
    EXPECT_FALSE(item->ReadOnlyRequest) << "the marks are taken once";
    // The window goes before its catalogue.
    delete window;
}


// Esc, the cancel button and "&Отменить" undo an edited row once and the
// window stays; Ctrl+S and the save button write the cell being typed
// first; a text the field cannot take is refused naming the field's
// caption, the row stays in editing and the table keeps what it had.
TEST_F(TfWndForm_, EditsSavedAndCancelledByKeysAndButtons)
{
    TTfWndForm* w = OpenActive(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TXTable* d = w->DataSet();
    TXDBGrid* g = w->Grid();

    struct TCancel {
        const char* Name;
        std::function<void()> Press;
    };
    const TCancel cancels[] = {
        {"Esc", [&] { QTest::keyClick(g, Qt::Key_Escape); }},
        {"the tool button", [&] { w->Button("CancelBtn")->click(); }},
        {"the menu item", [&] { w->MainMenuItem("mnEsc")->trigger(); }},
        {"the pop-up item", [&] { PopupItem(w, "Отменить изменения")->trigger(); }},
    };
    for (const TCancel& c : cancels) {
        SCOPED_TRACE(c.Name);
        d->First();
        d->Edit();
        d->FieldByName("NAME")->SetValue(QStringLiteral("Винт «Ё»"));
        g->setFocus();
        c.Press();
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(d->State(), dsBrowse);
        EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Болт");
        EXPECT_EQ(ServerName(1), "Болт");
    }
    // A typed cell: the first Esc takes the text back, the second the row.
    TypeInto(w, 0, "NAME", QStringLiteral("Винт"));
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(g->InplaceEditor(), nullptr);
    EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Болт");
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();

    // Saved with the text still in the cell's editor.
    struct TSave {
        const char* Name;
        std::function<void()> Press;
    };
    const TSave saves[] = {
        {"Ctrl+S", [&] { QTest::keyClick(g->InplaceEditor(), Qt::Key_S, Qt::ControlModifier); }},
        {"the tool button", [&] { w->Button("SaveBtn")->click(); }},
        {"the menu item", [&] { w->MainMenuItem("mnPost")->trigger(); }},
    };
    int id = 20;
    for (const TSave& s : saves) {
        SCOPED_TRACE(s.Name);
        TypeInto(w, 0, "NAME", QStringLiteral("Винт %1").arg(id));
        s.Press();
        QApplication::processEvents();
        EXPECT_EQ(d->State(), dsBrowse);
        EXPECT_EQ(ServerName(1), QStringLiteral("Винт %1").arg(id)) << boxes.join("\n").toStdString();
        // A new row whose key is typed last.
        d->Append();
        d->FieldByName("NAME")->SetValue(QStringLiteral("Новая"));
        TypeInto(w, g->Model()->CurrentRow(), "ID", QString::number(id));
        s.Press();
        QApplication::processEvents();
        EXPECT_EQ(d->State(), dsBrowse);
        EXPECT_EQ(ServerName(id), "Новая") << boxes.join("\n").toStdString();
        ++id;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();

    // What the field cannot take.
    d->WorkingTblInfo().Fields.FindByName("ID")->NotNull = true;
    struct TBad {
        bool NewRow;
        const char* Field;
        const char* Typed;
        const char* Message;
    };
    const TBad bads[] = {
        {false, "ID", "1e5", "Поле \"Код\": '1e5' не является целым числом."},
        {false, "ID", "99999999999", "Поле \"Код\": '99999999999' не является целым числом."},
        {false, "GRP", "-", "Поле \"Группа\": '-' не является целым числом."},
        {true, "NAME", "Без кода", "Таблица:  GOODS\nПоле \"Код\" должно быть заполнено!"},
    };
    const int rows = d->RecordCount();
    for (const TBad& b : bads) {
        SCOPED_TRACE(b.Typed);
        for (const TSave& s : saves) {
            SCOPED_TRACE(s.Name);
            boxes.clear();
            d->First();
            if (b.NewRow)
                d->Append();
            TypeInto(w, g->Model()->CurrentRow(), b.Field, QString::fromUtf8(b.Typed));
            s.Press();
            QApplication::processEvents();
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].endsWith(QString::fromUtf8(b.Message))) << boxes[0].toStdString();
            EXPECT_EQ(d->State(), b.NewRow ? dsInsert : dsEdit);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS WHERE ID = 1 AND GRP = 1").toInt(), 1);
            EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), rows);
            if (b.Field == QLatin1String("ID") && s.Name == QLatin1String("Ctrl+S"))
                SaveScreenshot(w, QStringLiteral("tfwnd_refused_%1").arg(QString::fromUtf8(b.Typed)));
            if (g->InplaceEditor())
                QTest::keyClick(g->InplaceEditor(), Qt::Key_Escape);
            g->setFocus();
            QTest::keyClick(g, Qt::Key_Escape);
            EXPECT_EQ(d->State(), dsBrowse);
        }
    }
    SaveScreenshot(w, "tfwnd_edits_saved_and_cancelled");
}

// The window's keys go before the cell editor's: Ctrl+X in an edited cell is
// "Экспорт в MS Excel", not a cut that the next row would save. The editor
// leaves every key of a live command of the window to it (the cell's
// clipboard items too, once the pop-up has shown them), and keeps its own
// keys that no command has.
TEST_F(TfWndForm_, WindowKeysGoBeforeTheCellEditor)
{
    TTfWndForm* w = OpenActive(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TXTable* d = w->DataSet();
    TXDBGrid* g = w->Grid();
    int excel = 0;
    int dbf = 0;
    THookScope<ITfExcelExport> excelScope([&](QObject* window, TXTable& table) {
        ++excel;
        EXPECT_EQ(window, w);
        EXPECT_EQ(&table, d);
    });
    THookScope<ITfDbfExport> dbfScope([&](QObject*, TXTable&) { ++dbf; });
    // F2 opens the editor with the caret after the text; Shift+Home selects it.
    const auto openEditor = [&](int row) -> TXInplaceEdit* {
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(row, ColumnOf(w, "NAME")));
        QTest::keyClick(g, Qt::Key_F2);
        if (TXInplaceEdit* editor = g->InplaceEditor())
            QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
        return g->InplaceEditor();
    };

    // The text selected in the editor; the keys as the user presses them.
    d->First();
    TXInplaceEdit* e = openEditor(0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->selectedText(), "Болт");
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(excel, 1) << "the export's dialog is reached";
    ASSERT_EQ(g->InplaceEditor(), e);
    EXPECT_EQ(e->text(), "Болт");
    QTest::keyClick(e, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(dbf, 1);
    EXPECT_EQ(e->text(), "Болт");
    QTest::keyClick(e, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), "Болт") << "nothing posted";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();

    // Before any pop-up has shown the cell's items, Shift+Ins is the
    // editor's own paste, through the grid's gate: the row saves what it pasted.
    d->First();
    e = openEditor(0);
    ASSERT_NE(e, nullptr);
    QApplication::clipboard()->setText(QStringLiteral("Гайка"));
    QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(e->text(), "Гайка");
    QTest::keyClick(e, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), "Гайка") << boxes.join("\n").toStdString();

    // Every key of a command the window runs now, with and without the
    // cell's clipboard items that the pop-up shows while a cell is edited.
    const auto leftToTheWindow = [&](TXInplaceEdit* editor) {
        QStringList keys;
        for (QAction* a : w->actions()) {
            if (!a->isEnabled() || !a->isVisible())
                continue;
            for (const QKeySequence& k : a->shortcuts()) {
                QKeyEvent over(QEvent::ShortcutOverride, k[0].key(), k[0].keyboardModifiers());
                over.ignore();
                QApplication::sendEvent(editor, &over);
                EXPECT_FALSE(over.isAccepted()) << a->objectName().toStdString() << " " << k.toString().toStdString();
                keys << k.toString();
            }
        }
        return keys;
    };
    d->First();
    e = openEditor(0);
    ASSERT_NE(e, nullptr);
    const QStringList keys = leftToTheWindow(e);
    for (const char* key : {"Ctrl+X", "Ctrl+B", "Esc", "Ctrl+S", "Ctrl+N", "F4", "F8"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key;
    QApplication::clipboard()->setText(QStringLiteral("Шуруп"));
    emit w->PopupMenu()->aboutToShow();
    const QStringList cellKeys = leftToTheWindow(e);
    for (const char* key : {"Shift+Del", "Ctrl+Ins", "Shift+Ins", "Del"})
        EXPECT_TRUE(cellKeys.contains(QString::fromLatin1(key))) << key;
    // Once the pop-up has gone, the row commands' keys are the window's again.
    emit w->PopupMenu()->aboutToHide();
    const QStringList afterPopup = leftToTheWindow(e);
    for (const char* key : {"Ctrl+N", "F4", "Shift+Ins"})
        EXPECT_TRUE(afterPopup.contains(QString::fromLatin1(key))) << key;
    // The window's "Вставить" (Shift+Ins) and "Удалить" (Del) edit the cell
    // through the grid's gates, and the row takes what they left.
    QSignalSpy pasted(w->Action(QStringLiteral("miPaste")), &QAction::triggered);
    QSignalSpy deleted(w->Action(QStringLiteral("miDel")), &QAction::triggered);
    QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(pasted.size(), 1);
    EXPECT_EQ(e->text(), "Шуруп");
    QTest::keyClick(e, Qt::Key_Home);
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(deleted.size(), 1);
    EXPECT_EQ(e->text(), "уруп");
    QTest::keyClick(e, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), "уруп") << boxes.join("\n").toStdString();

    // The editor's own keys: no command of the window has them.
    d->First();
    e = openEditor(0);
    ASSERT_NE(e, nullptr);
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "уруп");
    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "урупуруп");
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "урупуру");
    QTest::keyClick(e, Qt::Key_Escape);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), "уруп");
    EXPECT_EQ(excel, 1);
    EXPECT_EQ(dbf, 1);

    // The key of a closed export does nothing: no export, and no cut that
    // the next row would save.
    w->Action(QStringLiteral("MSExcel"))->setEnabled(false);
    d->First();
    e = openEditor(0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->selectedText(), "уруп");
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(excel, 1);
    EXPECT_EQ(e->text(), "уруп");
    QTest::keyClick(e, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), "уруп");

    // A right click in the editor brings the window's pop-up with the cell's
    // items, not the line edit's own menu; what its "Вставить" put in is saved.
    d->First();
    e = openEditor(0);
    ASSERT_NE(e, nullptr);
    QApplication::clipboard()->setText(QStringLiteral("Винт"));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), e->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(e, &menu);
    ASSERT_TRUE(w->PopupMenu()->isVisible());
    QAction* paste = w->Action(QStringLiteral("miPaste"));
    EXPECT_TRUE(paste->isVisible() && paste->isEnabled());
    SaveScreenshot(w->PopupMenu(), "tfwnd_popup_over_the_cell_editor");
    paste->trigger();
    w->PopupMenu()->close();
    ASSERT_EQ(g->InplaceEditor(), e);
    EXPECT_EQ(e->text(), "Винт");
    QTest::keyClick(e, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), "Винт") << boxes.join("\n").toStdString();

    // A text dropped on the cell is saved with the row as well.
    d->First();
    e = openEditor(0);
    ASSERT_NE(e, nullptr);
    QMimeData dropped;
    dropped.setText(QStringLiteral("Шайба"));
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // Straight to the editor: the application hands a drop only to the
    // target of a drag in progress.
    static_cast<QObject*>(e)->event(&drop);
    EXPECT_TRUE(e->text().contains("Шайба")) << e->text().toStdString();
    const QString withDrop = e->text();
    QTest::keyClick(e, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), withDrop) << boxes.join("\n").toStdString();

    // The keys follow the clipboard and the selection as they are when
    // pressed, not as the pop-up last showed them: after a pop-up with an
    // empty clipboard Shift+Ins pastes what the clipboard holds now, after
    // one shown with nothing selected Ctrl+Ins copies the selection.
    // The pop-up over the editor: whether the item shows greyed.
    const auto greyedInPopup = [&](TXInplaceEdit* editor, const char* item) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), editor->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(editor, &menu);
        EXPECT_TRUE(w->PopupMenu()->isVisible());
        const QAction* action = w->Action(QString::fromLatin1(item));
        const bool greyed = action->isVisible() && !action->isEnabled();
        w->PopupMenu()->close();
        QApplication::processEvents();
        return greyed;
    };
    d->First();
    e = openEditor(0);
    ASSERT_NE(e, nullptr);
    QApplication::clipboard()->clear();
    EXPECT_TRUE(greyedInPopup(e, "miPaste"));
    QApplication::clipboard()->setText(QStringLiteral("Саморез"));
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(e->text(), "Саморез");
    QTest::keyClick(e, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), "Саморез") << boxes.join("\n").toStdString();

    d->First();
    e = openEditor(0);
    ASSERT_NE(e, nullptr);
    e->deselect();
    EXPECT_TRUE(greyedInPopup(e, "miCopy"));
    e->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(e, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Саморез");
    e->setSelection(0, 4);
    QTest::keyClick(e, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Само") << "Shift+Del cuts";
    EXPECT_EQ(e->text(), "рез");
    QTest::keyClick(e, Qt::Key_Escape);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(ServerName(1), "Саморез");
}

// A window closed while its cell editor holds typed text saves the text as
// Enter would have: by the window's own close (Alt+F4, its title's button)
// and by "Закрыть форму"; a text the field refuses is told and keeps the
// window open with the row in editing.
TEST_F(TfWndForm_, ClosingSavesTheCellBeingTyped)
{
    const TTfItemPtr item = Form("F1", "GOODS");
    struct TClose {
        const char* Name;
        std::function<void(TTfWndForm*)> Close;
    };
    const TClose closes[] = {
        {"the window's close", [](TTfWndForm* w) { w->windowHandle()->close(); }},
        {"Закрыть форму", [](TTfWndForm* w) { w->Button("CloseBtn")->click(); }},
    };
    QString name = ServerName(15);
    ASSERT_EQ(name, "Шайба");
    int n = 0;
    for (const TClose& c : closes) {
        SCOPED_TRACE(c.Name);
        TTfWndForm* w = OpenActive(item);
        ASSERT_TRUE(w);
        const QString typed = QStringLiteral(" тест%1").arg(++n);
        // The third row, "Наименование".
        TypeAtEnd(w, 2, "NAME", typed);
        ASSERT_EQ(w->Grid()->InplaceEditor()->text(), name + typed);
        c.Close(w);
        QApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->DataSet() && w->DataSet()->Active());
        name += typed;
        EXPECT_EQ(ServerName(15), name) << boxes.join("\n").toStdString();
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();

    // Opened again, the form shows what was typed; a text its field cannot
    // take keeps the window, and the table keeps what it had.
    TTfWndForm* w = OpenActive(item);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Grid()->Model()->CellText(2, ColumnOf(w, "NAME")), name);
    for (const TClose& c : closes) {
        SCOPED_TRACE(c.Name);
        boxes.clear();
        TypeAtEnd(w, 2, "GRP", QStringLiteral("-"));
        c.Close(w);
        QApplication::processEvents();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].endsWith("Поле \"Группа\": '2-' не является целым числом.")) << boxes[0].toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->DataSet()->State(), dsEdit);
        EXPECT_EQ(Db.Scalar("SELECT GRP FROM GOODS WHERE ID = 15").toInt(), 2);
        UndoTheRow(w);
        EXPECT_EQ(w->DataSet()->State(), dsBrowse);
    }
    boxes.clear();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    EXPECT_EQ(ServerName(15), name);
}

// The pop-ups from the keyboard, at the focus (the current cell, the
// caret): Shift+F10 and the Menu key open the pop-up of what has the focus;
// F10 opens an edit field's own pop-up, and over the grid the window's menu
// "Правка".
TEST_F(TfWndForm_, PopupsFromTheKeyboard)
{
    TTfWndForm* w = OpenActive(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TXDBGrid* g = w->Grid();
    w->StartSubFilter("NAME");
    auto* filter = w->findChild<TXTableFilterPanel*>("SubFilterPanel");
    ASSERT_TRUE(filter);
    QMenu* edit = w->findChild<QMenuBar*>("MainMenu1")->actions().value(0)->menu();
    ASSERT_TRUE(edit);

    enum TWhere { Grid, Editor, Filter };
    // The focus as the user gives it; the control that has it.
    const auto focusOn = [&](TWhere where) -> QWidget* {
        // Offscreen the closed pop-up gives the activation back to no one.
        QApplication::setActiveWindow(w);
        if (where == Filter) {
            filter->Edit()->setFocus();
            if (filter->Edit()->text().isEmpty())
                filter->Edit()->setText("Гай");
            filter->Edit()->setCursorPosition(1);
            return filter->Edit();
        }
        if (g->InplaceEditor())
            QTest::keyClick(g->InplaceEditor(), Qt::Key_Escape);
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(0, ColumnOf(w, "NAME")));
        if (where == Grid)
            return g;
        QTest::keyClick(g, Qt::Key_F2);
        TXInplaceEdit* e = g->InplaceEditor();
        EXPECT_NE(e, nullptr);
        if (e)
            e->setCursorPosition(2);
        return e;
    };
    // Where a keyboard pop-up belongs: the current cell's middle, the caret's.
    const auto focusPoint = [&](TWhere where) {
        if (where == Grid)
            return g->viewport()->mapToGlobal(g->visualRect(g->currentIndex()).center());
        QLineEdit* e = where == Filter ? filter->Edit() : static_cast<QLineEdit*>(g->InplaceEditor());
        return e->mapToGlobal(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
    };
    // The Menu key as the window system hands it over: a keyboard
    // context-menu event to the window, which the focused control takes.
    const auto menuKey = [&](QWidget*) {
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(w->windowHandle(), &key);
    };
    const auto shiftF10 = [](QWidget* focus) { QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier); };
    const auto f10 = [](QWidget* focus) { QTest::keyClick(focus, Qt::Key_F10); };
    struct TCase {
        const char* Name;
        TWhere Where;
        std::function<void(QWidget*)> Press;
        bool WindowMenu;  // "Правка", else the focused control's pop-up
    };
    const TCase cases[] = {
        {"Shift+F10 over the grid", Grid, shiftF10, false},
        {"the Menu key over the grid", Grid, menuKey, false},
        {"F10 over the grid", Grid, f10, true},
        {"Shift+F10 in a cell editor", Editor, shiftF10, false},
        {"the Menu key in a cell editor", Editor, menuKey, false},
        {"F10 in a cell editor", Editor, f10, false},
        {"Shift+F10 in the filter field", Filter, shiftF10, false},
        {"the Menu key in the filter field", Filter, menuKey, false},
        {"F10 in the filter field", Filter, f10, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget* focus = focusOn(c.Where);
        ASSERT_TRUE(focus);
        ASSERT_EQ(QApplication::focusWidget(), focus);
        const QPoint at = focusPoint(c.Where);
        c.Press(focus);
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!shown) {
            ADD_FAILURE() << "no pop-up";
            continue;
        }
        if (c.WindowMenu) {
            EXPECT_EQ(shown, edit);
        } else if (c.Where == Filter) {
            EXPECT_EQ(shown->actions().last()->text(), "Сбросить фильтр");
            EXPECT_TRUE(shown->actions().last()->isEnabled());
            EXPECT_EQ(shown->pos(), at);
        } else {
            EXPECT_EQ(shown, w->PopupMenu());
            // Over a cell editor the pop-up has the cell's clipboard items.
            EXPECT_EQ(w->Action(QStringLiteral("miCopy"))->isVisible(), c.Where == Editor);
            EXPECT_EQ(shown->pos(), at);
        }
        const QMap<QString, QString> pictures = {{"F10 over the grid", "tfwnd_f10_over_the_grid"},
                                                 {"Shift+F10 in a cell editor", "tfwnd_shift_f10_in_a_cell_editor"},
                                                 {"Shift+F10 in the filter field", "tfwnd_shift_f10_in_the_filter_field"}};
        if (const QString picture = pictures.value(QString::fromUtf8(c.Name)); !picture.isEmpty()) {
            SaveScreenshot(shown, picture);
            SaveScreenScreenshot(picture + "_screen");
        }
        shown->close();
        QApplication::processEvents();
    }
    if (g->InplaceEditor())
        QTest::keyClick(g->InplaceEditor(), Qt::Key_Escape);
}

namespace {

// What Qt says aloud while a test runs (an ambiguous key among them).
class TQtWarnings {
public:
    TQtWarnings() { s_seen = &Seen, m_previous = qInstallMessageHandler(&Handler); }
    ~TQtWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_seen = nullptr;
    }
    TQtWarnings(const TQtWarnings&) = delete;
    TQtWarnings& operator=(const TQtWarnings&) = delete;
    QStringList Seen;

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_seen)
            *s_seen << message;
    }
    static inline QStringList* s_seen = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// The keys as the window system hands them: to the focused control.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the keyboard";
    QTest::keyClick(focus, key, modifiers);
}

// The control of the window that has its keyboard, else the window.
QWidget* FocusIn(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
}

// The event loop turned until the condition holds; the bound is only for a
// fault, far past any machine's time.
template <class F>
bool WaitFor(F done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

}  // namespace

// Alt+F6 is the window's "Подстрочный фильтр" alone: pressed again over
// another column it moves the filter there. The switch's "Фильтр..." shows
// the key (and "Поиск..." Ctrl+F) without claiming it: two holders left the
// key to neither.
TEST_F(TfWndForm_, AltF6MovesTheFilterToTheGridsColumn)
{
    TTfWndForm* w = OpenActive(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TXDBGrid* g = w->Grid();
    auto* panel = w->findChild<TXTableFilterPanel*>("SubFilterPanel");
    ASSERT_TRUE(panel);
    TQtWarnings warnings;
    g->setFocus();
    g->setCurrentIndex(g->Model()->index(0, ColumnOf(w, "NAME")));
    const struct {
        const char* Field;
        const char* Caption;
    } steps[] = {{"NAME", "Наименование"}, {"GRP", "Группа"}, {"ID", "Код"}, {"NAME", "Наименование"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Field);
        // Back in the grid, to the column by the arrows.
        g->setFocus();
        while (g->currentIndex().column() < ColumnOf(w, s.Field))
            PressKey(Qt::Key_Right);
        while (g->currentIndex().column() > ColumnOf(w, s.Field))
            PressKey(Qt::Key_Left);
        PressKey(Qt::Key_F6, Qt::AltModifier);
        EXPECT_EQ(w->SubFilterText(), QStringLiteral("фильтр по '%1'").arg(QString::fromUtf8(s.Caption)));
        EXPECT_EQ(QApplication::focusWidget(), panel->Edit());
        if (QLatin1String(s.Field) == QLatin1String("GRP"))
            SaveScreenshot(w, "tfwnd_alt_f6_on_another_column");
    }
    // The switch's menu still names the keys.
    QMenu* modes = w->findChild<TSearchAndFilterPanel*>("SearchAndFilterPanel")->ModeMenu();
    EXPECT_EQ(modes->actions().at(0)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(modes->actions().at(1)->shortcut(), QKeySequence(QStringLiteral("Alt+F6")));
    for (const QString& said : warnings.Seen)
        EXPECT_FALSE(said.contains("Ambiguous")) << said.toStdString();
}

// The keyboard comes back where it was: after an information box (the
// search's "Нет больше записей"), answered by Enter or Esc, the grid has it
// again, not the first tool button, which Space would press; F10 selects
// "Правка" and Esc leaves it for the grid, not for the menu bar. Under a
// window manager the keys go through the X server, and the manager gives
// the window its keyboard back when the box is gone.
TEST_F(TfWndForm_, TheKeyboardComesBackToTheGrid)
{
    TTfWndForm* w = OpenActive(Form("F1", "GOODS", [](TTfInfo& info) {
        TCondItem* c = info.Conds.Add();
        c->FieldNames = "GRP";
        c->Caption = "Группа";
    }));
    ASSERT_TRUE(w);
    TXDBGrid* g = w->Grid();
    // The search conditions' dialog answered: the group is 2.
    TAnsweredCondDialogs dialogs;
    dialogs.Cond = [](TCondDialog& d) {
        TCondItem& condition = *d.Work->GetItem(0);
        condition.Operator = coEqual;
        condition.Values.Clear();
        TValueItem::SetText(condition.Values.Add()->Value, QStringLiteral("2"));
        return ConfirmCondDialog(d);
    };
    TServiceScope<ICondDialogs> dialogsScope{&dialogs};
    TCommonWindowsScope windows;
    const auto focusName = [] {
        QWidget* f = QApplication::focusWidget();
        return std::string(f ? f->metaObject()->className() : "none") + " " +
               (f ? f->objectName().toStdString() : std::string());
    };
    g->setFocus();
    g->setCurrentIndex(g->Model()->index(0, ColumnOf(w, "NAME")));
    ASSERT_TRUE(WaitUntilSettled(w));
    ASSERT_EQ(QApplication::focusWidget(), g);
    // F5 finds the first of group 2, Alt+F5 the second, and then none, told
    // by a box, answered by either key.
    for (const Qt::Key answer : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(answer == Qt::Key_Return ? "Enter" : "Esc");
        PressUserKey(Qt::Key_F5);
        EXPECT_EQ(g->currentIndex().row(), 1) << boxes.join("\n").toStdString();
        PressUserKey(Qt::Key_F5, Qt::AltModifier);
        EXPECT_EQ(g->currentIndex().row(), 2);
        ASSERT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        QStringList texts;
        {
            TModalAnswerer<QMessageBox> answerer([&](QMessageBox* box) {
                if (!texts.isEmpty())
                    return;
                texts << box->text();
                EXPECT_TRUE(WaitUntilSettled(box));
                SaveScreenshot(box, "tfwnd_search_box");
                PressUserKey(answer);
            });
            PressUserKey(Qt::Key_F5, Qt::AltModifier);
            TurnUntil([&] { return !texts.isEmpty() && !QApplication::activeModalWidget(); });
        }
        ASSERT_EQ(texts.size(), 1) << boxes.join("\n").toStdString() << " row " << g->currentIndex().row();
        EXPECT_EQ(texts[0], "Нет больше записей,\nсоответствующих условиям поиска!");
        EXPECT_TRUE(WaitUntilSettled(w));
        EXPECT_EQ(QApplication::focusWidget(), g) << focusName();
        SaveScreenScreenshot(QStringLiteral("tfwnd_after_search_box_%1").arg(int(answer), 0, 16));
        // The grid's keys work: Down and Up move the current row.
        const int row = g->currentIndex().row();
        PressUserKey(Qt::Key_Up);
        EXPECT_EQ(g->currentIndex().row(), row - 1);
        PressUserKey(Qt::Key_Down);
        EXPECT_EQ(g->currentIndex().row(), row);
    }
    SaveScreenshot(w, "tfwnd_after_search_box");

    // A box that follows a dialog of the window at once, as the exports tell
    // that they are done: the window manager gives the keyboard back late.
    for (const Qt::Key answer : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(answer == Qt::Key_Return ? "after a dialog, Enter" : "after a dialog, Esc");
        QStringList texts;
        {
            TModalAnswerer<QDialog> answerer([&](QDialog* dialog) {
                if (dialog->property("answered").toBool())
                    return;
                dialog->setProperty("answered", true);
                if (auto* box = qobject_cast<QMessageBox*>(dialog))
                    texts << box->text();
                EXPECT_TRUE(WaitUntilSettled(dialog));
                PressUserKey(qobject_cast<QMessageBox*>(dialog) ? answer : Qt::Key_Escape);
            });
            QDialog settings(w);
            settings.setWindowTitle(QStringLiteral("Экспорт в DBF"));
            auto* field = new QLineEdit(&settings);
            field->setFocus();
            if (settings.exec() == QDialog::Rejected)
                ShowMessageBox(QStringLiteral("Экспорт завершён успешно"), QStringLiteral("Экспорт в DBF"),
                               MB_OK | MB_ICONINFORMATION);
            TurnUntil([&] { return !QApplication::activeModalWidget(); });
        }
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(WaitUntilSettled(w));
        EXPECT_EQ(QApplication::focusWidget(), g) << focusName();
        const int row = g->currentIndex().row();
        PressUserKey(Qt::Key_Up);
        EXPECT_EQ(g->currentIndex().row(), row - 1);
        PressUserKey(Qt::Key_Down);
        EXPECT_EQ(g->currentIndex().row(), row);
    }

    // F10 opens "Правка"; Esc closes it and the grid has the keyboard again
    // (a second Esc is the grid's).
    QMenuBar* bar = w->findChild<QMenuBar*>("MainMenu1");
    ASSERT_TRUE(bar);
    for (const int escapes : {1, 2}) {
        SCOPED_TRACE(escapes);
        PressUserKey(Qt::Key_F10);
        ASSERT_TRUE(TurnUntil([] { return QApplication::activePopupWidget() != nullptr; }))
            << "F10 opens \"Правка\"";
        for (int i = 0; i < escapes; ++i) {
            PressUserKey(Qt::Key_Escape);
            EXPECT_EQ(w->focusWidget(), g)
                << (w->focusWidget() ? w->focusWidget()->metaObject()->className() : "none");
            // Offscreen the closed pop-up gives the activation back to any window.
            if (!UnderAWindowManager() && QApplication::activeWindow() != w)
                QApplication::setActiveWindow(w);
        }
        EXPECT_TRUE(WaitUntilSettled(w));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(bar->activeAction(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), g) << focusName();
        if (escapes == 1)
            SaveScreenshot(w, "tfwnd_f10_esc_back_in_the_grid");
        const int row = g->currentIndex().row();
        PressUserKey(Qt::Key_Up);
        EXPECT_EQ(g->currentIndex().row(), row - 1);
        PressUserKey(Qt::Key_Down);
    }
}

// "Правка" stays after every modal window over the table form: the delete
// question answered "Да" (asked while a cell is edited: the deletion closes
// the cell's editor after the question), "Невозможно открыть таблицу"
// answered "Отменить", "Быстрый подсчет итогов" closed by its button or by
// Esc, the filter dialog's OK. The window is given back late, as a slow
// window manager does (another window takes the activation as the modal one
// closes). Back in front, the window has the keyboard in its grid, and
// "Правка" is drawn and opens by F10 and by a click on it.
TEST_F(TfWndForm_, UnderAWindowManagerTheMenuStaysAfterEveryModalWindow)
{
    TCommonWindowsScope windows;
    TDatabaseWindowsScope databaseWindows;
    RegisterCondDialogWindows();
    const auto condDialogs = qScopeGuard([] { ReleaseCondDialogWindows(); });
    THookScope<IQuickTotalsWindow> totals(
        [](TXTable& d, bool status, bool redraw) { ShowQuickTotalsWindow(&d, status, redraw); });
    for (int i = 0; i < 30; ++i)
        Db.Exec(QStringLiteral("INSERT INTO GOODS VALUES (%1, 'Винт %1', 1, 1)").arg(100 + i));
    TTfWndForm* w = OpenActive(Form("F1", "GOODS", [](TTfInfo& info) {
        TXTotal* total = info.Totals.Add();
        total->Number = 0;
        total->Name = "Сумма";
        total->Expression = "GRP";
        TCondItem* c = info.Conds.Add();
        c->FieldNames = "GRP";
        c->Caption = "Группа";
    }));
    ASSERT_TRUE(w);
    TXDBGrid* g = w->Grid();
    auto* bar = w->findChild<QMenuBar*>("MainMenu1");
    QAction* edit = bar->actions().value(0);
    ASSERT_TRUE(edit && edit->menu());
    // The window the activation goes to while the table form waits for its own.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Другое окно"));
    other.setGeometry(700, 600, 300, 200);
    other.show();
    const auto focusName = [] {
        QWidget* f = QApplication::focusWidget();
        return std::string(f ? f->metaObject()->className() : "none") + " " +
               (f ? f->objectName().toStdString() : std::string());
    };

    enum TClose { ByKey, ByButton };
    const struct {
        const char* Name;
        QString Start;     // the command the user gives, by its key
        const char* Last;  // the class of the last modal window of the road
        TClose Close;      // how the totals window goes
        bool Broken;       // the data set's reading fails
        bool Editing;      // a cell is edited when the command is given
    } roads[] = {
        {"«Удалить запись?» → Да", "F4", "QMessageBox", ByKey, false, true},
        // Read again (Ctrl+R, not offered while a cell is edited).
        {"«Невозможно открыть таблицу» → Отменить", "Ctrl+R", "TfrmEServ", ByKey, true, false},
        {"«Быстрый подсчет итогов» → Закрыть", "Totals", "TfrmXTotCalc", ByButton, false, false},
        {"«Быстрый подсчет итогов» → Esc", "Totals", "TfrmXTotCalc", ByKey, false, false},
        {"the filter dialog's OK", "F6", "TCondFilterForm", ByKey, false, false},
    };
    TServFilter* broken = nullptr;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        w->activateWindow();
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(0, ColumnOf(w, "NAME")));
        ASSERT_TRUE(WaitUntilSettled(w));
        if (road.Broken && !broken)
            broken = w->DataSet()->ServFilters.Add(QStringLiteral("NO_SUCH_COLUMN = 1"));
        if (broken)
            broken->Active = road.Broken;
        // A cell being edited, its text as it was.
        if (road.Editing) {
            PressUserKey(Qt::Key_Return);
            ASSERT_NE(g->InplaceEditor(), nullptr);
        }
        QStringList shown;
        {
            TModalAnswerer<QDialog> answer([&](QDialog* modal) {
                if (modal->property("answered").toBool())
                    return;
                modal->setProperty("answered", true);
                const QString kind = QString::fromLatin1(modal->metaObject()->className());
                shown << kind;
                EXPECT_TRUE(WaitUntilSettled(modal)) << kind.toStdString();
                if (auto* server = qobject_cast<TfrmEServ*>(modal)) {
                    ClickUser(server->btnCancel, server->btnCancel->rect().center());
                } else if (auto* window = qobject_cast<TfrmXTotCalc*>(modal); window && road.Close == ByButton) {
                    ClickUser(window->CloseBtn, window->CloseBtn->rect().center());
                } else {
                    PressUserKey(qobject_cast<TfrmXTotCalc*>(modal) ? Qt::Key_Escape : Qt::Key_Return);
                }
                TurnUntil([&] { return !modal->isVisible(); });
                if (kind == QLatin1String(road.Last)) {
                    other.activateWindow();
                    EXPECT_TRUE(WaitUntilSettled(&other));
                }
            });
            if (road.Start == QLatin1String("Totals")) {
                // The tool button, by the mouse: it takes no keyboard.
                QToolButton* button = w->Button("TotalsBtn");
                ASSERT_TRUE(button && button->isEnabled());
                ClickUser(button, button->rect().center());
            } else if (road.Start == QLatin1String("Ctrl+R")) {
                PressUserKey(Qt::Key_R, Qt::ControlModifier);
            } else {
                PressUserKey(road.Start == QLatin1String("F4") ? Qt::Key_F4 : Qt::Key_F6);
            }
            TurnUntil([&] { return shown.contains(QLatin1String(road.Last)) && !QApplication::activeModalWidget(); });
        }
        ASSERT_TRUE(shown.contains(QLatin1String(road.Last))) << shown.join(", ").toStdString();
        EXPECT_EQ(g->InplaceEditor(), nullptr);
        if (road.Broken)
            EXPECT_EQ(shown, (QStringList{"QMessageBox", "TfrmEServ"}));
        // The window manager gives the window back.
        w->activateWindow();
        ASSERT_TRUE(WaitUntilSettled(w));
        EXPECT_EQ(QApplication::focusWidget(), g) << focusName();
        SaveScreenshot(w, QStringLiteral("tfwnd_menu_after_%1").arg(int(&road - roads)));
        ExpectWindowMenuAnswers(w, bar, edit, g);
        if (w->DataSet()->State() != dsBrowse)
            UndoTheRow(w);
    }
    if (broken)
        broken->Active = false;
}

// Enter and F2 open the cell's editor with its text kept and the caret after
// it: typing adds to the text. Enter in the editor writes it.
TEST_F(TfWndForm_, EnterEditsTheCellsText)
{
    TTfWndForm* w = OpenActive(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TXDBGrid* g = w->Grid();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        SCOPED_TRACE(key);
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(0, ColumnOf(w, "NAME")));
        const QString before = ServerName(1);
        PressKey(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        TXInplaceEdit* e = g->InplaceEditor();
        ASSERT_NE(e, nullptr) << "no editor";
        EXPECT_EQ(e->text(), before);
        EXPECT_FALSE(e->hasSelectedText());
        EXPECT_EQ(QApplication::focusWidget(), e);
        QTest::keyClick(e, Qt::Key_Space);
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QStringLiteral("Ж"), Qt::NoModifier);
        EXPECT_EQ(e->text(), before + " Ж");
        if (key == Qt::Key_Return)
            SaveScreenshot(w, "tfwnd_enter_edits_the_text");
        PressKey(Qt::Key_Return);
        EXPECT_EQ(g->InplaceEditor(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), g);
        PressKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(ServerName(1), before + " Ж") << boxes.join("\n").toStdString();
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

// A text its field refuses, on closing, with the boxes on screen: the
// refusal comes once, and the editor stays with what was typed. (The editor
// losing the keyboard to the box wrote the text again: a second box, and the
// editor closed with the cell showing the old value while the row stayed in
// editing.)
TEST_F(TfWndForm_, ARefusedTextOnClosingIsToldOnceAndKept)
{
    TTfWndForm* w = OpenActive(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TXDBGrid* g = w->Grid();
    TCommonWindowsScope windows;
    struct TClose {
        const char* Name;
        std::function<void()> Close;
    };
    const TClose closes[] = {
        {"the window's close", [w] { w->windowHandle()->close(); }},
        {"Закрыть форму", [w] { w->Button("CloseBtn")->click(); }},
    };
    for (const TClose& c : closes) {
        SCOPED_TRACE(c.Name);
        QApplication::setActiveWindow(w);
        TypeAtEnd(w, 2, "GRP", QStringLiteral("-"));
        QStringList texts;
        {
            TModalAnswerer<QMessageBox> answer([&](QMessageBox* box) {
                texts << box->text();
                if (texts.size() == 1)
                    SaveScreenshot(box, "tfwnd_close_refused_text_box");
                QTest::keyClick(FocusIn(box), Qt::Key_Return);
            });
            c.Close();
            WaitFor([&] { return !texts.isEmpty() && !QApplication::activeModalWidget(); });
            QTest::qWait(100);
        }
        ASSERT_EQ(texts.size(), 1) << texts.join("\n|").toStdString();
        EXPECT_TRUE(texts[0].endsWith("Поле \"Группа\": '2-' не является целым числом.")) << texts[0].toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->DataSet()->State(), dsEdit);
        ASSERT_NE(g->InplaceEditor(), nullptr) << "the editor stays";
        EXPECT_EQ(g->InplaceEditor()->text(), "2-");
        EXPECT_EQ(w->focusWidget(), g->InplaceEditor());
        SaveScreenshot(w, "tfwnd_close_refused_text_kept");
        EXPECT_EQ(Db.Scalar("SELECT GRP FROM GOODS WHERE ID = 15").toInt(), 2);
        UndoTheRow(w);
        EXPECT_EQ(w->DataSet()->State(), dsBrowse);
    }
    EXPECT_TRUE(w->close());
}

// A server's refusal on closing (a CHECK constraint, a trigger's exception)
// is told as elsewhere: the program's words first, the engine's own after
// them; the window and the typed value stay.
TEST_F(TfWndForm_, AServersRefusalOnClosingIsToldInTheProgramsWords)
{
    Db.Exec("ALTER TABLE GOODS ADD CONSTRAINT CHK_GOODS_GRP CHECK (GRP < 100)");
    Db.Exec("CREATE EXCEPTION E_NOTE 'Группа 50 закрыта для записи'");
    Db.Exec("CREATE TRIGGER GOODS_BU FOR GOODS BEFORE UPDATE AS BEGIN "
            "IF (NEW.GRP = 50) THEN EXCEPTION E_NOTE; END");
    TTfWndForm* w = OpenActive(Form("F1", "GOODS"));
    ASSERT_TRUE(w);
    TCommonWindowsScope windows;
    TDatabaseWindowsScope databaseWindows;
    const struct {
        const char* Typed;
        const char* Engine;  // what the engine says, after the program's words
    } cases[] = {{"500", "CHK_GOODS_GRP"}, {"50", "Группа 50 закрыта для записи"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        QApplication::setActiveWindow(w);
        TypeInto(w, 2, "GRP", QString::fromUtf8(c.Typed));
        QStringList texts;
        {
            TModalAnswerer<QDialog> answer([&](QDialog* dialog) {
                if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                    texts << box->text();
                    SaveScreenshot(box, QStringLiteral("tfwnd_close_server_refusal_%1").arg(c.Typed));
                    box->button(QMessageBox::Ok)->click();
                } else if (auto* server = qobject_cast<TfrmEServ*>(dialog)) {
                    texts << server->lbMessage->text();
                    SaveScreenshot(server, QStringLiteral("tfwnd_close_server_refusal_%1").arg(c.Typed));
                    server->btnCancel->click();
                }
            });
            w->windowHandle()->close();
            WaitFor([&] { return !texts.isEmpty() && !QApplication::activeModalWidget(); });
            QTest::qWait(100);
        }
        ASSERT_EQ(texts.size(), 1) << texts.join("\n|").toStdString();
        const QString& text = texts[0];
        EXPECT_TRUE(text.startsWith("Ошибка при модификации данных в таблице 'GOODS'\nТаблица GOODS\n"
                                    "Ошибка сервера базы данных. Сообщение сервера: "))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.Engine))) << text.toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_NE(w->DataSet()->State(), dsBrowse);
        EXPECT_EQ(Db.Scalar("SELECT GRP FROM GOODS WHERE ID = 15").toInt(), 2);
        UndoTheRow(w);
    }
    EXPECT_TRUE(w->close());
}
