/*
 * Gives a script object the members that read, move and change a data set, and adds one member per
 * field once that data set is open. The constructor registers the fixed members;
 * BindDataSetMembers opens the data set, then adds the fields, the Fields collection and the @Temp
 * storage. Field objects reach the data set through a shared link that the destructor clears.
 * Table data sets take paths of their own for memo text, filters, posting and files. Storage sits
 * in the global tables under the data set's address and is dropped after a close, or by a later
 * sweep once the data set has died.
 */
#include "procedures/BPDataSet.h"
#include "procedures/BPDataSetMembers.h"

#include "common/FieldAccess.h"
#include "common/MValue.h"
#include "common/MessageBox.h"
#include "configbase/TblInfoBase.h"
#include "database/RecordSql.h"
#include "filters/FilterText.h"
#include "platform/CodePage.h"
#include "platform/MemoryLeft.h"
#include "platform/PlainFile.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetLife.h"
#include "platform/WholeFile.h"
#include "procedures/BPError.h"
#include "procedures/BPFieldValue.h"
#include "procedures/BPFilePath.h"
#include "procedures/BPGlobals.h"
#include "procedures/BPMemberOf.h"
#include "procedures/BPPrg.h"
#include "procedures/BPStringList.h"
#include "procedures/FileService.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "procedures/BPValueList.h"
#include "tableforms/TfCom.h"
#include "tables/EventProcSaver.h"
#include "tables/XTable.h"
#include "tables/XTableGrid.h"

#include <QMetaObject>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <typeinfo>

