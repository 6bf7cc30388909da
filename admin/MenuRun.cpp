// The running main menu: binding it to the main window, building its lines
// and buttons, running an item, the system procedures and the activators.
#include "admin/Activator.h"
#include "admin/AdmUser.h"
#include "admin/BranchData.h"
#include "admin/EventLog.h"
#include "admin/MenuAdmin.h"
#include "admin/ToolPositions.h"
#include "common/Commands.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/WaitBox.h"
#include "common/WindowOpeners.h"
#include "platform/Exception.h"
#include "platform/ShortCut.h"
#include "procedures/BPMan.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "reports/ReportMan.h"
#include "tableforms/TfMan.h"

#include <QCoreApplication>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void Fail(const QString& text)
{
    ShowErrorBox(text, u"Ошибка"_s, true);
}

const QString kAddInsGone = u"Надстройки больше не поддерживаются."_s;

QString NotInThisBuild(const QString& caption)
{
    return u"«"_s + caption + u"» в этой сборке программы недоступен."_s;
}

// Catalogue errors while the menu binds are shown and binding goes on.
void ShowLoadError(const QString& heading, const std::exception& e)
{
    QString text = heading;
    const auto* own = dynamic_cast<const Exception*>(&e);
    // EAbort adds no message of its own, yet the box with the heading is still shown.
    const bool silent = dynamic_cast<const EAbort*>(&e) != nullptr;
    const QString message = own ? own->Message() : QString::fromUtf8(e.what());
    if (!silent && !message.isEmpty())
        text += u":\n"_s + message;
    ShowMessageBox(text, QString(), MB_OK | MB_ICONEXCLAMATION);
}

// An activator runs whatever the user's level: Run gives it aclFull and skips the refusal, but
// still looks the rights up because the handler receives AccessParam.
bool NeedsLevel(const TCustMenuItem& item) { return item.ActionKind != makActivator; }

// Turns one level into lines and calls itself for each submenu. editorLine and notes are shared by
// the whole walk, while parent is the caller's unfinished line, null at the top.
void BuildLines(const TCustMenuItems& level, const TMainMenuInput& input, std::vector<TMenuLine>& lines,
                TMenuLine* parent, bool& editorLine, QStringList& notes)
{
    for (int i = 0; i < level.Count(); ++i) {
        TCustMenuItem* item = level.GetItem(i);
        if (!item)
            continue;
        TMenuLine line;
        line.Item = item;
        line.Caption = item->Caption;
        line.Separator = item->Caption == u"-"_s;
        if (!item->ShortCut.trimmed().isEmpty()) {
            // A zero key means the text was not understood: the line is still built, only without
            // a shortcut, and a note is left for the log. A recognised key is written back in the
            // form ShortCutToText gives it.
            const uint16_t key = TextToShortCut(item->ShortCut);
            if (key)
                line.ShortCut = ShortCutToText(key);
            else
                notes << u"Пункт меню «"_s + item->Caption + u"»: сочетание клавиш «"_s + item->ShortCut
                             + u"» не распознано и не назначено"_s;
        }
        // Level 2 disables the line but does not hide it; hiding comes from Hidden alone. Without
        // a Level callback the line is enabled.
        line.Enabled = !input.Level || input.Level(*item) != 2;
        // A rescue for administrators only: for anyone else the rights decide.
        if (input.MAAccess && input.Administrator && RunsMenuEditor(*item)) {
            line.Enabled = true;
            // The parent's own level was applied before the recursion began, so this override
            // stands and the submenu can be opened.
            if (parent)
                parent->Enabled = true;
        }
        line.Visible = !item->Hidden;
        line.WindowList = item->WindowMenu;
        // Only an item without a submenu counts as the editor's line. It counts even when hidden
        // or disabled, and BuildMainMenuModel then adds no extra line.
        if (item->SubItems)
            BuildLines(*item->SubItems, input, line.Lines, &line, editorLine, notes);
        else if (RunsMenuEditor(*item))
            editorLine = true;
        // Pushed only when finished: the recursion fills line.Lines and may enable the line
        // through its address, and the move takes the children along.
        lines.push_back(std::move(line));
    }
}

}  // namespace

bool RunsMenuEditor(const TCustMenuItem& item)
{
    return item.ActionKind == makSystemProcedure && item.SystemProcedure == 1;
}

