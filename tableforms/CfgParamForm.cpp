/*
 * Turns the table form over the parameter declarations into an editor tied to the configuration
 * database. CfgParamTfInit runs at the opening, hides the administrator's parameters and hangs the
 * handlers on the component; from then on lookups, field changes, cell edits and button clicks
 * come back here. The handlers look the designation up with FindDescript and take the declaration
 * found as the authority over what the row says. The component is made once, on request through
 * the registered lender, and lives until ReleaseCfgParamForm.
 */
#include "tableforms/CfgParamForm.h"

#include "common/ChoiceRequest.h"
#include "common/FieldAccess.h"
#include "common/MValue.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "database/ConfigParamForm.h"
#include "database/ConfigDB.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"
#include "tables/XTableGrid.h"

#include <QScopeGuard>

#include <memory>

bool IsCfgValueSetting = false;

namespace {

const QString kCaption = QStringLiteral("Параметр конфигурации");
const char* const kNoticeShown = "cfgAliasNoticeShown";

// The physical name of a described field; refused unless a plain name.
QString SqlName(TXTable& table, const QString& alias)
{
    // The result is joined into SQL text, where a column name cannot be a bound parameter, hence
    // the identifier check. An alias the table does not describe is taken as the physical name
    // itself and must pass the same check.
    const TTblField* field = table.WorkingTblInfo().FindField(alias);
    const QString name = field ? field->FieldName : alias;
    if (!IsAsciiIdentifier(name))
        throw Exception(QStringLiteral("Имя поля \"%1\" не может быть использовано в запросе").arg(name));
    return name;
}

// The table's name, an owner prefix allowed.
QString SqlTableName(const TXTable& table)
{
    const QString name = table.GetTblInfo()->TableName;
    // Each part between dots is checked by itself, since the dot would fail the check on the whole
    // name.
    const QStringList parts = name.split(u'.');
    for (const QString& part : parts)
        if (!IsAsciiIdentifier(part))
            throw Exception(QStringLiteral("Имя таблицы \"%1\" не может быть использовано в запросе").arg(name));
    return name;
}

// Whether the field is the one of that name or alias.
bool IsField(const TXTable& table, const TField* field, const QString& name)
{
    if (!field)
        return false;
    // Matches the physical name first, then the alias from the table's description, both without
    // regard to case, so the handlers can ask by alias whatever the column is called.
    if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
        return true;
    const TTblField* described = table.GetTblField(field);
    return described && described->Alias.compare(name, Qt::CaseInsensitive) == 0;
}

void ConfigureColumn(TTfCom& component, const QString& fieldName, const std::function<void(TTfColumn&)>& set)
{
    // A form without a description, or without this column, is left as it is; the setting is
    // optional and its absence is no error.
    if (!component.TfInfo)
        return;
    if (TTfColumn* column = component.TfInfo->FindColumn(fieldName))
        set(*column);
}

// The parameters meant for the administrator alone are marked so in the
// table, so that the form's filter passes them by.
// The database the table's data set works on.
QString DatabaseOf(const TXTable& table)
{
    // The queries below must reach the same database as the table, so the description's alias
    // serves when the table names none.
    const QString name = table.GetDatabaseName();
    return name.isEmpty() ? table.GetTblInfo()->DbAlias : name;
}

// Adds the filter ADM_ONLY=0, then looks through the rows still marked 0 and sets 1 where the
// declaration is not open to all, so that those rows fail the filter. Of three such rows, A open,
// B closed and C undeclared, only B is updated.
void ProtectAdminParameters(TXTable& table)
{
    const QString table_ = SqlTableName(table);
    const QString admOnly = SqlName(table, QStringLiteral("ADM_ONLY"));
    const QString oboz = SqlName(table, QStringLiteral("XAR_OBOZ"));
    table.ServFilters.Add(QStringLiteral("MAIN.") + admOnly + QStringLiteral("=0"));
    TQuery select;
    select.DatabaseName = DatabaseOf(table);
    select.SetSQL(QStringLiteral("SELECT ") + oboz + QStringLiteral(" FROM ") + table_ + QStringLiteral(" WHERE ") +
                  admOnly + QStringLiteral("=0"));
    select.Open();
    std::unique_ptr<TQuery> update;
    for (select.First(); !select.Eof(); select.Next()) {
        const QString designation = select.Fields(0)->AsString();
        const TDescript* descript = ConfigDB().FindDescript(designation, 1);
        if (!descript || descript->OpenToAll)
            continue;
        // The update query is made at the first row that needs it and used again for the rest,
        // with only the parameter changing.
        if (!update) {
            update = std::make_unique<TQuery>();
            update->DatabaseName = DatabaseOf(table);
            update->SetSQL(QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") + admOnly +
                           QStringLiteral("=1 WHERE ") + oboz + QStringLiteral("=:descname"));
        }
        // The designation is bound as a parameter, so a quote in it cannot break the statement.
        update->ParamByName(QStringLiteral("descname"))->SetTyped(ftString, designation);
        update->ExecSQL();
    }
}

// With PeriodEnd, gives the fixed bounds SetValue passes along with each value it stores, whatever
// the type.
TDateTime PeriodBegin() { return EncodeDate(1900, 1, 1); }
TDateTime PeriodEnd() { return EncodeDate(2095, 12, 7); }

void SetValue(TXTable& table)
{
    table.CheckBrowseMode();
    // Nothing is asked unless the table has come to rest in browse state; any other state ends the
    // call without a message.
    if (table.State() != dsBrowse)
        return;
    const QString designation = AliasFieldAsText(&table, QStringLiteral("XAR_OBOZ")).trimmed();
    const QString name = AliasFieldAsText(&table, QStringLiteral("XAR_NAIM"));
    if (designation.isEmpty()) {
        ShowMessageBox(QStringLiteral("Сначала введите обозначение параметра"), kCaption, MB_ICONINFORMATION);
        return;
    }
    IsCfgValueSetting = true;
    // Lowers the flag on every way out, including the early returns when a value cannot be read.
    const auto lower = qScopeGuard([] { IsCfgValueSetting = false; });
    try {
        TConfigDB& config = ConfigDB();
        const TField* typeField = AliasField(&table, QStringLiteral("XAR_TYPE"));
        // A table without the type field counts as type 2, which has no case of its own and is
        // handled as text by the default branch.
        const int type = typeField ? typeField->AsInteger() : 2;
        // Each branch works alike: read the current value in its own type, offer it in the input
        // box, and store it only if the box is confirmed. Type 1, for example, goes through
        // GetFloat and SetFloat. A failed read returns before anything is asked.
        switch (type) {
        case 0: {
            int v = 0;
            if (!config.GetInteger(designation, v, 3))
                return;
            TMValue value(v);
            if (InputValue(name, value, kCaption))
                config.SetInteger(designation, value.AsInteger(), 0, PeriodBegin(), PeriodEnd());
            break;
        }
        case 1: {
            double v = 0;
            if (!config.GetFloat(designation, v, 3))
                return;
            TMValue value(v);
            if (InputValue(name, value, kCaption))
                config.SetFloat(designation, value.AsFloat(), 0, PeriodBegin(), PeriodEnd());
            break;
        }
        case 3: {
            TDateTime v{0.0};
            if (!config.GetDate(designation, v, 3))
                return;
            TMValue value{TNullDate(v)};
            if (InputValue(name, value, kCaption))
                config.SetDate(designation, value.AsDate().AsDateTime(), 0, PeriodBegin(), PeriodEnd());
            break;
        }
        case 4: {
            bool v = false;
            if (!config.GetBool(designation, v, 3))
                return;
            TMValue value(v);
            if (InputValue(name, value, kCaption))
                config.SetBool(designation, value.AsBool(), 0, PeriodBegin(), PeriodEnd());
            break;
        }
        default: {
            QString v;
            if (!config.GetString(designation, v, 3))
                return;
            TMValue value(v);
            if (InputValue(name, value, kCaption))
                config.SetString(designation, value.AsString(), 0, PeriodBegin(), PeriodEnd());
            break;
        }
        }
    } catch (const std::exception& e) {
        // The error is shown here and goes no further, and the flag is still raised while the
        // message is open, as the guard runs only when the function ends.
        ShowExceptionMessage(&e);
    }
}

void Unload()
{
    TChoiceQuestion question;
    question.Caption = QStringLiteral("Выгрузка описаний параметров");
    question.Question = QStringLiteral("Описания параметров конфигурации будут выгружены в таблицу CFGDB_XAR");
    question.Items = {QStringLiteral("Добавить новые описания к имеющимся"),
                      QStringLiteral("Очистить таблицу и заполнить заново")};
    // Adding is preselected, so clearing the table takes a deliberate choice.
    question.Selected = 0;
    // The answer only picks the mode handed to FindDescript; any result other than 0 or 1 unloads
    // nothing.
    const int choice = RequestChoice(question);
    if (choice == 0)
        ConfigDB().FindDescript(QString(), -2);
    else if (choice == 1)
        ConfigDB().FindDescript(QString(), -3);
}

}  // namespace