namespace {

[[noreturn]] void RaiseClosed()
{
    RaiseDataSetClosed();
}

BP_DataSet& DataSetObjectOf(TClsObject* target)
{
    return MemberTarget<BP_DataSet>(target);
}

// The target's data set; a member that needs one fails without it.
TDataSet& DataSetOf(TClsObject* target)
{
    return DataSetOfObject(DataSetObjectOf(target));
}

// Gives null for a null pointer as well as for another kind of data set, so callers need only one
// test.
TXTable* TableOf(TDataSet* dataSet)
{
    return dynamic_cast<TXTable*>(dataSet);
}

// The table whose record files are attached to; another data set is refused.
TXTable& FileTableOf(TClsObject* target)
{
    TXTable* table = TableOf(DataSetObjectOf(target).DataSet());
    // An object that has no data set ends in the same parameter error as one whose data set is no
    // table.
    if (!table)
        RaiseParamError();
    return *table;
}

QString TableFormAliasOf(const TXTable& table)
{
    return table.OwnerForm ? table.OwnerForm->TfAlias : QString();
}

// The screen form showing the places of the object's program when they are
// bound to the object's own data set.
IPlaceForm* ScreenFormOfOwnPlaces(TClsObject* target)
{
    auto* program = dynamic_cast<BPPrg*>(MemberTarget<BP_DataSet>(target).OwnerProgram());
    TMasOb* places = program ? program->Places() : nullptr;
    TDataSet* dataSet = DataSetObjectOf(target).DataSet();
    // The places must be bound to this very data set. A program may show a different one on its
    // form, and saving that form would then write a record the script did not mean.
    if (!places || !dataSet || static_cast<TDataSet*>(places->DataSet) != dataSet || !places->OwnerForm ||
        !places->OwnerForm->IsScreenForm())
        return nullptr;
    return places->OwnerForm;
}

// ------------------------------------------------------------ field values

// A table data set reads and writes its BLOB and memo columns by statements
// of their own; its record holds them only while they are being changed.
TXTable* BlobTableOf(const TField& field)
{
    if (field.DataType() != ftBlob && field.DataType() != ftMemo)
        return nullptr;
    return TableOf(field.DataSet());
}

// Tries three ways in order: a table's memo through its own statement, then the typed reader, then
// plain text for string and memo fields the typed reader declined. Any other kind still left is an
// error.
void ReadField(TField& field, xVar& result)
{
    if (TXTable* table = BlobTableOf(field); table && field.DataType() == ftMemo)
        return result.AssignText(table->ReadBlobText(&field));
    if (ReadTypedFieldValue(field, result))
        return;
    switch (field.DataType()) {
    case ftString:
    case ftMemo: return result.AssignText(field.AsString());
    default: RaiseFuncError(QStringLiteral("Ошибка при чтении значения поля"));
    }
}

void WriteField(TField& field, const xVar& value)
{
    // Stands before the test for an unassigned value, so for a table's memo such a value is
    // written as empty text and does not reach Clear.
    if (TXTable* table = BlobTableOf(field); table && field.DataType() == ftMemo)
        return table->WriteBlobText(&field, value.IsAssigned() ? value.AsString() : QString());
    if (!value.IsAssigned())
        return field.Clear();
    switch (field.DataType()) {
    case ftString:
    case ftMemo: return field.SetAsString(value.AsString());
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return field.SetAsInteger(value.AsInt());
    case ftBoolean: return field.SetValue(value.AsBool());
    case ftFloat:
    case ftBCD:
    case ftCurrency: return field.SetAsFloat(value.AsDouble());
    case ftDate:
    case ftTime:
    case ftDateTime: return field.SetValue(DateTimeToQDateTime(value.AsDate()));
    default: throw Exception(QString());
    }
}

bool IsReadOnlyTable(const TDataSet* dataSet)
{
    // Either of the two flags is enough. A null pointer or a data set of another kind counts as
    // writable.
    const auto* table = dynamic_cast<const TXTable*>(dataSet);
    return table && (table->ReadOnly || table->RightsReadOnly);
}

// The data set's field of that name, for a property of the object: its data
// set must be open.
TField& BoundField(BP_DataSet& object, const QString& name)
{
    TDataSet* dataSet = object.DataSet();
    if (!dataSet || !dataSet->Active())
        RaiseClosed();
    return *dataSet->FieldByName(name);
}

// Keeps the field's name, not the field, and looks it up at each access, so the property does not
// hold a pointer that closing the data set could leave behind.
class BP_FieldProp : public TProperty {
public:
    explicit BP_FieldProp(const QString& name) : m_name(name) {}
    void GetValue(TClsObject* target, xVar& result) override
    {
        ReadField(BoundField(DataSetObjectOf(target), m_name), result);
    }
    void SetValue(TClsObject* target, const xVar& value) override
    {
        TField& field = BoundField(DataSetObjectOf(target), m_name);
        TDataSet& dataSet = *field.DataSet();
        if (IsReadOnlyTable(&dataSet))
            RaiseFuncError(QStringLiteral("Таблица открыта только на просмотр"));
        bool startedEdit = false;
        try {
            // Only an edit begun here is finished or cancelled here. When the script is already
            // editing or inserting, the field is set and the record stays pending, so several
            // assignments can go into one post.
            if (dataSet.State() == dsBrowse) {
                dataSet.Edit();
                startedEdit = true;
            }
            WriteField(field, value);
            if (startedEdit)
                dataSet.CheckBrowseMode();
        } catch (const EXTableInternal&) {
            // This kind of error stops here: an edit begun above is cancelled and the assignment
            // returns without raising anything.
            if (startedEdit)
                dataSet.Cancel();
        } catch (const FuncError&) {
            if (startedEdit)
                dataSet.Cancel();
            // A function error is passed on unchanged, unlike those below, which are raised anew
            // as function errors.
            throw;
        } catch (const Exception& e) {
            // The state is asked again because the failing call may already have returned the data
            // set to browsing, which leaves nothing to cancel.
            if (startedEdit && dataSet.State() != dsBrowse)
                dataSet.Cancel();
            // Compares the exact type: a plain EDatabaseError gets the general text, while an
            // exception of a class derived from it keeps its own message.
            if (typeid(e) == typeid(EDatabaseError))
                RaiseFuncError(QStringLiteral("Ошибка при изменении поля"));
            RaiseFuncError(e.Message());
        }
    }

private:
    QString m_name;
};

// The field's data set, open, through the link; the field is found afresh
// so that a kept field object never reaches a field that went away.
TField& LinkedField(const std::shared_ptr<TDataSetLink>& link, const QString& name)
{
    TDataSet* dataSet = link->Object ? link->Object->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        RaiseClosed();
    return *dataSet->FieldByName(name);
}

void LocateText(TDataSet& dataSet, const QString& field, const QString& value)
{
    // Passes no search options and hands no result back, so neither Find member tells the script
    // whether a record matched.
    dataSet.Locate(field, QVariantList{value}, 0);
}

// The object behind a field's name, offering Find. It may outlive the data set object, so it holds
// the shared link and a name; once the link is cleared, Find raises the "closed" error through
// LinkedField.
class BP_FieldCls : public TClsObject {
public:
    BP_FieldCls(std::shared_ptr<TDataSetLink> link, const QString& name);
    std::shared_ptr<TDataSetLink> Link;
    QString Name;
};

class Exec_FieldFind : public TFunction {
public:
    Exec_FieldFind() : TFunction(QString(), 1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        auto* object = &MemberTarget<BP_FieldCls>(target);
        TField& field = LinkedField(object->Link, object->Name);
        LocateText(*field.DataSet(), field.FieldName(), ArgText(args, 0));
    }
};

BP_FieldCls::BP_FieldCls(std::shared_ptr<TDataSetLink> link, const QString& name) : Link(std::move(link)), Name(name)
{
    AddMethod(this, QStringLiteral("Find"), new Exec_FieldFind);
}

// The object behind "Fields". It shares the link of the data set object, so a copy the script
// keeps raises the "closed" error after that object has gone. Object and Data run their tests at
// each call, and nothing is cached between calls.
class BP_DataSetFields : public TClsObject {
public:
    explicit BP_DataSetFields(std::shared_ptr<TDataSetLink> link);
    std::shared_ptr<TDataSetLink> Link;

