/*
 * Gives a procedure access to the data set it was started for and to the table form and screen
 * form that show it. The maker creates a BP_UsedDataSet, AttachDataSet ties it to the data set and
 * registers the members, and member calls then go through UsedOf to the helpers. A table form is
 * looked for in two places: first the component owning the table, then an embedded control found
 * through the IUsedObjectForms service. The user filter's state is saved on attaching and put back
 * by the destructor.
 */
#include "procedures/BPUsedObject.h"

#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "configbase/TfInfoBase.h"
#include "platform/db/DataSet.h"
#include "procedures/BPError.h"
#include "procedures/BPFieldValue.h"
#include "procedures/BPMemberOf.h"
#include "procedures/BPPrg.h"
#include "procedures/BPValueList.h"
#include "procedures/FileService.h"
#include "procedures/RecordScreenForm.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "tableforms/FormLocks.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

namespace {

const QString UserFilterName = QStringLiteral("ServUserFilter");

BP_UsedDataSet& UsedOf(TClsObject* target)
{
    return MemberTarget<BP_UsedDataSet>(target);
}

TXTable* TableOf(TDataSet* dataSet)
{
    return dynamic_cast<TXTable*>(dataSet);
}

// The object's data set when it is a table; null for others and without one.
TXTable* UsedTable(TClsObject* target)
{
    BP_UsedDataSet& object = UsedOf(target);
    // A closed source raises here, so a null result means only that the object has no data set or
    // one that is not a table.
    if (object.DataSetGone())
        throw Exception(QStringLiteral("Источник данных закрыт"));
    return TableOf(object.DataSet());
}

IUsedTableControl* ControlOf(const TDataSet* dataSet)
{
    IUsedObjectForms* forms = TService<IUsedObjectForms>::Find();
    return forms && dataSet ? forms->ControlOf(dataSet) : nullptr;
}

// The description of the table form showing the data set (component or
// embedded control).
TTfInfo* TfInfoOf(BP_UsedDataSet& object)
{
    TDataSet* dataSet = object.DataSet();
    // The component's description counts only while the component shows this very data set;
    // otherwise the search goes on to the embedded control.
    if (TTfCom* component = object.Component(); component && component->Table == dataSet)
        return component->TfInfo;
    IUsedTableControl* control = ControlOf(dataSet);
    return control ? control->ControlInfo() : nullptr;
}

// Prefers the component's own grid and asks the forms service otherwise. ShowMemo and ShowDetail
// turn a null result into an error, while SetColumnVisible works only with a null one.
QObject* GridOf(BP_UsedDataSet& object)
{
    TDataSet* dataSet = object.DataSet();
    if (!dataSet)
        return nullptr;
    if (TTfCom* component = object.Component(); component && component->Table == dataSet && component->Grid)
        return component->Grid.data();
    IUsedObjectForms* forms = TService<IUsedObjectForms>::Find();
    return forms ? forms->TableGrid(dataSet) : nullptr;
}

// The screen form showing the table's record now, null when none.
IScreenFormRun* ShownScreenForm(TClsObject* target)
{
    TXTable* table = UsedTable(target);
    return table ? ScreenFormShownFor(*table) : nullptr;
}

void ReadPlaceField(TField& field, xVar& result)
{
    if (!ReadTypedFieldValue(field, result))
        result.AssignText(field.AsString());
}

// Text fields of the description: line breaks become blanks (1), values
// longer than the field are cut (2); a change goes back to the field.
int TrimStringFields(TXTable& table)
{
    // Only a record being edited or inserted may have its fields changed; in other states the
    // result is 0.
    if (table.State() != dsEdit && table.State() != dsInsert)
        return 0;
    const TTblInfoBase* info = table.GetTblInfo();
    if (!info)
        return 0;
    int flags = 0;
    for (int i = 0; i < info->Fields.Count(); ++i) {
        const TTblField* described = info->Fields.GetItem(i);
        if (described->FieldType != 1)
            continue;
        TField* field = table.FindField(described->FieldName);
        // The description selects the fields, but the live field must also exist, be writable and
        // hold a string.
        if (!field || field->ReadOnly || field->DataType() != ftString)
            continue;
        QString value = field->AsString();
        const QString before = value;
        if (value.contains(u'\r') || value.contains(u'\n')) {
            // The two-character breaks go first, so that each becomes one blank instead of two.
            // "A\r\nB\r\n" turns into "A B " and the loop below cuts it to "A B". Trailing blanks
            // are removed only from texts that had a line break.
            value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            value.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
            value.replace(u'\r', u' ');
            value.replace(u'\n', u' ');
            while (value.endsWith(u' '))
                value.chop(1);
            flags |= 1;
        }
        // The length is checked after the breaks are replaced, since that can shorten the text
        // enough to fit. With a size of 5, "AB\r\nCDE" (7 characters) becomes "AB CDE" (6), is cut
        // to "AB CD" and adds 2 to the earlier 1, giving 3.
        if (field->Size() > 0 && value.size() > field->Size()) {
            value.truncate(field->Size());
            flags |= 2;
        }
        if (value != before)
            field->SetAsString(value);
    }
    return flags;
}

using TUsedReader = TReadOnlyProp<BP_UsedDataSet>;

class UDS_Caption : public TProperty {
public:
    void GetValue(TClsObject* target, xVar& result) override
    {
        TTfCom* component = UsedOf(target).Component();
        result.AssignText(component ? component->Caption() : QString());
    }
    void SetValue(TClsObject* target, const xVar& value) override
    {
        if (TTfCom* component = UsedOf(target).Component())
            component->SetCaption(value.AsString());
    }
};

// Switches the table's user filter. Reading starts from false and both directions swallow an
// Exception, so a closed data set does not stop the procedure here.
class BP_UserFilterEnabled : public TProperty {
public:
    void GetValue(TClsObject* target, xVar& result) override
    {
        result.AssignBool(false);
        try {
            if (TXTable* table = UsedTable(target))
                result.AssignBool(UserFilterEnabled(*table));
        } catch (const Exception&) {
        }
    }
    void SetValue(TClsObject* target, const xVar& value) override
    {
        // The conversion stays outside the try block, so a value that cannot be read as a boolean
        // still raises.
        const bool on = value.AsBool();
        try {
            if (TXTable* table = UsedTable(target))
                SetUserFilterEnabled(*table, on);
        } catch (const Exception&) {
        }
    }
};

// ShowDetail: the button's slave table form from the grid.
void ShowDetail(TClsObject* target, const QString& name)
{
    if (name.isEmpty())
        RaiseParamError();
    BP_UsedDataSet& object = UsedOf(target);
    TDataSet* dataSet = &DataSetOfObject(object);
    QObject* window = GetTableWindow(dataSet);
    auto* comWindow = dynamic_cast<ITfComWindow*>(window);
    // For a lookup window the call ends without an error, before the button is even looked for.
    if (comWindow && comWindow->IsLookupWindow())
        return;
    TTfInfo* info = TableOf(dataSet) ? TfInfoOf(object) : nullptr;
    if (!info)
        RaiseFuncError(QStringLiteral("Не найдена кнопка ") + name);
    TTfToolItem* button = info->ToolBar.FindItem(name);
    if (!button || button->DetailForm.trimmed().isEmpty())
        RaiseParamError();
    QObject* grid = GridOf(object);
    IUsedTableControl* control = ControlOf(dataSet);
    if ((!window && !control) || !grid)
        RaiseFuncError(QStringLiteral("Метод ShowDetail можно вызывать только для открытой табличной формы"));
    // The slave form is modal when the calling window is visible and not an MDI child. For an
    // embedded control without a window both flags end up false.
    const bool visible = window && window->isWidgetType() && window->property("visible").toBool();
    const bool modal = visible && !(comWindow && comWindow->IsMdiChild());
    TService<IUsedObjectForms>::Get().ShowSlaveForm(grid, *button, modal);
}

// Gives the physical name of the table in the grid at a place of the shown screen form, or an
// empty text when the place has no active grid with a table. Without a screen form only "*" gets a
// non-empty answer, "*" itself.
QString HasTable(TClsObject* target, const QString& place)
{
    BP_UsedDataSet& object = UsedOf(target);
    // A data set that has gone passes this check, so that ShownScreenForm raises the message about
    // the closed source instead of a parameter error.
    if (place.isEmpty() || (!object.DataSet() && !object.DataSetGone()))
        RaiseParamError();
    if (IScreenFormRun* form = ShownScreenForm(target)) {
        TMasOb* places = form->FormPlaces();
        TMesto* found = places ? places->FindMesto(place) : nullptr;
        auto* grid = found ? dynamic_cast<IMasGridControl*>(found->Control) : nullptr;
        if (!grid || !grid->Active() || !grid->Table())
            return QString();
        return grid->Table()->GetPhysicalName();
    }
    return place == u"*" ? place : QString();
}

bool ColumnVisible(BP_UsedDataSet& object, const QString& column)
{
    TTfInfo* info = object.DataSet() ? TfInfoOf(object) : nullptr;
    const TTfColumn* found = info ? info->FindColumn(column) : nullptr;
    return found && !found->HiddenInEdit;
}

// Changes the description, not an open grid: with a grid present the call is ignored, so
// visibility has to be set before the form is opened. An unknown column is ignored too.
void SetColumnVisible(BP_UsedDataSet& object, const QString& column, bool visible)
{
    TTfInfo* info = object.DataSet() ? TfInfoOf(object) : nullptr;
    if (!info || GridOf(object))
        return;
    if (TTfColumn* found = info->FindColumn(column))
        found->HiddenInEdit = !visible;
}

// Takes a chart name, a number and up to three texts, all optional, and hands them to the
// IWebChart service. The result joins the returned code and the output text with a comma: code 0
// with output "abc" gives "0,abc", and without output "0,".
QString ShowChart(TClsObject* target, TValueList& args)
{
    TXTable* table = UsedTable(target);
    if (!table)
        RaiseMethodImplError();
    QString chart = QStringLiteral("bp_charts");
    if (args.Count() > 0) {
        const xVar first = ArgValue(args, 0);
        if (first.IsObject() && first.AsObject().Get() &&
            first.AsObject()->GetTypeName().compare(QStringLiteral("ChartOptions"), Qt::CaseInsensitive) == 0) {
            ShowMessageBox(QStringLiteral("Ok!"), QString(), MB_ICONINFORMATION);
            return QString();
        }
        chart = first.AsString();
    }
    const int n = args.Count() > 1 ? ArgInt(args, 1) : 0;
    const QString t1 = args.Count() > 2 ? ArgText(args, 2) : QString();
    const QString t2 = args.Count() > 3 ? ArgText(args, 3) : QString();
    const QString t3 = args.Count() > 4 ? ArgText(args, 4) : QString();
    BP_UsedDataSet& object = UsedOf(target);
    QObject* grid = GridOf(object);
    TTfCom* component = object.Component();
    if (!grid && !(component && component->TfInfo))
        RaiseFuncError(QStringLiteral("Метод ShowChart можно вызывать только для табличной формы\n"
                                      " - открытой или созданной с помощью TForm"));
    QString output;
    IWebChart& charts = TService<IWebChart>::Get();
    const int code = charts.ShowWebChart(grid, table, t1, chart, n, output, t2, t3);
    return QString::number(code) + u',' + output;
}

// Reports the outcome as text: "NoSF" when no screen form is shown, "NotSaved" when changes remain
// after the save or an inserted record is still unmodified, and an empty text otherwise.
QString SaveScreenForm(TClsObject* target)
{
    IScreenFormRun* form = ShownScreenForm(target);
    if (!form)
        return QStringLiteral("NoSF");
    TXTable* table = UsedTable(target);
    if (form->IsModified()) {
        form->SaveData(true);
        // The form may have gone with the save; ask again.
        form = ScreenFormShownFor(*table);
        // No form left after the save counts as success; one still shown must have no changes
        // left.
        if (form && (form->PlacesModified() || form->IsModified()))
            return QStringLiteral("NotSaved");
        return QString();
    }
    if (table->State() == dsInsert)
        return QStringLiteral("NotSaved");
    form->SaveData(false);
    return QString();
}

QString ReloadScreenForm(TClsObject* target)
{
    IScreenFormReload* reload = TService<IScreenFormReload>::Find();
    if (!reload)
        RaiseMethodImplError();
    IScreenFormRun* form = ShownScreenForm(target);
    TMasOb* places = form ? form->FormPlaces() : nullptr;
    if (!places)
        return QStringLiteral("NoSF");
    reload->Call(*places, *form);
    return QString();
}

}  // namespace