// Returns 1 when the item is found and open to the user, 0 when found with level 2, and -1 when
// not reached. The match is by Code, depth first, so the first item with that code decides.
int FindAccessibleItem(const TCustMenuItems& level, const TCustMenuItem& item, const TMenuItemLevel& access)
{
    for (int i = 0; i < level.Count(); ++i) {
        const TCustMenuItem* e = level.GetItem(i);
        if (!e)
            continue;
        const int lvl = access ? access(*e) : 0;
        if (e->Code == item.Code)
            return lvl != 2 ? 1 : 0;
        // A barred submenu is not entered. An open item that lies only under a submenu of level 2
        // therefore gives -1, not 1, which is why callers compare with 1 and do not test for
        // non-zero.
        if (lvl == 2)
            continue;
        if (e->SubItems) {
            const int found = FindAccessibleItem(*e->SubItems, item, access);
            // Zero ends the search as well: the item was found and refused, so later levels are
            // not tried.
            if (found >= 0)
                return found;
        }
    }
    return -1;
}

// Builds the lines first, then the buttons of both panels, and last the administrator's extra
// line. It touches no window and takes rights, button counts and switches from input alone.
TMainMenuModel BuildMainMenuModel(const TCustMenuItems& items, const TMainMenuInput& input)
{
    TMainMenuModel model;
    bool editorLine = false;
    BuildLines(items, input, model.Lines, nullptr, editorLine, model.Notes);

    TMenuItemList buttons;
    CollectAllToolButtons(items, buttons);
    SortByToolPosition(buttons);
    for (TCustMenuItem* item : buttons) {
        const int p = item->ToolPanel;
        if (p != 0 && p != 1)
            continue;
        auto& taken = model.Buttons[p];
        // Only accepted buttons use up places. With two places and the sorted items A, B, C, where
        // A is barred, the panel gets B and C.
        if (int(taken.size()) >= input.ButtonCount[p])
            continue;
        // The whole path is checked, not just the item's own level: a button for an item inside a
        // barred submenu is left out.
        if (FindAccessibleItem(items, *item, input.Level) == 1)
            taken.push_back(item);
    }

    // Keeps the editor within an administrator's reach when no item runs it. This line has no menu
    // item behind it, so RunsEditor marks it instead.
    if (!editorLine && input.Administrator) {
        TMenuLine line;
        line.Caption = SystemProcedureCaption(1);
        line.RunsEditor = true;
        model.Lines.push_back(std::move(line));
    }
    return model;
}

// ---------------------------------------------------------------- binding

void TMenuAdmin::Init(IMainMenuView* mainForm)
{
    if (Initialized)
        return;
    // Set before loading, so a nested call returns at once. RunEditor clears it to make the whole
    // sequence run again.
    Initialized = true;
    MainForm = mainForm;
    // An error here passes to the caller and the menu is not built, unlike the query and procedure
    // errors below, which are shown and let the binding go on.
    Load(true);
    try {
        GlobalQueryMan().Reload();
    } catch (const std::exception& e) {
        ShowLoadError(u"Ошибка загрузки перечня запросов"_s, e);
    }
    try {
        GlobalBPMan().Refresh();
    } catch (const std::exception& e) {
        ShowLoadError(u"Ошибка загрузки бизнес-процедур"_s, e);
    }
    BuildMainMenu();
}

// The single source of levels for the menu lines, the buttons and the editor check. ItemAccess,
// when set, replaces the user's rights entirely.
int TMenuAdmin::ItemLevel(const TCustMenuItem& item)
{
    TAcsUser access;
    if (ItemAccess)
        ItemAccess(item, access);
    else
        AdmUser().GetMenuItemAccess(item, access);
    return access.Level;
}

void TMenuAdmin::BuildMainMenu()
{
    if (!MainForm || !MainForm->HasMainMenu())
        return;
    TMainMenuInput input;
    input.Level = [this](const TCustMenuItem& item) { return ItemLevel(item); };
    input.ButtonCount[0] = MainForm->ToolButtonCount(0);
    input.ButtonCount[1] = MainForm->ToolButtonCount(1);
    input.Administrator = AdmUser().Current.UserType == 1;
    input.MAAccess = SessionSwitches().MAAccess;
    // The lines and buttons hold plain pointers to items of m_items, so the model has to be
    // rebuilt whenever those items are replaced.
    m_mainMenu = BuildMainMenuModel(m_items, input);
    for (const QString& note : m_mainMenu.Notes)
        qWarning("%s", qUtf8Printable(note));
    MainForm->ShowMainMenu(m_mainMenu);
}