    BP_DataSet& Object() const
    {
        if (!Link->Object)
            RaiseClosed();
        return *Link->Object;
    }
    TDataSet& Data() const
    {
        TDataSet* dataSet = Object().DataSet();
        if (!dataSet)
            RaiseClosed();
        return *dataSet;
    }
    // Field i counted from 1.
    TField& FieldAt(TValueList& args) const
    {
        TDataSet& dataSet = Data();
        const int index = ArgInt(args, 0);
        // With 3 fields the indexes 1 to 3 are accepted and 3 reads Fields(2); 0 and 4 raise the
        // index error.
        if (index < 1 || index > dataSet.FieldCount())
            throw ListIndexError();
        return *dataSet.Fields(index - 1);
    }
};

BP_DataSetFields& FieldsOf(TClsObject* target)
{
    return MemberTarget<BP_DataSetFields>(target);
}

class Fields_Count : public TProperty {
public:
    void GetValue(TClsObject* target, xVar& result) override { result.AssignInt(FieldsOf(target).Data().FieldCount()); }
    void SetValue(TClsObject*, const xVar&) override { throw FuncPropWriteError(); }
};

class Fields_Name : public TFunction {
public:
    Fields_Name() : TFunction(QStringLiteral("Возвращает имя поля по его индексу"), 1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        result.AssignText(FieldsOf(target).FieldAt(args).FieldName());
    }
};

class Fields_Value : public TFunction {
public:
    Fields_Value() : TFunction(QStringLiteral("Возвращает значение поля по его индексу"), 1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        BP_DataSetFields& fields = FieldsOf(target);
        const QString name = fields.FieldAt(args).FieldName();
        BP_DataSet& object = fields.Object();
        // Reads through the property of that name on the object itself instead of the field
        // directly, so an access by index gives what an access by name gives. The field properties
        // exist only after BindDataSetMembers has run.
        TProperty* property = object.FindProperty(name);
        if (!property)
            throw FuncPropReadError();
        property->GetValue(&object, result);
    }
};

BP_DataSetFields::BP_DataSetFields(std::shared_ptr<TDataSetLink> link) : Link(std::move(link))
{
    AddProperty(this, QStringLiteral("Count"), new Fields_Count);
    AddMethod(this, QStringLiteral("Name"), new Fields_Name);
    AddMethod(this, QStringLiteral("Value"), new Fields_Value);
}

// Holds a reference to one Fields object made at binding, so each read hands out that same object.
class BP_FieldsProp : public TProperty {
public:
    explicit BP_FieldsProp(const PBPObject& fields) : m_fields(fields) {}
    void GetValue(TClsObject*, xVar& result) override { result.AssignObject(m_fields); }
    void SetValue(TClsObject*, const xVar&) override { throw FuncPropWriteError(); }

private:
    PBPObject m_fields;
};

// A read-only property of the object's data set.
using TDataSetReader = TReadOnlyProp<BP_DataSet>;

// ------------------------------------------------------------ storage

class BP_Storage : public TClsObject {
public:
    // Declares "Value" at once, so the name is there before a script has stored anything in it.
    BP_Storage() { ::SetVariable(this, QStringLiteral("Value"), xVar()); }
    QString GetTypeName() const override { return QStringLiteral("Storage"); }
};

// The data set's address as decimal text. An address can be used again after a data set is freed,
// so lookups are preceded by a sweep in DropStorage.
QString StorageKey(const TDataSet* dataSet)
{
    return QString::number(quintptr(dataSet));
}

// Drops the storage of data sets that are gone, and the one under a key.
void DropStorage(TBPGlobalTables& tables, const QString& key)
{
    // One pass does both jobs. Called with QString() it only sweeps out the dead, since StorageKey
    // gives at least one digit and no entry can match.
    std::erase_if(tables.OwnConsts, [&](const TBPGlobalTables::TOwnConst& c) {
        if (c.Key != key && !c.Alive.expired())
            return false;
        // Only the entry still filed under the key leaves the table: a
        // stale one may have been replaced there already.
        if (tables.Consts.Lookup(c.Key).Get() == c.Const.get())
            tables.Consts.Remove(c.Key);
        // The list owns the TConst, which is freed with this entry; that is why the table's
        // reference to it had to be removed first.
        return true;
    });
}

// Puts the saved handler back, runs it, and drops the data set's storage.
void StorageAfterClose(TDataSet* dataSet, const std::function<void(TDataSet*)>& saved)
{
    const std::function<void(TDataSet*)> handler = saved;  // the hook dies with the assignment below
    // Put back before the handler is called, so the handler runs with the data set as it was
    // before StorageFor hooked it. The hook therefore serves a single close.
    dataSet->AfterClose = handler;
    if (handler)
        handler(dataSet);
    if (TBPGlobalTables* tables = FindBPGlobalTables())
        DropStorage(*tables, StorageKey(dataSet));
}

PBPObject StorageFor(TDataSet* dataSet)
{
    TBPGlobalTables& tables = BPGlobalTables();
    // Without this sweep, a new data set at the address of a freed one would be given the old
    // one's storage.
    DropStorage(tables, QString());
    const QString key = StorageKey(dataSet);
    // A further object over the same data set shares the storage already there, and returning here
    // also keeps a second hook from being chained onto AfterClose.
    if (TConst* entry = tables.Consts.Lookup(key).Get())
        return entry->Value.AsObject();
    PBPObject storage(new BP_Storage);
    // Entered in the owning list first, as the table receives only a pointer to the TConst. Each
    // TConst sits behind a unique_ptr, so its address stays good when the vector grows.
    tables.OwnConsts.push_back({key, DataSetLifeToken(dataSet), std::make_unique<TConst>(xVar(storage))});
    tables.Consts.Insert(key, T_Ref<TConst>(tables.OwnConsts.back().Const.get()));
    // The earlier handler is captured by value and travels inside the hook; StorageAfterClose puts
    // it back and runs it, so whoever set it still gets the call.
    dataSet->AfterClose = [saved = dataSet->AfterClose](TDataSet* closed) { StorageAfterClose(closed, saved); };
    return storage;
}

// ------------------------------------------------------------ members

// "Insert" and "Append": as a value false on any error, shown; as a
// statement a refusal by a handler is "Добавление записей запрещено".
class Exec_Insert : public TFunction {
public:
    explicit Exec_Insert(bool append) : TFunction(QString(), 0), m_append(append) {}
    void GetValue(TValueList&, TClsObject* target, xVar& result) override
    {
        result.AssignBool(false);
        try {
            TDataSet& dataSet = DataSetOf(target);
            Add(dataSet);
            // The call may return without a new record being open, so the state decides the answer
            // and not the mere absence of an error.
            result.AssignBool(dataSet.State() == dsInsert);
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
    }
    void Execute(TValueList&, TClsObject* target) override
    {
        TDataSet& dataSet = DataSetOf(target);
        try {
            Add(dataSet);
        } catch (const EAbort&) {
            // Only an abort is reworded; other errors leave with their own text. The data set is
            // fetched before the try, so a missing one is reported as such.
            throw Exception(QStringLiteral("Добавление записей запрещено"));
        }
    }

private:
    void Add(TDataSet& dataSet) const
    {
        if (m_append)
            dataSet.Append();
        else
            dataSet.Insert();
    }
    bool m_append;
};

// "SetValue" and "SetNULL".
void StoreFieldValue(TClsObject* target, TValueList& args, bool null)
{
    const xVar nameValue = ArgValue(args, 0);
    TDataSet* dataSet = DataSetObjectOf(target).DataSet();
    if (!dataSet || nameValue.Value().IsEmptyValue() || nameValue.AsString().isEmpty())
        RaiseParamError();
    TField* field = dataSet->FieldByName(nameValue.AsString());
    bool started = false;
    // At both ends at once means there are no records, so there is nothing to edit and a new
    // record is begun. After that the state is dsInsert and the Edit below is skipped.
    if (dataSet->Bof() && dataSet->Eof() && dataSet->State() != dsInsert) {
        dataSet->Insert();
        started = true;
    }
    // An edit or insert already under way is used as it is. The started flag then stays false, and
    // the change waits for the script's own Post.
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) {
        dataSet->Edit();
        started = true;
    }
    try {
        if (null) {
            field->Clear();
        } else {
            const xVar value = ArgValue(args, 1);
            // The kind of the value picks the setter, not the kind of the field: an integer 5 goes
            // through SetAsInteger even for a text field. An empty string clears the field, and a
            // value of none of these four kinds is refused.
            if (value.IsInt())
                field->SetAsInteger(value.AsInt());
            else if (value.IsDouble())
                field->SetAsFloat(value.AsDouble());
            else if (value.IsDate())
                field->SetValue(DateTimeToQDateTime(value.AsDate()));
            else if (value.IsString())
                value.AsString().isEmpty() ? field->Clear() : field->SetAsString(value.AsString());
            else
                RaiseParamError();
        }
        if (started)
            dataSet->Post();
    } catch (...) {
        // Undoes only a record begun here, and only if it is still open; the error then goes on to
        // the script unchanged.
        if (started && dataSet->State() != dsBrowse)
            dataSet->Cancel();
        throw;
    }
}

TField& BlobField(TDataSet& dataSet, const QString& name)
{
    if (!dataSet.Active())
        RaiseClosed();
    TField* field = dataSet.FieldByName(name);
    if (field->DataType() != ftBlob && field->DataType() != ftMemo)
        throw Exception(QStringLiteral("Поле ") + name + QStringLiteral(" не является BLOB полем"));
    return *field;
}

}  // namespace