void CfgParamTfInit(TTfCom* component)
{
    if (!component || !component->Table)
        return;
    TXTable& table = *component->Table;
    const QString alias = table.GetTblInfo()->Alias;
    if (alias != QLatin1String("CFGDB_DSC")) {
        ShowMessageBox(QStringLiteral("Не рекомендуется работать с таблицей ") + alias +
                           QStringLiteral("\nв режиме табличной формы"),
                       QString(), MB_YESNO | MB_ICONHAND);
        // The opening is called off before any handler is set or any row is marked.
        component->AbortOpen = true;
        return;
    }
    // Comes after the alias check because it writes to the table.
    ProtectAdminParameters(table);

    // ChangeEvent is set on exactly the two fields that CfgParamFieldChange acts on. Columns are
    // found by physical name, hence SqlName around each alias.
    ConfigureColumn(*component, SqlName(table, QStringLiteral("XAR_OBOZ")), [](TTfColumn& c) {
        c.LookupEvent = true;
        c.ChangeEvent = true;
    });
    ConfigureColumn(*component, SqlName(table, QStringLiteral("XAR_ALIAS")), [](TTfColumn& c) { c.ChangeEvent = true; });
    ConfigureColumn(*component, SqlName(table, QStringLiteral("ADM_ONLY")), [](TTfColumn& c) { c.HiddenInEdit = true; });

    component->OnCallLookup = CfgParamCallLookup;
    component->OnFieldChange = CfgParamFieldChange;
    component->BeforeEditCell = CfgParamBeforeEditCell;
    component->OnCustButtonClick = CfgParamCustButtonClick;

    ITfPopupMenus* menus = TService<ITfPopupMenus>::Find();
    QObject* popup = component->PopupMenu.data();
    // The menu is shared by all openings of the component, so without the count each opening would
    // add the item once more.
    if (menus && popup && menus->ItemCount(popup) == 0) {
        // The item outlives this opening: it acts on the form it is clicked in.
        menus->AddItem(popup, QStringLiteral("Значение параметра..."), QStringLiteral("Ctrl+F7"), [](TTfCom* form) {
            if (form)
                CfgParamValueMenuClick(form);
        });
    }
}

