// The data-set fields of a table data set made from its working
// description: table columns come with the SELECT, lookup columns with its
// joins, and calculated and decoding columns are computed on the client for
// the record being read.
#include "tables/XTable.h"

#include "common/MessageBox.h"
#include "configbase/TfInfoBase.h"
#include "common/MiscUtils.h"
#include "common/Service.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "platform/db/DataSetLife.h"
#include "dataset/XTableError.h"
#include "tables/DataSetUtils.h"
#include "tables/XLookupFields.h"
#include "tables/XTableChecks.h"

#include <QCoreApplication>
#include <QMetaObject>

bool CalculatedFieldDef(const TTblField& field, TDataSet::TCalcFieldDef& def)
{
    def.Name = field.FieldName;
    def.Size = 0;
    switch (field.FieldType) {
    case 0: def.Type = ftFloat; break;
    case 1:
        def.Type = ftString;
        def.Size = field.Length;
        break;
    case 2: def.Type = ftDate; break;
    case 3: def.Type = ftBoolean; break;
    default: return false;
    }
    return true;
}

TField* CreateCalculatedField(TDataSet* owner, const TTblField& field)
{
    TDataSet::TCalcFieldDef def;
    if (!owner || !CalculatedFieldDef(field, def))
        return nullptr;
    return owner->AddCalculatedField(def);
}

namespace {

// The value of each line of a value list ("value", a tab, "caption") to
// its caption; lines without a tab decode to nothing.
QHash<QString, QString> DecodingOf(const QString& valueList)
{
    QHash<QString, QString> captions;
    for (QString line : valueList.split(u'\n')) {
        line.remove(u'\r');
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            continue;
        const QString value = line.left(tab).trimmed();
        if (!captions.contains(value))
            captions.insert(value, line.mid(tab + 1));
    }
    return captions;
}

}  // namespace

bool IsColourMask(const TTblField& field)
{
    return field.FieldName.compare(QLatin1String("X_CalcCondDraw"), Qt::CaseInsensitive) == 0 ||
           field.FieldName.compare(QLatin1String("X_CalcCondDrawT"), Qt::CaseInsensitive) == 0;
}

void AddColourMaskFields(TTblInfoBase& info)
{
    for (const char* name : {"X_CalcCondDraw", "X_CalcCondDrawT"}) {
        if (info.FindField(QString::fromLatin1(name)))
            continue;
        TTblField* mask = info.Fields.Add();
        mask->FieldName = mask->Alias = QString::fromLatin1(name);
        mask->Described = false;
        mask->ColumnKind = 1;
        mask->FieldType = 0;
        mask->SubType = 11;
    }
}