// Works in an order that spares the record: the field and the path are checked and the file is
// read in full before the field is touched, so a missing or unreadable file leaves the value
// alone. It neither starts an edit nor posts; both are up to the caller.
void LoadBlob(TDataSet& dataSet, const QString& fieldName, const QString& fileName)
{
    TField& field = BlobField(dataSet, fieldName);
    const QString path = CheckedBlobPath(fileName, false);
    QByteArray bytes;
    try {
        // Held with its text and the field's copy.
        bytes = ReadPlainFileBytes(path, MemoryLeft() / 4);
    } catch (const EFileRead& e) {
        // A missing file gets a message with the name as the caller gave it, not the checked path.
        // Other read errors pass through.
        if (e.Error() == ENOENT)
            throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(" не найден"));
        throw;
    }
    if (TXTable* table = BlobTableOf(field)) {
        // Registered as written, then the bytes as they are.
        table->WriteBlobText(&field, QString());
        // Binary fields take the bytes unchanged. Memo bytes are decoded as UTF-8, the encoding
        // SaveBlob writes memos in.
        if (field.DataType() == ftBlob)
            return field.SetAsBytes(bytes);
        return field.SetAsString(QString::fromUtf8(bytes));
    }
    if (field.DataType() == ftMemo)
        field.SetAsString(QString::fromUtf8(bytes));
    else
        field.SetAsBytes(bytes);
}