void CfgParamCallLookup(TXTable* table)
{
    if (!table)
        return;
    TField* field = AliasField(table, QStringLiteral("XAR_OBOZ"));
    if (!field)
        return;
    const TDescript* chosen = ConfigDB().FindDescript(field->AsString(), -1);
    // With nothing chosen the row is left alone and the table does not enter edit state.
    if (!chosen)
        return;
    // Bof and Eof together mean an empty table, where there is no row to edit, so one is appended.
    // A row already being edited or inserted is used as it stands.
    if (table->Bof() && table->Eof() && table->State() != dsInsert)
        table->Append();
    else if (table->State() != dsEdit && table->State() != dsInsert)
        table->Edit();
    // Only the designation is written here; the other columns are filled by CfgParamFieldChange,
    // which handles changes of this field.
    field->SetAsString(chosen->Designation);
}

void CfgParamFieldChange(TField* field, const QVariant&)
{
    auto* table = field ? dynamic_cast<TXTable*>(field->DataSet()) : nullptr;
    if (!table)
        return;
    if (IsField(*table, field, QStringLiteral("XAR_OBOZ"))) {
        const QString designation = field->AsString();
        const TDescript* descript = ConfigDB().FindDescript(designation, 1);
        // A designation with no declaration is allowed, and the row keeps what the user typed.
        if (!descript)
            return;
        if (!descript->OpenToAll) {
            ShowMessageBox(QStringLiteral("C параметром ") + designation +
                               QStringLiteral(" может работать только администратор"),
                           QString(), MB_ICONINFORMATION);
            // Cancel drops all unsaved changes of the row, not just the designation.
            table->Cancel();
            return;
        }
        // Writes back the declaration's own spelling of the designation, then copies the name,
        // type and per-operator mark from it.
        SetAliasFieldValue(table, QStringLiteral("XAR_OBOZ"), TMValue(descript->Designation), true);
        SetAliasFieldValue(table, QStringLiteral("ADM_ONLY"), TMValue(descript->OpenToAll ? 0 : 1), true);
        SetAliasFieldValue(table, QStringLiteral("XAR_NAIM"), TMValue(descript->Name), true);
        SetAliasFieldValue(table, QStringLiteral("XAR_TYPE"), TMValue(descript->ValueType), true);
        SetAliasFieldValue(table, QStringLiteral("XAR_PRIV"),
                           TMValue(descript->PerOperator ? QStringLiteral("T") : QStringLiteral("F")), true);
        return;
    }
    if (IsField(*table, field, QStringLiteral("XAR_ALIAS")) && !field->AsString().isEmpty()) {
        QObject* form = table->OwnerForm;
        // The mark sits on the form's window, so the notice appears once per window; a table with
        // no owner form gets it at each change.
        if (form && form->property(kNoticeShown).toBool())
            return;
        // Set before the box opens, so another change arriving while it is shown does not bring up
        // a second one.
        if (form)
            form->setProperty(kNoticeShown, true);
        ShowMessageBox(QStringLiteral("Переменные появятся в языке транслятора\nтолько при следующем запуске программы"),
                       QStringLiteral("Обратите внимание"), MB_ICONINFORMATION);
    }
}