// ------------------------------------------------------------ user filter

bool UserFilterEnabled(const TXTable& table)
{
    // A table without this filter counts as switched on, and since SetUserFilterEnabled does
    // nothing to it, switching it off has no effect.
    const TServFilter* filter = const_cast<TXTable&>(table).ServFilters.Find(UserFilterName);
    return !filter || filter->Active;
}

void SetUserFilterEnabled(TXTable& table, bool on)
{
    if (TServFilter* filter = table.ServFilters.Find(UserFilterName))
        filter->Active = on;
}

bool UserFilterActive(const TXTable& table)
{
    // Stricter than UserFilterEnabled: a missing filter or one with a blank condition gives false
    // here.
    const TServFilter* filter = const_cast<TXTable&>(table).ServFilters.Find(UserFilterName);
    return filter && filter->Active && !filter->Condition.trimmed().isEmpty();
}

// ------------------------------------------------------------ screen-form options

TScrFormOpts::TScrFormOpts(TTfInfo& info, const QString& options, const QString& form, const QString& procedure)
    : m_info(info)
{
    // The letters are matched as capitals and in any order: "RF" sets both ReadOnly and Maximized,
    // "rf" sets neither.
    TTfScreenFormOptions& o = m_info.ScreenFormOptions;
    o.On = true;
    o.ReadOnly = options.contains(u'R');
    o.Maximized = options.contains(u'F');
    o.Alias = form;
    o.ChooserAlias = procedure;
}