namespace {

void SaveBlob(TDataSet& dataSet, const QString& fieldName, const QString& fileName)
{
    TField& field = BlobField(dataSet, fieldName);
    const QString path = CheckedBlobPath(fileName, true);
    TXTable* table = BlobTableOf(field);
    // Memo text is written as UTF-8 from either kind of data set. A table hands its binary column
    // over as text, which is turned into bytes through code page 1251; other data sets give the
    // bytes directly.
    const QByteArray bytes = field.DataType() == ftMemo
                                 ? (table ? table->ReadBlobText(&field) : field.AsString()).toUtf8()
                                 : (table ? ToCp1251(table->ReadBlobText(&field)) : field.AsBytes());
    try {
        WriteFileWhole(path, bytes);
    } catch (const EFileWrite& e) {
        throw Exception(QStringLiteral("Ошибка записи файла ") + fileName + QStringLiteral(": ") + e.Cause());
    }
}

QString StateName(const TDataSet& dataSet)
{
    switch (dataSet.State()) {
    case dsBrowse: return QStringLiteral("dsBrowse");
    case dsEdit: return QStringLiteral("dsEdit");
    case dsInsert: return QStringLiteral("dsInsert");
    // Covers the states beyond the three above with the same text that "State" gives when the
    // object has no data set.
    default: return QStringLiteral("dsUnknown");
    }
}

// The memo, binary and long-text kinds a generated statement cannot write.
bool HasLongFields(const TTblInfoBase* info)
{
    // Without a description the answer is false, and PostRecordOfSqlObject goes on to the
    // generated statement.
    if (!info)
        return false;
    for (const auto& field : info->Fields)
        if (field->FieldType == 4 && field->SubType >= 133 && field->SubType <= 135)
            return true;
    return false;
}

// Answers true only when a table's record was written. A data set that is no table is posted in
// the ordinary way and still answers false.
bool PostRecordOfSqlObject(TDataSet& dataSet)
{
    TXTable* table = TableOf(&dataSet);
    if (!table) {
        dataSet.Post();
        return false;
    }
    bool written = false;
    if (HasLongFields(table->GetTblInfo())) {
        // The table's own statements write what a generated one cannot.
        if (dataSet.Modified() && (dataSet.State() == dsEdit || dataSet.State() == dsInsert)) {
            dataSet.Post();
            written = true;
        } else {
            // No changed record is pending, so the data set is only brought back to browsing and
            // the answer stays false.
            dataSet.CheckBrowseMode();
        }
    } else {
        written = PostRecordBySql(table, true, false, QString());
    }
    // Told on both table paths, even when nothing was written; an error while posting skips it.
    TellScreenGridPosted(table);
    return written;
}

// Posts what is pending, then starts a new record holding the current
// record's data fields; the table's own key counter keeps its value.
void CopyRecord(TDataSet& dataSet)
{
    TXTable* table = TableOf(&dataSet);
    if (!table)
        RaiseParamError();
    dataSet.CheckBrowseMode();
    struct TCopied {
        TField* Field;
        QVariant Value;
        QString Text;
    };
    std::vector<TCopied> copied;
    // Reads Fields(0) up to Fields(DataFieldCount() - 1), so it counts on the data fields standing
    // ahead of any others.
    for (int i = 0; i < dataSet.DataFieldCount(); ++i) {
        TField* field = dataSet.Fields(i);
        const TTblField* described = table->GetTblField(field);
        // Fields passed over here keep what Append gives them, since nothing is written to them in
        // the second loop.
        if (field->ReadOnly || (described && described->FieldType == 0 && described->SubType == 15))
            continue;
        if (BlobTableOf(*field))
            copied.push_back({field, QVariant(), table->ReadBlobText(field)});
        else
            copied.push_back({field, field->Value(), QString()});
    }
    // The values had to be gathered in full before this: from here on the fields belong to the new
    // record and the source can no longer be read through them.
    dataSet.Append();
    // Nothing is posted afterwards, so the copy is left as a pending insert that the script can
    // still change, post or cancel.
    for (const TCopied& c : copied) {
        if (BlobTableOf(*c.Field))
            table->WriteBlobText(c.Field, c.Text);
        else
            c.Field->SetValue(c.Value);
    }
}

// A field name given with "PostIf" posts only when that field is filled.
void PostIfFilled(TDataSet& dataSet, const QString& fieldName)
{
    // With no edit or insert pending it returns before the name is looked at.
    if (dataSet.State() != dsEdit && dataSet.State() != dsInsert)
        return;
    // An empty field leaves the record pending; it is not cancelled, so a later call can still
    // post it.
    if (!fieldName.isEmpty() && dataSet.FieldByName(fieldName)->AsString().isEmpty())
        return;
    dataSet.Post();
}

// A plain query read again at the same record; the data set's storage stays.
void RefreshQuery(TDataSet& dataSet)
{
    // A closed data set is simply opened: there is no place to return to and no close that could
    // drop the storage.
    if (!dataSet.Active())
        return dataSet.Open();
    const int recNo = dataSet.RecNo();
    // AfterClose may hold the hook set by StorageFor, which would drop the storage during the
    // Close below. It is taken off for the reopening and put back on success and on failure alike.
    auto afterClose = std::move(dataSet.AfterClose);
    dataSet.AfterClose = nullptr;
    try {
        dataSet.Close();
        dataSet.Open();
    } catch (...) {
        dataSet.AfterClose = std::move(afterClose);
        throw;
    }
    dataSet.AfterClose = std::move(afterClose);
    // Record numbers count from 1 and the reopened set stands on its first record, so record 5 is
    // reached by moving 4. The place is found by number, not by key: if rows were added or removed
    // before it, another record stands there.
    dataSet.MoveBy(recNo - 1);
}

// The data set's filter text; a text set switches filtering on when it is
// off. A text the data set cannot apply is refused with the data set as it
// was.
class BP_DataSetFilter : public TDataSetReader {
public:
    BP_DataSetFilter()
        : TDataSetReader([](BP_DataSet& obj, xVar& r) {
              r.AssignText(obj.DataSet() ? obj.DataSet()->FilterText() : QString());
          })
    {
    }
    void SetValue(TClsObject* target, const xVar& value) override
    {
        TDataSet& ds = DataSetOf(target);
        const QString text = value.AsString();
        const QString oldText = ds.FilterText();
        // The test is kept along with its text, so the old filter can be put back without working
        // its text out again.
        const std::shared_ptr<TRecordTest> oldTest = ds.FilterTest();
        try {
            SetDataSetFilter(ds, text);
            // An empty text leaves the filtering switch as it is. Tables are switched through
            // SetClientFilter, other data sets through SetFiltered.
            if (!text.isEmpty() && !ds.Filtered()) {
                if (TXTable* table = TableOf(&ds))
                    table->SetClientFilter(true);
                else
                    ds.SetFiltered(true);
            }
        } catch (const std::exception& e) {
            // An Exception supplies its own message; any other standard exception is read from
            // what() as UTF-8.
            const auto* own = dynamic_cast<const Exception*>(&e);
            if ((own ? own->Message() : QString::fromUtf8(e.what())).contains(QLatin1String(" of table")))
                return;
            // Restores only if the new text had already been taken in. A failure while restoring
            // is swallowed so that the script sees the first error.
            if (ds.FilterText() != oldText) {
                try {
                    ds.SetFilterText(oldText, oldTest);
                } catch (...) {
                }
            }
            throw;
        }
    }
};

// Works for tables only: with any other data set it reads as empty text, and a text assigned to it
// is ignored.
class BP_DataSetServerFilter : public TDataSetReader {
public:
    BP_DataSetServerFilter()
        : TDataSetReader([](BP_DataSet& obj, xVar& r) {
              TXTable* table = TableOf(obj.DataSet());
              r.AssignText(table ? table->GetProcedureFilter() : QString());
          })
    {
    }
    void SetValue(TClsObject* target, const xVar& value) override
    {
        if (TXTable* table = TableOf(DataSetObjectOf(target).DataSet()))
            table->SetProcedureFilter(value.AsString());
    }
};

// Runs in the constructor, before a data set has been given, so the members find it from their
// target when called. The number after a member's name is its argument count; those with -1 look
// at a.Count() themselves and put empty text for what is left out.
void RegisterMembers(BP_DataSet* o)
{
    AddProperty(o, QStringLiteral("Filter"), new BP_DataSetFilter);
    AddProperty(o, QStringLiteral("ServerFilter"), new BP_DataSetServerFilter);
    AddExec(o, "Find", 2, [](TValueList& a, TClsObject* t) {
        TDataSet& ds = DataSetOf(t);
        if (!ds.Active())
            RaiseClosed();
        // The result is not used: the call is there so that an unknown field name fails before the
        // search begins.
        ds.FieldByName(ArgText(a, 0));
        LocateText(ds, ArgText(a, 0), ArgText(a, 1));
    });
    AddExec(o, "LoadBlob", 2, [](TValueList& a, TClsObject* t) { LoadBlob(DataSetOf(t), ArgText(a, 0), ArgText(a, 1)); },
            QStringLiteral("Загружает BLOB-поле из файла"));
    AddExec(o, "SaveBlob", 2, [](TValueList& a, TClsObject* t) { SaveBlob(DataSetOf(t), ArgText(a, 0), ArgText(a, 1)); },
            QStringLiteral("Сохраняет BLOB-поле в файл"));
    AddExec(o, "goFirst", 0, [](TValueList&, TClsObject* t) { DataSetOf(t).First(); },
            QStringLiteral("Переход на первую запись"));
    AddExec(o, "goLast", 0, [](TValueList&, TClsObject* t) { DataSetOf(t).Last(); },
            QStringLiteral("Переход на последнюю запись"));
    AddExec(o, "goNext", 0, [](TValueList&, TClsObject* t) { DataSetOf(t).Next(); });
    AddExec(o, "goPrev", 0, [](TValueList&, TClsObject* t) { DataSetOf(t).Prior(); });
    AddMethod(o, QStringLiteral("Insert"), new Exec_Insert(false));
    AddExec(o, "Delete", 0, [](TValueList&, TClsObject* t) { DataSetOf(t).Delete(); });
    AddMethod(o, QStringLiteral("Append"), new Exec_Insert(true));
    AddExec(o, "Cancel", 0, [](TValueList&, TClsObject* t) { DataSetOf(t).Cancel(); });
    AddExec(o, "Post", 0, [](TValueList&, TClsObject* t) {
        // The record a screen form shows is saved by its form, places and all.
        if (IPlaceForm* form = ScreenFormOfOwnPlaces(t)) {
            form->SaveData();
            return;
        }
        DataSetOf(t).Post();
    });
    AddExec(o, "Refresh", 0, [](TValueList&, TClsObject* t) {
        TDataSet* ds = DataSetObjectOf(t).DataSet();
        // Does nothing while a record is being edited or inserted, since closing the data set to
        // read it again would disturb that pending record.
        if (ds && ds->State() != dsEdit && ds->State() != dsInsert)
            RefreshQuery(*ds);
    });
    AddGet(o, "Count", 0, [](TValueList&, TClsObject* t, xVar& r) {
        TDataSet& ds = DataSetOf(t);
        if (!ds.Active())
            throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
        r.AssignInt(ds.RecordCount());
    });
    AddGet(o, "CountWithFilter", 0, [](TValueList&, TClsObject* t, xVar& r) {
        TDataSet& ds = DataSetOf(t);
        // Unlike "Count", which raises an error on a closed data set, this gives -1 for a closed
        // table and for a data set that is no table.
        r.AssignInt(TableOf(&ds) && ds.Active() ? ds.RecordCount() : -1);
    });
    AddGet(o, "EOF", 0, [](TValueList&, TClsObject* t, xVar& r) { r.AssignBool(DataSetOf(t).Eof()); });
    AddGet(o, "BOF", 0, [](TValueList&, TClsObject* t, xVar& r) { r.AssignBool(DataSetOf(t).Bof()); });
    AddExec(o, "Edit", 0, [](TValueList&, TClsObject* t) { DataSetOf(t).Edit(); });
    AddExec(o, "PostIf", -1, [](TValueList& a, TClsObject* t) {
        PostIfFilled(DataSetOf(t), a.Count() > 0 ? ArgText(a, 0) : QString());
    });
    // Used as a value it hands back whether a record was written; used as a statement it does the
    // same saving and drops the answer.
    class Exec_SQLPost : public TFunction {
    public:
        Exec_SQLPost() : TFunction(QStringLiteral("Сохранение данных запросом"), 0) {}
        void GetValue(TValueList&, TClsObject* t, xVar& r) override { r.AssignBool(PostRecordOfSqlObject(DataSetOf(t))); }
        void Execute(TValueList&, TClsObject* t) override { PostRecordOfSqlObject(DataSetOf(t)); }
    };
    AddMethod(o, QStringLiteral("SQLPost"), new Exec_SQLPost);
    AddProperty(o, QStringLiteral("State"), new TDataSetReader([](BP_DataSet& obj, xVar& r) {
        r.AssignText(obj.DataSet() ? StateName(*obj.DataSet()) : QStringLiteral("dsUnknown"));
    }));
    AddGet(o, "GetValue", 1, [](TValueList& a, TClsObject* t, xVar& r) {
        const TMValue value = FieldByNameAsValue(&DataSetOf(t), ArgText(a, 0));
        // Both number kinds come out as a double, so an integer 7 is read as 7.0, and an empty
        // number is 0. An empty date falls through to the last branch and reads as empty text, as
        // do the kinds not named here.
        if (value.GetType() == vtNumber || value.GetType() == vtInteger)
            r.AssignDouble(value.IsEmptyOrNull() ? 0.0 : value.AsFloat());
        else if (value.GetType() == vtText)
            r.AssignText(value.AsString());
        else if (value.GetType() == vtDate && !value.IsEmptyOrNull())
            r.AssignDate(value.AsDate().GetValue());
        else
            r.AssignText(QString());
    }, QStringLiteral("Значение поля по его имени"));
    AddExec(o, "SetValue", 2, [](TValueList& a, TClsObject* t) { StoreFieldValue(t, a, false); },
            QStringLiteral("Изменение поля по его имени"));
    AddExec(o, "SetNULL", 1, [](TValueList& a, TClsObject* t) { StoreFieldValue(t, a, true); },
            QStringLiteral("Обнуление поля по его имени"));
    AddProperty(o, QStringLiteral("CommandText"), new TDataSetReader([](BP_DataSet& obj, xVar& r) {
        auto* query = dynamic_cast<TQuery*>(obj.DataSet());
        r.AssignText(query ? query->SQLText() : QString());
    }));
    AddProperty(o, QStringLiteral("DefaultPropertyName"), new TDataSetReader([](BP_DataSet&, xVar& r) {
        r.AssignText(QStringLiteral("CommandText"));
    }));
    AddExec(o, "Close", 0, [](TValueList&, TClsObject* t) {
        BP_DataSet& obj = DataSetObjectOf(t);
        if (!obj.DataSet())
            RaiseParamError();
        // Only sets a mark. The window is closed by the object's destructor, so the script can go
        // on using the data set after this call.
        obj.CloseOnDestroy = true;
    }, QStringLiteral("Закрытие табличной формы"));
    AddProperty(o, QStringLiteral("IsReadOnly"), new TDataSetReader([](BP_DataSet& obj, xVar& r) {
        r.AssignBool(IsReadOnlyTable(obj.DataSet()));
    }));
    class BP_CopyRec : public TFunction {
    public:
        BP_CopyRec() : TFunction(QStringLiteral("Дублирует строку в таблице"), 0) {}
        // As a value it shows any error and answers false, and it is true only if the new record
        // is open at the end. As a statement it lets the error reach the script.
        void GetValue(TValueList&, TClsObject* t, xVar& r) override
        {
            r.AssignBool(false);
            try {
                TDataSet& ds = DataSetOf(t);
                CopyRecord(ds);
                r.AssignBool(ds.State() == dsInsert);
            } catch (const std::exception& e) {
                ShowExceptionMessage(&e);
            }
        }
        void Execute(TValueList&, TClsObject* t) override { CopyRecord(DataSetOf(t)); }
    };
    AddMethod(o, QStringLiteral("CopyRec"), new BP_CopyRec);
    AddExec(o, "AddFile", -1, [](TValueList& a, TClsObject* t) {
        TXTable& table = FileTableOf(t);
        FileServiceAddFile(table, a.Count() > 0 ? ArgText(a, 0) : QString(), TableFormAliasOf(table),
                           a.Count() > 1 ? ArgText(a, 1) : QString());
    });
    AddExec(o, "GetFilesList", 1, [](TValueList& a, TClsObject* t) {
        TXTable& table = FileTableOf(t);
        // A value that is no object fails its conversion; another object is
        // refused as a parameter.
        auto* list = dynamic_cast<BP_StringList*>(ArgValue(a, 0).AsObject().Get());
        if (!list)
            RaiseParamError();
        FileServiceGetFilesList(table, list->Lines, TableFormAliasOf(table));
    }, QStringLiteral("Получение списка файлов для текущей записи"));
    // Ignores the target and works from its two arguments alone, so it needs no data set.
    AddGet(o, "GetFile", 2, [](TValueList& a, TClsObject*, xVar& r) {
        r.AssignText(FileServiceGetFile(ArgText(a, 0), ArgText(a, 1)));
    }, QStringLiteral("Получение пути к файлу вместе со скачиванием, если необходимо"));
}

}  // namespace