void TMenuAdmin::RunEditor()
{
    // The line may be stale or reached by a key: the right is checked again.
    const bool rescue = SessionSwitches().MAAccess && AdmUser().Current.UserType == 1;
    bool allowed = rescue;
    if (!allowed) {
        std::vector<const TCustMenuItem*> editors;
        // Gathers editor items by the same rule as BuildLines: one that has a submenu is descended
        // into and not counted itself.
        std::function<void(const TCustMenuItems&)> walk = [&](const TCustMenuItems& level) {
            for (int i = 0; i < level.Count(); ++i)
                if (const TCustMenuItem* e = level.GetItem(i)) {
                    if (e->SubItems)
                        walk(*e->SubItems);
                    else if (RunsMenuEditor(*e))
                        editors.push_back(e);
                }
        };
        walk(m_items);
        const TMenuItemLevel level = [this](const TCustMenuItem& item) { return ItemLevel(item); };
        // One reachable editor item is enough, even if others are barred.
        for (const TCustMenuItem* e : editors)
            allowed = allowed || FindAccessibleItem(m_items, *e, level) == 1;
        // Without such a line the extra one serves administrators only.
        if (editors.empty())
            allowed = AdmUser().Current.UserType == 1;
    }
    if (!allowed) {
        Fail(u"Администрирование меню вам недоступно"_s);
        return;
    }
    IMenuEditor* editor = TService<IMenuEditor>::Find();
    if (!editor) {
        ShowMessageBox(NotInThisBuild(SystemProcedureCaption(1)), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    SetHourglassCursor();
    // Clearing the flag makes Init reload the items, queries and procedures and rebuild the menu,
    // so the editor starts from freshly loaded data.
    Initialized = false;
    Init(MainForm);
    // The users are reloaded before the editor opens, since it also edits their access records,
    // and cleared once it returns. The menu rights are then loaded again, so later checks see what
    // was saved.
    AdmUser().ReloadUsers();
    editor->EditMenu(*this);
    AdmUser().ClearUsers();
    AdmUser().LoadMenuRights();
}

void TMenuAdmin::CloseAllMdiChildren()
{
    if (MainForm)
        MainForm->CloseAllChildWindows();
}

// ---------------------------------------------------------------- running

void TMenuAdmin::RunItem(TCustMenuItem& item)
{
    Run(item, TLaunch::Menu);
}

QString TMenuAdmin::RunAction(TCustMenuItem& action)
{
    return Run(action, TLaunch::Action);
}

// The common path of both launches. Menu looks up and enforces the user's rights; Action skips
// them, opens windows modally and returns a procedure's result. In all other cases the returned
// string is empty.
QString TMenuAdmin::Run(TCustMenuItem& item, TLaunch launch)
{
    TAcsUser access;
    if (launch == TLaunch::Menu) {
        if (ItemAccess)
            ItemAccess(item, access);
        else
            AdmUser().GetMenuItemAccess(item, access);
        if (!NeedsLevel(item))
            access.Level = aclFull;
    }
    {
        // Written before the rights are checked, so a refused click is logged too.
        const TMenuClickEvent event(item.Caption);
        GlobalEventLog().WriteEvent(&event);
    }
    // The line was built before the rights changed: they are asked again.
    // The administrator's rescue line is the editor's to check (RunEditor).
    const bool rescue = RunsMenuEditor(item) && SessionSwitches().MAAccess && AdmUser().Current.UserType == 1;
    if (launch == TLaunch::Menu && NeedsLevel(item) && access.Level == aclNone && !rescue) {
        Fail(u"Пункт меню «"_s + item.Caption + u"» вам недоступен"_s);
        return {};
    }

    switch (item.ActionKind) {
    case makSystemProcedure:
        RunSystemProcedure(item.SystemProcedure);
        break;
    case makTableForm:
        RunTableForm(item, launch, access);
        break;
    case makActivator: {
        if (item.ActivatorName.isEmpty()) {
            Fail(u"В настройке пункта меню не задано имя активатора"_s);
            break;
        }
        TActivator* activator = FindActivator(item.ActivatorName);
        if (!activator) {
            Fail(u"Не найден активатор с именем:  "_s + item.ActivatorName);
            break;
        }
        // An activator without a handler is passed over without a message.
        if (!activator->OnActivate)
            break;
        try {
            // The handler's errors are shown here and go no further; the other kinds have no such
            // catch in this method, so their errors reach the caller.
            activator->OnActivate(activator, item.ActivatorParam, access.AccessParam);
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
        break;
    }
    case makReport: {
        if (item.ReportAlias.isEmpty()) {
            Fail(u"В настройке пункта меню не задан псевдоним отчета"_s);
            break;
        }
        // The report manager is made on first use. It is fetched again afterwards, and if there is
        // still none the user gets the same message as for an unknown report.
        if (!GetReportMan())
            InitReportMan();
        TReportMan* reports = GetReportMan();
        if (!reports || !reports->FindReport(item.ReportAlias)) {
            Fail(u"Нет описания отчета:  "_s + item.ReportAlias);
            break;
        }
        reports->RunReport(nullptr, item.ReportAlias);
        break;
    }
    case makQuery:
        RunQuery(item, launch);
        break;
    case makProcedure: {
        if (item.ProcedureText.isEmpty()) {
            Fail(u"В настройке пункта меню не задан псевдоним процедуры"_s);
            break;
        }
        // The item stores the text of a list line, so the alias has to be taken out before the
        // lookup. Messages show the stored text as it is.
        const QString alias = AliasFromListText(item.ProcedureText);
        TBPMan& procedures = GlobalBPMan();
        if (!procedures.FindInfo(alias)) {
            Fail(u"Нет бизнес-процедуры с псевдонимом "_s + item.ProcedureText);
            break;
        }
        QString result;
        procedures.ExecuteByAlias(alias, nullptr, result, launch == TLaunch::Action, nullptr, nullptr);
        // Only an action has a use for the result; a menu launch drops it.
        if (launch == TLaunch::Action)
            return result;
        break;
    }
    case makAddIn:
        ShowMessageBox(kAddInsGone, QString(), MB_OK);
        break;
    default:
        break;
    }
    return {};
}

void TMenuAdmin::RunTableForm(TCustMenuItem& item, TLaunch launch, const TAcsUser& access)
{
    if (item.TableFormAlias.isEmpty()) {
        Fail(u"В настройке пункта меню не задан псевдоним табличной формы"_s);
        return;
    }
    const TTfItemPtr form = GlobalTfMan().FindItem(item.TableFormAlias);
    if (!form) {
        Fail(u"Нет описания табличной формы:  "_s + item.TableFormAlias);
        return;
    }
    // The description comes from the global manager and may still carry the flags of an earlier
    // launch, so each branch below writes them in both directions. Otherwise a form opened
    // read-only from one item could stay read-only when opened from another with full rights.
    TOpenRequest request;
    request.Kind = TWindowKind::TableForm;
    request.Name = item.TableFormAlias;
    if (launch == TLaunch::Menu) {
        if (access.Level == aclReadOnly) {
            form->ReadOnlyRequest = true;
            form->ReadOnlyReason = u"в соответствии с настройкой прав доступа в главном меню"_s;
        } else {
            form->ReadOnlyRequest = false;
            form->ReadOnlyReason.clear();
        }
        // Access to all branches makes the form read-only even for a user with full rights. It is
        // tested only when the rights have not already done so, which keeps their reason as the
        // one shown.
        if (!form->ReadOnlyRequest && IsAllBranchesMode(item.TableFormAlias)) {
            form->ReadOnlyRequest = true;
            form->ReadOnlyReason = u"доступ ко всем филиалам"_s;
        }
        form->AuthorizationRequest = access.RecordAuth;
        request.Mode = TOpenMode::Window;
        // Run has already enforced the item's level, so the opener is told that the rights are
        // settled.
        request.RightsChecked = true;
    } else {
        // An action carries no looked-up rights: access holds just its defaults here, so it is not
        // consulted.
        form->ReadOnlyRequest = false;
        form->ReadOnlyReason.clear();
        form->AuthorizationRequest = false;
        request.Mode = TOpenMode::Modal;
        request.RightsChecked = true;
    }
    const TOpenResult result = OpenWindow(request);
    // A refusal without a reason is not reported.
    if (result.Refused && !result.Reason.isEmpty())
        Fail(result.Reason);
}

void TMenuAdmin::RunQuery(TCustMenuItem& item, TLaunch launch)
{
    if (item.QueryText.isEmpty()) {
        Fail(u"В настройке пункта меню не задан псевдоним запроса"_s);
        return;
    }
    const QString alias = AliasFromListText(item.QueryText);
    // Looked up by alias, while the messages quote the item's whole text.
    const std::shared_ptr<TQueryInfo> info = GlobalQueryMan().FindQueryInfo(alias, 0);
    if (!info) {
        Fail(u"Нет описания запроса:  "_s + item.QueryText);
        return;
    }
    // A query that returns rows is only opened for viewing, so it leaves before the all-branches
    // check, which concerns queries that change data.
    if (info->ReturnsDataSet) {
        TOpenRequest request;
        request.Kind = TWindowKind::Query;
        request.Name = alias;
        request.Mode = launch == TLaunch::Menu ? TOpenMode::Window : TOpenMode::Modal;
        const TOpenResult result = OpenWindow(request);
        if (result.Refused && !result.Reason.isEmpty())
            Fail(result.Reason);
        return;
    }
    if (IsAllBranchesMode(QString())) {
        ShowMessageBox(u"Запрос "_s + item.QueryText
                           + u" модифицирует данные.\nТакой запрос нельзя выполнять при доступе ко всем филиалам"_s,
                       QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    GlobalQueryMan().ExecuteModifyingQuery(alias, false, false);
}

// ---------------------------------------------------------------- system procedures

QString SystemProcedureCommandId(int number)
{
    // Registration and running must build the same id; number 1 gives "sysproc.1".
    return u"sysproc."_s + QString::number(number);
}

TRegistration RegisterSystemProcedure(int number, std::function<void()> handler)
{
    // A number needs a caption as well as a valid range, because RunSystemProcedure silently
    // ignores numbers without one and the handler could never be reached through it.
    if (number < 1 || number > MaxSystemProcedure || SystemProcedureCaption(number).isEmpty())
        throw ECommandConflict(u"Нет системной процедуры с номером "_s + QString::number(number));
    TCommandDef def;
    def.Id = SystemProcedureCommandId(number);
    def.Caption = SystemProcedureCaption(number);
    def.Handler = std::move(handler);
    return ProgramCommands().Register(std::move(def));
}

TRegistrations RegisterSystemProcedures(std::vector<std::pair<int, std::function<void()>>> procedures)
{
    TRegistrations made;
    // Bound by reference so that each handler is moved out of the vector, not copied.
    for (auto& [number, handler] : procedures)
        made.push_back(RegisterSystemProcedure(number, std::move(handler)));
    return made;
}

void RunSystemProcedure(int number)
{
    const QString caption = SystemProcedureCaption(number);
    // An unknown number does nothing, whereas a known one with no registered handler gets a
    // message.
    if (number < 1 || caption.isEmpty())
        return;
    const QString id = SystemProcedureCommandId(number);
    if (!ProgramCommands().Find(id)) {
        ShowMessageBox(NotInThisBuild(caption), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    ProgramCommands().Run(id);
}

// ---------------------------------------------------------------- activators

TActivator::TActivator(QObject* owner) : QObject(owner) {}

TActivator::~TActivator()
{
    // Nothing is lost by skipping the removal: the list holds QPointers, which become null by
    // themselves, and Activators passes over null entries.
    if (InDesigner || QCoreApplication::closingDown())
        return;
    try {
        GlobalMenuAdmin().UnregisterActivator(this);
    } catch (...) {
        // Leaving the registry never stops the destruction.
    }
}

// The constructor does not register; an activator can be found by name only after this call.
void TActivator::Loaded()
{
    if (!InDesigner)
        GlobalMenuAdmin().RegisterActivator(this);
}

void TMenuAdmin::RegisterActivator(TActivator* activator)
{
    if (activator)
        m_activators.emplace_back(activator);
}

void TMenuAdmin::UnregisterActivator(TActivator* activator)
{
    // A destroyed one is gone from the list too.
    std::erase_if(m_activators, [activator](const QPointer<TActivator>& a) { return !a || a == activator; });
}

// Copies out the living activators in the order of registration. The pointers are plain ones, so
// they should not be kept beyond the activators' lifetime.
std::vector<TActivator*> TMenuAdmin::Activators() const
{
    std::vector<TActivator*> result;
    for (const QPointer<TActivator>& a : m_activators)
        if (a)
            result.push_back(a.data());
    return result;
}

// When objects is given, it runs parallel to lines: the activator at an index belongs to the line
// at the same index.
void TMenuAdmin::FillActivatorList(QStringList& lines, std::vector<TActivator*>* objects) const
{
    lines.clear();
    if (objects)
        objects->clear();
    for (TActivator* a : Activators()) {
        lines << a->objectName() + u" - ["_s + a->Description + u"]"_s;
        if (objects)
            objects->push_back(a);
    }
}

TActivator* TMenuAdmin::FindActivator(const QString& name) const
{
    // The name must match exactly, including case; of several with the same name, the first
    // registered wins.
    for (TActivator* a : Activators())
        if (a->objectName() == name)
            return a;
    return nullptr;
}