TScrFormOpts::~TScrFormOpts()
{
    // Everything returns to the defaults, not to what was there before, so two scopes over one
    // description must not be nested.
    m_info.ScreenFormOptions = TTfScreenFormOptions();
}

namespace {

// Sets the component's "NoCloseTable" for the call; false afterwards.
class TNoCloseTable {
public:
    explicit TNoCloseTable(TTfCom* component) : m_component(component) { component->NoCloseTable = true; }
    ~TNoCloseTable()
    {
        if (m_component)
            m_component->NoCloseTable = false;
    }

private:
    // A guarded pointer, because the component may be destroyed during the call; the destructor
    // then has nothing to reset.
    QPointer<TTfCom> m_component;
};

}  // namespace

// Shows the screen form of the current record, through the component when there is one and through
// the embedded control otherwise. In both branches a handler set for the form is called first
// choice, and ShowRecordScreenForm does the work without one. The result is false when there is no
// table or it is not active; a handler that returns counts as true.
bool ShowScreenFormFromProcedure(BP_UsedDataSet& object, TValueList& args, const QString& memberName)
{
    const QString options = args.Count() > 0 ? ArgText(args, 0) : QString();
    const QString form = args.Count() > 1 ? ArgText(args, 1) : QString();
    const QString procedure = args.Count() > 2 ? ArgText(args, 2) : QString();
    const bool anyText = !options.isEmpty() || !form.isEmpty() || !procedure.isEmpty();
    if (object.DataSetGone())
        throw Exception(QStringLiteral("Источник данных закрыт"));
    TXTable* table = TableOf(object.DataSet());
    if (!table)
        return false;
    if (TTfCom* component = object.Component()) {
        TTfInfo* info = component->TfInfo;
        TXTable* shown = component->Table;
        if (!info || !shown || !shown->Active())
            return false;
        // The two scopes cover both ways of showing the form and undo themselves on every exit,
        // the error below included.
        TScrFormOpts scope(*info, options, form, procedure);
        TNoCloseTable noClose(component);
        if (component->OnCallScrForm()) {
            if (anyText)
                RaiseFuncError(QStringLiteral("Метод ") + memberName +
                               QStringLiteral(" с параметрами нельзя использовать\nдля табличной формы с псевдонимом ") +
                               info->Alias);
            component->OnCallScrForm()(component);
            return true;
        }
        return ShowRecordScreenForm(*shown, *info, false);
    }
    IUsedTableControl* control = ControlOf(table);
    if (!control)
        return false;
    TTfInfo* info = control->ControlInfo();
    if (!control->ControlActive() || !info) {
        ShowMessageBox(QStringLiteral("Таблица не активирована, экранная форма не вызывается"),
                       info ? info->Caption : QString(), MB_ICONINFORMATION);
        return false;
    }
    TScrFormOpts scope(*info, options, form, procedure);
    if (control->HasForeignScreenFormHandler()) {
        if (anyText)
            RaiseFuncError(QStringLiteral("Метод ") + memberName +
                           QStringLiteral(" с параметрами нельзя использовать в этом контексте"));
        control->CallScreenFormHandler();
        return true;
    }
    TXTable* shown = control->ControlTable() ? control->ControlTable() : table;
    return ShowRecordScreenForm(*shown, *info, control->HolderReadOnly());
}