BP_DataSet::BP_DataSet()
{
    m_link->Object = this;
    RegisterMembers(this);
    RegisterDataSetFormMembers(this);
}

namespace {

// The table-form window showing the table, asked to close once control is
// back in the event loop (never under a running procedure's feet).
void CloseFormWindow(TDataSet* dataSet)
{
    // Takes a plain data set pointer so that it can also be handed to DeferIfFormLocked as a
    // callback. Without a form or a window there is nothing to do.
    auto* table = dynamic_cast<TXTable*>(dataSet);
    QObject* window = table && table->OwnerForm ? table->OwnerForm->Window.data() : nullptr;
    if (window)
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
}

}  // namespace

BP_DataSet::~BP_DataSet()
{
    // Comes first, so that field objects a script still holds find no object while the rest of the
    // destructor runs and after it.
    m_link->Object = nullptr;
    if (m_own) {
        // Closing runs AfterClose, and with it the hook that drops the storage, while the data set
        // is still alive. Errors are swallowed because an exception must not leave a destructor.
        try {
            m_own->Close();
        } catch (...) {
        }
        return;
    }
    TXTable* table = TableOf(DataSet());
    // A data set that is not owned is left open unless the script called "Close", and even then
    // only a table with a bound form has a window to shut.
    if (!CloseOnDestroy || !table || !table->OwnerForm || !table->OwnerForm->IsBound())
        return;
    // A window locked by its running event procedure closes when the lock ends.
    ITfEventForms* forms = TService<ITfEventForms>::Find();
    ITfEventForm* form = forms ? forms->FormOf(*table) : nullptr;
    // A true answer means the closing was put off with CloseFormWindow as the callback, so it must
    // not be asked for a second time here. Without the service or a form the window is asked
    // directly.
    if (form && form->DeferIfFormLocked(&CloseFormWindow, table))
        return;
    CloseFormWindow(table);
}