bool TXTable::SelectableAsNull(const TTblField& field) const
{
    // A column left out is selected as a typed NULL; a type the server
    // cannot name that way (pictures, BLOBs) is read with the rows.
    if (!m_server)
        return false;
    try {
        m_server->GetFieldTypeSql(field, field.FieldName, true);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void TXTable::ClearFields()
{
    for (const auto& field : m_tblInfo.Fields)
        field->DataField = nullptr;
    Evaluator.reset();
    DeferredFields.clear();
    BlobFields.clear();
    if (LookupFields)
        LookupFields->Clear();
    CalcFields.clear();
    m_decodings.clear();
    m_calcSteps.clear();
    // The field objects themselves stay: the platform keeps those of the
    // same name and type across a rebuild, so that pointers to them live.
}

TField* TXTable::CreateDataSetField(TTblField* field, const QString& name)
{
    if (!field)
        return nullptr;
    const QString fieldName = name.isEmpty() ? field->FieldName : name;
    // A column the form does not show is read with the record when needed.
    const bool autoIncrement = field->FieldType == 0 && field->SubType == 15;
    if (FromTfInfo && !LoadAllFields && field->MayBeAbsent && !field->FormColumn && !autoIncrement &&
        !m_tblInfo.KeyFields.contains(field->FieldName, Qt::CaseInsensitive) &&
        !DeferredFields.contains(fieldName, Qt::CaseInsensitive) && SelectableAsNull(*field))
        DeferredFields << fieldName;
    return FindField(fieldName);
}

void TXTable::ForgetDeferredField(const QString& name)
{
    if (name.isEmpty())
        return;
    for (qsizetype i = 0; i < DeferredFields.size(); ++i)
        if (DeferredFields[i].compare(name, Qt::CaseInsensitive) == 0) {
            DeferredFields.removeAt(i);
            return;
        }
}

void TXTable::BuildFields()
{
    QStringList errors;
    GetKeyFields();
    ClearFields();
    // The resolver's scopes knew the old fields: a new one is made on need.
    DropQueryLookup();
    if (!LookupFields)
        LookupFields = std::make_unique<TXLookupFields>(this);
    bool needEvaluator = false;
    // A formula's column: computed through the data set's evaluator.
    auto calculated = [&](TTblField* field) {
        if (field->CalcExpression.trimmed().isEmpty())
            return;
        if (field->FieldType == 255) {
            QString text = QStringLiteral("Ошибка в описании вычисляемой колонки");
            if (!field->Caption.isEmpty())
                text += QStringLiteral("\n'") + field->Caption + u'\'';
            throw Exception(text + QStringLiteral(":\nдля колонки не указан тип результата"));
        }
        needEvaluator = true;
        CalcFields.push_back(field);
    };
    for (const auto& fieldPtr : m_tblInfo.Fields) {
        TTblField* field = fieldPtr.get();
        switch (field->ColumnKind) {
        case 0:
            CreateDataSetField(field, QString());
            needEvaluator = needEvaluator || field->VerifyCheck;
            break;
        case 1: calculated(field); break;
        case 2:
            if (TXLookupField* item = LookupFields->AddLookup(field, &errors)) {
                item->CreateField();
                // The lookup column is hidden under a name of its own; the
                // field shows its value through a formula and the handler.
                if (field->CalcByHandler)
                    calculated(field);
            }
            break;
        case 3:
            CalcFields.push_back(field);
            m_decodings.insert(field, DecodingOf(field->CalcExpression));
            // The decoded column is read with the rows.
            ForgetDeferredField(field->DecodedField);
            break;
        default: break;
        }
    }
    if (FilterActive)
        for (qsizetype i = DeferredFields.size() - 1; i >= 0; --i)
            if (FilterGroup.UsesField(DeferredFields[i]))
                DeferredFields.removeAt(i);
    // The code filters and the filter text test the rows on the client:
    // their fields come with them.
    for (qsizetype i = DeferredFields.size() - 1; i >= 0; --i)
        if (CodeFilters.UsesField(DeferredFields[i]) || FilterTextNamesField(DeferredFields[i]))
            DeferredFields.removeAt(i);
    if (!errors.isEmpty())
        throw EServerError(XTableStringFmt(XTS_FieldsMismatch, TableName) + u'\n' + errors.join(u'\n'), QString(), 0,
                           &errors);
    if (needEvaluator)
        if (IDataSetFormulas* formulas = TService<IDataSetFormulas>::Find())
            Evaluator = formulas->MakeEvaluator(*this);
}

void TXTable::BindBuiltFields()
{
    std::vector<TCalcFieldDef> defs;
    for (const auto& field : m_tblInfo.Fields) {
        if (field->ColumnKind != 1 && field->ColumnKind != 3 && !(field->ColumnKind == 2 && field->CalcByHandler))
            continue;
        TCalcFieldDef def;
        if (field->ColumnKind == 3) {
            def = {field->FieldName, ftString, field->Length};
        } else if (!CalculatedFieldDef(*field, def)) {
            continue;
        }
        if (FindField(def.Name) && !FindField(def.Name)->Calculated())
            continue;  // the table has a column of that name: it wins
        defs.push_back(def);
    }
    DefineCalculatedFields(defs);
    BindFieldsToDescription(true);
    // The auto-increment field stays writable: explicit key values
    // (ExplicitKeyValues) are written into it; its statements leave it out.
    if (SavedTblInfo)
        for (const auto& field : m_tblInfo.Fields)
            if (TTblField* saved = SavedTblInfo->FindField(field->Alias))
                saved->DataField = field->DataField;
    m_calcSteps.clear();
    for (TTblField* described : CalcFields) {
        TField* field = described->DataField;
        if (!field || !field->Calculated())
            continue;
        TCalcStep step;
        step.Target = field;
        if (described->ColumnKind == 3) {
            step.Decoded = FindField(described->DecodedField);
            step.Captions = &m_decodings[described];
            if (!step.Decoded)
                continue;
        } else {
            step.Formula = &described->CalcExpression;
        }
        m_calcSteps.push_back(step);
    }
    for (const auto& described : m_tblInfo.Fields)
        if (described->ColumnKind == 1 && described->DataField && described->DataField->Calculated() &&
            IsColourMask(*described)) {
            TCalcStep step;
            step.Target = described->DataField;
            step.Mask = described->FieldName.endsWith(u'T', Qt::CaseInsensitive) ? &CalcCondDrawT : &CalcCondDraw;
            m_calcSteps.push_back(step);
        }
    InstallFieldHandlers();
    BlobFields.clear();
    for (int i = 0; i < DataFieldCount(); ++i)
        if (Fields(i)->DataType() == ftBlob || Fields(i)->DataType() == ftMemo)
            BlobFields.push_back(Fields(i));
    FilterGroup.BindFields(this);
    SearchGroup.BindFields(this);
    Totals.OwnFilter.BindFields(this);
}

void TXTable::CalculateFields()
{
    if (!NoCalcFields) {
        for (const TCalcStep& step : m_calcSteps) {
            if (step.Mask) {
                // Worked out for the row calculated: a row other than the
                // current one (a grid's reading) has conditions of its own.
                if (!ColorGroupsUsed)
                    step.Target->SetValue(0);
                else
                    step.Target->SetValue(
                        ColourMask(step.Mask == &CalcCondDrawT ? FormColorGroups : UserColorGroups));
            } else if (step.Decoded) {
                if (step.Decoded->IsNull())
                    continue;
                const auto it = step.Captions->constFind(step.Decoded->AsString().trimmed());
                if (it != step.Captions->cend())
                    step.Target->SetValue(*it);
            } else if (Evaluator) {
                // A formula failing on one record is told and leaves that
                // value empty; the other columns and records go on.
                try {
                    const TFormulaValue value = Evaluator->Evaluate(*step.Formula);
                    if (value.Type >= 0 && !value.Value.isNull())
                        step.Target->SetValue(value.Value);
                } catch (const EAbort&) {
                } catch (const std::exception& e) {
                    ReportCalcFailure(step.Target, e);
                }
            }
        }
    }
    TKQuery::CalculateFields();
}

namespace {

// Where a calculated column failed: its title and the record's key.
QString CalcFailurePlace(TXTable& table, const TField* field)
{
    // The column by its title, the record by its key (the fields being
    // calculated are those of the failing record).
    const TTblField* column = table.GetTblField(field);
    QString title = column ? column->Caption.trimmed() : QString();
    if (title.isEmpty() && column && column->FormColumn)
        title = (column->FormColumn->Title.isEmpty() ? column->FormColumn->Caption : column->FormColumn->Title).trimmed();
    if (title.isEmpty())
        title = field->FieldName();
    QStringList keys;
    try {
        for (const QString& name : table.GetKeyFields())
            if (const TField* key = table.FindField(name)) {
                const TTblField* described = table.GetTblField(key);
                const QString caption =
                    described && !described->Caption.trimmed().isEmpty() ? described->Caption.trimmed() : name;
                keys << caption + QStringLiteral(" = ") + key->AsString();
            }
    } catch (const std::exception&) {
        // No key: the column alone.
    }
    QString place = QStringLiteral("Ошибка в вычисляемой колонке '") + title + u'\'';
    if (!keys.isEmpty())
        place += QStringLiteral(", запись ") + keys.join(QStringLiteral(", "));
    return place + u':';
}

}  // namespace

void TXTable::ReportCalcFailure(const TField* field, const std::exception& error)
{
    if (m_calcFailures.Quiet || !m_calcFailures.Told.emplace(FieldsRecordId(), field).second)
        return;
    const auto* own = dynamic_cast<const Exception*>(&error);
    m_calcFailures.Waiting << CalcFailurePlace(*this, field) + u'\n' +
                                  (own ? own->Message() : QString::fromUtf8(error.what()));
    if (m_calcFailures.Scheduled || m_calcFailures.Showing)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        ShowCalcFailures();
        return;
    }
    m_calcFailures.Scheduled = true;
    QMetaObject::invokeMethod(
        app,
        [this, alive = DataSetLifeToken(this)] {
            if (!alive.expired())
                ShowCalcFailures();
        },
        Qt::QueuedConnection);
}

void TXTable::ShowCalcFailures()
{
    m_calcFailures.Scheduled = false;
    if (m_calcFailures.Showing)
        return;
    m_calcFailures.Showing = true;
    // A box runs the event loop: a queued close may delete this data set
    // (its window closed by a procedure) before the box returns.
    const std::weak_ptr<const void> alive = DataSetLifeToken(this);
    // Failures met while a box is up (the grid painting under it) join the queue.
    while (!m_calcFailures.Waiting.isEmpty() && !m_calcFailures.Quiet) {
        const QString text = m_calcFailures.Waiting.takeFirst();
        const int answer = ShowTableMessageBox(text, this, QString(), MB_OKCANCEL | MB_ICONHAND);
        if (alive.expired())
            return;
        if (answer == IDCANCEL) {
            m_calcFailures.Quiet = true;
            m_calcFailures.Waiting.clear();
        }
    }
    m_calcFailures.Showing = false;
}

bool TXTable::PrepareExpression(TEvaluate* evaluator, bool withFields)
{
    IDataSetFormulas* formulas = TService<IDataSetFormulas>::Find();
    return formulas && formulas->EvaluateExpression(evaluator, withFields ? this : nullptr);
}

int TXTable::EvaluateInteger(const QString& formula)
{
    if (formula.isEmpty())
        return 0;
    IDataSetFormulas* formulas = TService<IDataSetFormulas>::Find();
    return formulas ? formulas->EvaluateToInteger(formula, *this) : -1;
}

void TXTable::ShowTableMessage(const QString& text)
{
    ShowErrorBox(FormatTableErrorText(TableName, text), QStringLiteral("Менеджер таблиц"), true);
}