// ------------------------------------------------------------ the object

BP_UsedDataSet::BP_UsedDataSet() = default;

TTfCom* BP_UsedDataSet::Component() const
{
    return DataSetGone() ? nullptr : m_component.data();
}

// The data set is set first, and the component and the filter state are then taken from its table.
// A data set that is not a table has no component and does not get the two filter properties.
void BP_UsedDataSet::AttachDataSet(TDataSet* dataSet)
{
    SetDataSet(dataSet);
    TXTable* table = TableOf(dataSet);
    m_component = table ? table->OwnerForm : nullptr;
    RegisterUsedObjectMembers(this);
    BindDataSetMembers(this);
    m_savedUserFilter = true;
    if (!table)
        return;
    try {
        m_savedUserFilter = UserFilterEnabled(*table);
        AddProperty(this, QStringLiteral("UserFilterEnabled"), new BP_UserFilterEnabled);
        AddProperty(this, QStringLiteral("UserFilterIsActive"), new TUsedReader([](BP_UsedDataSet& o, xVar& r) {
            r.AssignBool(false);
            try {
                if (TXTable* t = TableOf(o.DataSet()))
                    r.AssignBool(UserFilterActive(*t));
            } catch (const Exception&) {
            }
        }));
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

// Puts the user filter back when the procedure left it switched differently. If it was on at the
// start and is off now, true is saved, false is found, and it is switched on again.
BP_UsedDataSet::~BP_UsedDataSet()
{
    TXTable* table = TableOf(DataSet());
    if (!table)
        return;
    try {
        if (UserFilterEnabled(*table) != m_savedUserFilter) {
            SetUserFilterEnabled(*table, m_savedUserFilter);
            // Only a browsing table is read again; during an edit or insert the switch is restored
            // but the rows stay.
            if (table->State() == dsBrowse)
                table->Requery();
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

// Binds member names to the helpers above. Members bound with -1 take a varying number of
// arguments, so ShowChart, AddFile and ShowSFP test the count before reading one.
void RegisterUsedObjectMembers(BP_UsedDataSet* o)
{
    AddExec(o, "ShowMemo", 1, [](TValueList& a, TClsObject* t) {
        QObject* grid = GridOf(UsedOf(t));
        if (!grid)
            RaiseFuncError(QStringLiteral("Метод ShowMemo можно вызывать только для открытой табличной формы"));
        TService<IUsedObjectForms>::Get().ShowMemoEditor(grid, ArgText(a, 0));
    }, QStringLiteral("Вызов редактора многострочного текста"));
    AddExec(o, "ShowDetail", 1, [](TValueList& a, TClsObject* t) { ShowDetail(t, ArgText(a, 0)); },
            QStringLiteral("Вызов подчиненной табличной формы"));
    AddGet(o, "HasTable", 1, [](TValueList& a, TClsObject* t, xVar& r) { r.AssignText(HasTable(t, ArgText(a, 0))); },
           QStringLiteral("Имя таблицы в составе экранной формы"));
    // One name serves two uses: read as a value it tells whether the column is visible, executed
    // with a second argument it sets that.
    class UDS_ColumnVisibility : public TFunction {
    public:
        UDS_ColumnVisibility() : TFunction(QStringLiteral("Управляет видимостью колонок табличной формы"), -1) {}
        void GetValue(TValueList& a, TClsObject* t, xVar& r) override
        {
            r.AssignBool(ColumnVisible(UsedOf(t), ArgText(a, 0)));
        }
        void Execute(TValueList& a, TClsObject* t) override
        {
            if (a.Count() < 2)
                RaiseParamError();
            SetColumnVisible(UsedOf(t), ArgText(a, 0), ArgValue(a, 1).AsBool());
        }
    };
    AddMethod(o, QStringLiteral("ColumnVisibility"), new UDS_ColumnVisibility);
    AddGet(o, "FindFieldByMesto", 1, [](TValueList& a, TClsObject* t, xVar& r) {
        const QString place = ArgText(a, 0);
        if (place.isEmpty())
            RaiseParamError();
        TXTable* table = UsedTable(t);
        if (!table)
            RaiseFuncError(QStringLiteral("Нет табличной формы"));
        TField* field = table->FieldByPlace(place, 0);
        if (!field)
            RaiseFuncError(QStringLiteral("Не найден ЭМОМ '") + place + u'\'');
        ReadPlaceField(*field, r);
    }, QStringLiteral("Поле по месту"));
    AddGetOrExec(o, "ShowChart", -1, [](TValueList& a, TClsObject* t, xVar& r) { r.AssignText(ShowChart(t, a)); });
    AddGet(o, "AskDocflowForAction", 1, [](TValueList& a, TClsObject* t, xVar& r) {
        const int action = ArgInt(a, 0);
        // Other actions are refused before the service is asked. A refusal by the route comes as
        // an exception, so a procedure that gets a value gets 0.
        if (action != 1 && action != 2)
            RaiseParamError();
        TXTable* table = UsedTable(t);
        if (!table)
            RaiseMethodImplError();
        TService<IDocflowActionCheck>::Get().Call(table, action);
        r.AssignInt(0);
    });
    AddExec(o, "AddFile", -1, [](TValueList& a, TClsObject* t) {
        TXTable* table = UsedTable(t);
        if (!table)
            RaiseMethodImplError();
        TTfCom* component = UsedOf(t).Component();
        FileServiceAddFile(*table, a.Count() > 0 ? ArgText(a, 0) : QString(),
                           component ? component->TfAlias : QString(), a.Count() > 1 ? ArgText(a, 1) : QString());
    });
    AddExec(o, "RefreshTree", 0, [](TValueList&, TClsObject* t) {
        BP_UsedDataSet& object = UsedOf(t);
        QObject* window = object.DataSet() ? GetTableWindow(object.DataSet()) : nullptr;
        IUsedObjectForms* forms = TService<IUsedObjectForms>::Find();
        if (!window || !forms || !forms->RefreshTree(window))
            RaiseFuncError(
                QStringLiteral("Метод RefreshTree можно вызывать только\nдля открытой табличной формы с деревом"));
    }, QStringLiteral("Обновление дерева в табличной форме"));
    AddProperty(o, QStringLiteral("TFAlias"), new TUsedReader([](BP_UsedDataSet& obj, xVar& r) {
        TTfInfo* info = obj.DataSet() ? TfInfoOf(obj) : nullptr;
        r.AssignText(info ? info->Alias : QString());
    }));
    // ShowSF and ShowSFP run the same function; ShowSF is bound with no arguments, ShowSFP reads
    // up to three. The name is passed on for the error texts.
    AddGetOrExec(o, "ShowSF", 0, [](TValueList& a, TClsObject* t, xVar& r) {
        r.AssignBool(ShowScreenFormFromProcedure(UsedOf(t), a, QStringLiteral("ShowSF")));
    });
    AddGetOrExec(o, "ShowSFP", -1, [](TValueList& a, TClsObject* t, xVar& r) {
        r.AssignBool(ShowScreenFormFromProcedure(UsedOf(t), a, QStringLiteral("ShowSFP")));
    });
    AddProperty(o, QStringLiteral("Caption"), new UDS_Caption);
    AddGet(o, "SaveSF", 0, [](TValueList&, TClsObject* t, xVar& r) { r.AssignText(SaveScreenForm(t)); });
    AddGet(o, "ReloadSF", 0, [](TValueList&, TClsObject* t, xVar& r) { r.AssignText(ReloadScreenForm(t)); });
    // Reading this property does the trimming: fields of the record being edited change, and the
    // value tells what was done, 0 for nothing.
    AddProperty(o, QStringLiteral("TrimStringFieldsResult"), new TUsedReader([](BP_UsedDataSet& obj, xVar& r) {
        TXTable* table = TableOf(obj.DataSet());
        r.AssignInt(table ? TrimStringFields(*table) : 0);
    }));
}

// ------------------------------------------------------------ the maker

namespace {

class TUsedObjectMaker : public IUsedObjectMaker {
public:
    // The pointer must have been a TDataSet* when it became void*, as the cast back checks
    // nothing.
    PBPObject Call(BPPrg& program, void* usedObject) override
    {
        auto* object = new BP_UsedDataSet;
        // The holder takes the object before AttachDataSet runs, so that a raise there frees it.
        PBPObject held(object);
        object->AttachDataSet(static_cast<TDataSet*>(usedObject));
        object->SetOwnerProgram(&program);
        return held;
    }
};

TUsedObjectMaker g_maker;

}  // namespace

void RegisterUsedObjectMaker() { TService<IUsedObjectMaker>::Register(&g_maker); }

void ReleaseUsedObjectMaker() { TService<IUsedObjectMaker>::Unregister(&g_maker); }