void TDataSetWatch::Reset(TDataSet* dataSet)
{
    m_dataSet = dataSet;
    // A bare pointer cannot show that its data set was freed, so the life token is taken at the
    // same moment and the two are replaced together.
    m_alive = DataSetLifeToken(dataSet);
}

void BP_DataSet::SetDataSet(TDataSet* dataSet)
{
    m_watch.Reset(dataSet);
}

void BP_DataSet::TakeDataSet(std::unique_ptr<TDataSet> dataSet)
{
    // The assignment frees a data set owned before, and the watch is then moved to the new one.
    // SetDataSet by itself takes no ownership, and the destructor closes only what is held here.
    m_own = std::move(dataSet);
    SetDataSet(m_own.get());
}

void RaiseDataSetClosed()
{
    throw Exception(QStringLiteral("Источник данных закрыт"));
}

TDataSet& DataSetOfObject(const BP_DataSet& object)
{
    // Asked first so that the two cases get different errors: a data set that has died is reported
    // as closed, while an object that has none is a wrong parameter.
    if (object.DataSetGone())
        RaiseDataSetClosed();
    TDataSet* dataSet = object.DataSet();
    if (!dataSet)
        RaiseParamError();
    return *dataSet;
}

void CheckDataSetOpen(const TDataSet* dataSet)
{
    if (!dataSet || !dataSet->Active())
        RaiseClosed();
}