void CfgParamBeforeEditCell(QObject* grid)
{
    auto* cells = dynamic_cast<ITableGrid*>(grid);
    TField* field = cells ? cells->SelectedField() : nullptr;
    auto* table = field ? dynamic_cast<TXTable*>(field->DataSet()) : nullptr;
    if (!table)
        return;
    // Only the type and the per-operator mark are guarded, as both are dictated by the
    // declaration.
    if (!IsField(*table, field, QStringLiteral("XAR_TYPE")) && !IsField(*table, field, QStringLiteral("XAR_PRIV")))
        return;
    const QString designation = AliasFieldAsText(table, QStringLiteral("XAR_OBOZ")).trimmed();
    // A row with no designation yet, or with one not declared, may still be edited freely.
    if (designation.isEmpty() || !ConfigDB().FindDescript(designation, 1))
        return;
    // The editor has to be closed first, because the exception that refuses the edit leaves the
    // function at once.
    cells->SetEditorMode(false);
    throw Exception(QStringLiteral("Этот поле нельзя менять в описании\nконфигурационного параметра ") + designation);
}

void CfgParamCustButtonClick(TTfCom* component, const QString& action)
{
    if (!component)
        return;
    // An action other than these two is ignored.
    if (action == QLatin1String("VALUE")) {
        if (component->Table)
            SetValue(*component->Table);
    } else if (action == QLatin1String("UNLOAD")) {
        Unload();
    }
}

void CfgParamValueMenuClick(TTfCom* component) { CfgParamCustButtonClick(component, QStringLiteral("VALUE")); }

std::unique_ptr<TTfCom> MakeConfigFormComponent(const QString& alias, const QString& tableType,
                                                std::function<void(TTfCom*)> onInit)
{
    auto component = std::make_unique<TTfCom>();
    component->TfAlias = alias;
    component->TblType = tableType;
    component->MultiForm = true;
    // Without the menu service PopupMenu stays empty, and CfgParamTfInit then adds no item.
    if (ITfPopupMenus* menus = TService<ITfPopupMenus>::Find())
        component->PopupMenu = menus->CreateMenu(component.get());
    component->OnInit = std::move(onInit);
    // Comes last, when the alias, type, menu and OnInit are all in place.
    component->Loaded();
    return component;
}

namespace {

std::unique_ptr<TTfCom> g_paramForm;

class TParamFormLender : public IConfigParamForm {
public:
    void RegisterParamForm() override
    {
        // A repeated call keeps the existing component, so callers may ask at every opening.
        if (g_paramForm)
            return;
        g_paramForm = MakeConfigFormComponent(QString(), QStringLiteral("CFG"), CfgParamTfInit);
    }
};
TParamFormLender g_lender;

}  // namespace

// Registers only the lender; the component itself waits for the first RegisterParamForm.
void RegisterCfgParamForm() { TService<IConfigParamForm>::Register(&g_lender); }

void ReleaseCfgParamForm()
{
    // The lender goes first, so that nobody can ask it for a new component while the old one is
    // being freed.
    TService<IConfigParamForm>::Unregister(&g_lender);
    g_paramForm.reset();
}