// Call it once the data set has been given to the object; without one it returns and adds nothing.
// If opening fails, the error is raised before any member has been added.
void BindDataSetMembers(BP_DataSet* object)
{
    TDataSet* dataSet = object->DataSet();
    if (!dataSet)
        return;
    if (!dataSet->Active()) {
        try {
            // Switched on ahead of Open, so that a filter already set applies from the first
            // record read.
            dataSet->SetFiltered(true);
            dataSet->Open();
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Невозможно открыть источник данных:\n") + e.Message());
        } catch (...) {
            throw Exception(QStringLiteral("Невозможно открыть источник данных"));
        }
    }
    // Each field gets two entries under its name: a property that reads and writes its value, and
    // a variable holding the field object with "Find". Both keep the name only, so the TField
    // pointers are not needed after this loop.
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const QString name = dataSet->Fields(i)->FieldName();
        PBPObject field(new BP_FieldCls(object->Link(), name));
        AddProperty(object, name, new BP_FieldProp(name));
        ::SetVariable(object, name, xVar(field));
    }
    AddProperty(object, QStringLiteral("Fields"), new BP_FieldsProp(PBPObject(new BP_DataSetFields(object->Link()))));
    if (TableOf(dataSet)) {
        AddProperty(object, QStringLiteral("TableName"), new TDataSetReader([](BP_DataSet& obj, xVar& r) {
            // Cast again at each read, because the object may have lost its data set or been given
            // another since the binding.
            TXTable* table = TableOf(obj.DataSet());
            r.AssignText(table && table->GetTblInfo() ? table->GetPhysicalName() : QString());
        }));
        AddProperty(object, QStringLiteral("DataBase"), new TDataSetReader([](BP_DataSet& obj, xVar& r) {
            TXTable* table = TableOf(obj.DataSet());
            r.AssignText(table && table->GetTblInfo() ? table->GetTblInfo()->DbAlias : QString());
        }));
    }
    ::SetVariable(object, QStringLiteral("@Temp"), xVar(StorageFor(dataSet)));
}

// Only looks the storage up and creates none, unlike StorageFor; null means there are no global
// tables or nothing is stored for this data set.
TClsObject* DataSetStorage(const TDataSet* dataSet)
{
    TBPGlobalTables* tables = FindBPGlobalTables();
    if (!tables)
        return nullptr;
    // Sweeps before the lookup, so that an entry left by a dead data set at the same address is
    // not taken for this one's.
    DropStorage(*tables, QString());
    TConst* entry = tables->Consts.Lookup(StorageKey(dataSet)).Get();
    // Returns a bare pointer while the table's entry keeps the object, so callers must not hold it
    // past the data set's close.
    return entry ? entry->Value.AsObject().Get() : nullptr;
}
