/*
 * Stores files in table fields, and opens, extracts, loads and deletes them. The stored content is
 * the file name in code page 1251, a zero byte and the file's bytes; FileContent builds it and
 * SplitContent takes it apart. IsBlob decides where it lives: in the field itself, or in a side
 * row that the field's value points to. A command picks a field, asks for the operation and ends
 * in RunFileOperation, which first posts pending changes; the ByKey variants open a table of their
 * own narrowed to one record and then take the same path.
 */
#include "tables/FileFields.h"

#include "common/ChoiceRequest.h"
#include "common/FieldAccess.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "database/PrivateDir.h"
#include "platform/Exception.h"
#include "platform/CodePage.h"
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"
#include "platform/db/DataSet.h"
#include "tables/SideTables.h"
#include "tables/XTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

namespace {

const QString OpenFault = QStringLiteral(
    "Файл не может быть открыт по указанному пути.\nУбедитесь, что файл не используется другой программой\n\n");

QString TableAlias(TXTable& table) { return table.GetTblInfo()->Alias; }

// The description's own DataField wins over a search by name. The result can be null, so
// DeleteIxFiles checks it before use.
TField* DataFieldOf(TXTable& table, const TTblField& field)
{
    return field.DataField ? field.DataField : table.FindField(field.FieldName);
}

// Dereferences the field, so callers rule out null first.
bool IsBlob(TXTable& table, const TField* field)
{
    return table.IsBlobColumn(field) || field->DataType() == ftBlob || field->DataType() == ftMemo;
}

void PostPending(TDataSet& table)
{
    if (table.State() == dsEdit || table.State() == dsInsert)
        table.Post();
}

// The stored content of the field: the BLOB itself, or the side row of its
// key. Raises when there is no file.
QByteArray StoredContent(TField* field, TXTable& table)
{
    const QString noFile = QStringLiteral("В поле '") + field->FieldName() + QStringLiteral("' нет файла");
    QVariant value;
    if (IsBlob(table, field)) {
        value = table.IsBlobColumn(field) ? table.ReadBlobValue(field) : field->Value();
    } else {
        // Here the field holds the key of the side row, so a null field means that no file was
        // ever attached.
        if (field->IsNull())
            throw Exception(noFile);
        TMValue picture;
        picture.Type = vtBinary;
        ReadPicture(TableAlias(table), TMValue(*field), picture);
        if (picture.Null || !picture.Defined || picture.Value.isNull())
            throw Exception(noFile);
        value = picture.Value;
    }
    if (value.isNull())
        throw Exception(noFile);
    // A memo arrives as text; it goes back to code page 1251 so that the name and the zero byte
    // can be found as bytes.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : ToCp1251(value.toString());
}

struct TStoredFile {
    QString Name;
    QByteArray Bytes;
};

// Splits the content at its zero byte; content without one in its first
// block is no stored file.
TStoredFile SplitContent(const QByteArray& content, TField* field)
{
    // FileContent refuses a name that would push the zero byte beyond this block, so the search
    // need not go further.
    const qsizetype zero = content.left(FileBlockSize).indexOf('\0');
    if (zero < 0)
        throw Exception(QStringLiteral("Содержимое поля '") + field->FieldName() +
                        QStringLiteral("' не является сохраненным файлом"));
    // For "a.txt", a zero byte and "hello" the zero is at 5: the name is the first 5 bytes and the
    // file starts at 6. The name is checked here, so both extracting and opening get it without a
    // path.
    return {SafeStoredFileName(FromCp1251(content.left(zero))), content.mid(zero + 1)};
}

// Into the user's folder, or as the copy handed to the opener: a work file
// of the program's own, made new in place of whatever stands under its name
// and never written through a link. Only what we wrote is handed on, never
// run: the copy has no execute right, and is the user's alone from its
// first moment.
void WriteOut(const QString& path, const QByteArray& bytes, bool work = false)
{
    try {
        if (work) {
            WriteWorkFile(path, bytes, 0600);
            return;
        }
        TWholeFile file(path);
        file.Write(bytes);
        file.Commit();
    } catch (const Exception& e) {
        throw Exception(OpenFault + e.Message());
    }
}

bool LooksLikeProgram(const QByteArray& bytes)
{
    // Looks at the leading bytes, so a program stored under a name such as "notes.txt" is still
    // recognised. The literal is split after \x7f because E is a hex digit and would otherwise be
    // read as part of the escape.
    return bytes.startsWith("#!") || bytes.startsWith("\x7f" "ELF") || bytes.startsWith("MZ");
}

}  // namespace

bool HasPlaceTag(const QString& place, const QString& tag)
{
    // All that follows the first "@" must equal the tag: "docs@ixfile" has the tag IXFILE but not
    // XFILE.
    const qsizetype at = place.indexOf(u'@');
    return at >= 0 && place.mid(at + 1).compare(tag, Qt::CaseInsensitive) == 0;
}

bool ForEachFileField(TXTable& table, const std::function<void(TXTable&, const TTblField&)>& visit,
                      std::vector<TFileFieldEntry>* list, bool onlyIx)
{
    bool any = false;
    const TTblInfoBase* info = table.GetTblInfo();
    for (int i = 0; i < info->Fields.Count(); ++i) {
        const TTblField* field = info->Fields.GetItem(i);
        // IXFILE fields are taken in either mode, XFILE fields only when onlyIx is false.
        if (!HasPlaceTag(field->Place, QStringLiteral("IXFILE")) &&
            (onlyIx || !HasPlaceTag(field->Place, QStringLiteral("XFILE"))))
            continue;
        any = true;
        // With neither a visitor nor a list only the answer matters, so the first match ends the
        // loop; HasFileFields relies on this.
        if (!visit && !list)
            break;
        if (visit)
            visit(table, *field);
        if (list)
            list->push_back({field->Caption.isEmpty() ? field->FieldName : field->Caption, DataFieldOf(table, *field)});
    }
    return any;
}

bool HasFileFields(TXTable& table) { return ForEachFileField(table, {}, nullptr, false); }

void DeleteIxFiles(TXTable& table)
{
    ForEachFileField(
        table,
        [](TXTable& t, const TTblField& field) {
            // A BLOB has no side row to delete, so only fields that hold a key are handled.
            if (TField* f = DataFieldOf(t, field); f && !IsBlob(t, f))
                DeletePicture(TableAlias(t), f, true);
        },
        nullptr, true);
}

TField* ChooseFileField(TXTable& table)
{
    std::vector<TFileFieldEntry> list;
    ForEachFileField(table, {}, &list, false);
    if (list.empty())
        return nullptr;
    // A single file field is taken without asking. Null means that there is no file field or that
    // the choice was given up, and FileFieldCommand then stops quietly.
    if (list.size() == 1)
        return list.front().Field;
    QStringList names;
    for (const auto& entry : list)
        names << entry.Description;
    IFileFieldListRequest* request = TService<IFileFieldListRequest>::Find();
    if (!request)
        throw EServiceMissing(IFileFieldListRequest::ServiceName());
    const int chosen = request->Call(names, QStringLiteral("Выберите поле:"));
    return chosen >= 0 && chosen < int(list.size()) ? list[size_t(chosen)].Field : nullptr;
}

int AskFileOperation(TField* field, const TFileGridAccess* grid)
{
    TChoiceQuestion question;
    question.Caption = QStringLiteral("Файл");
    // FileFieldCommand hands the answer to RunFileOperation unchanged, so the items must keep the
    // order of the fo constants. The two writing operations come last, and leaving them out does
    // not shift the others.
    question.Items << QStringLiteral("Открыть файл") << QStringLiteral("Выгрузить файл на диск");
    bool writable = field && !field->ReadOnly;
    // In a grid a lock on the grid, the table or the column is enough to withhold loading and
    // deleting.
    if (writable && grid) {
        const auto* table = dynamic_cast<const TXTable*>(field->DataSet());
        writable = !grid->ReadOnly && !(table && table->ReadOnly) && !grid->ColumnReadOnly;
    }
    if (writable)
        question.Items << QStringLiteral("Загрузить файл в БД") << QStringLiteral("Удалить файл");
    question.Selected = 0;
    return RequestChoice(question);
}

QString SafeStoredFileName(const QString& stored)
{
    QString name = stored;
    // Backslashes are unified first, so a Windows path is cut on every platform: "C:\docs\a.txt"
    // becomes "a.txt".
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    // A drive without a slash survives the cut above: "C:a.txt" becomes "a.txt" here.
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        name = name.mid(2);
    bool control = false;
    for (QChar c : name)
        control = control || c.unicode() < 32;
    // Checked after the cuts, so "docs/.." and "C:.." are refused as well. Callers append the
    // result to a folder, and a name such as ".." would lead out of it.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || control)
        throw Exception(QStringLiteral("Недопустимое имя сохраненного файла: '") + stored + u'\'');
    return name;
}

bool IsProgramFileName(const QString& name)
{
    static const QSet<QString> programs = {
        "exe", "com", "bat", "cmd", "msi", "msp", "scr", "pif", "lnk", "cpl", "dll", "so", "hta", "reg",
        "vb", "vbs", "vbe", "js", "jse", "ws", "wsf", "wsh", "ps1", "psm1", "sh", "bash", "csh", "ksh", "zsh",
        "fish", "py", "pyw", "pl", "rb", "php", "jar", "desktop", "appimage", "run", "bin", "out", "command",
        "application", "gadget", "deb", "rpm", "apk", "x86_64", "elf"};
    // Only the part after the last dot counts, in lower case: "report.txt.EXE" gives "exe". A name
    // without a dot gives an empty suffix and passes; OpenFieldFile therefore checks the bytes
    // too.
    const QString suffix = QFileInfo(name).suffix().toLower();
    return programs.contains(suffix);
}

// Returns the path written, or an empty text when there is no field, the content is empty or the
// dialog was cancelled. The target is joined to the name as it stands, so it must end with a
// separator: "/tmp/" gives "/tmp/a.txt", but "/tmp" would give "/tmpa.txt".
QString ExtractFieldFile(TField* field, const QString& target, TXTable& table)
{
    if (!field)
        return QString();
    const QByteArray content = StoredContent(field, table);
    if (content.isEmpty())
        return QString();
    const TStoredFile file = SplitContent(content, field);
    QString path;
    if (target.isEmpty()) {
        path = file.Name;
        if (!ShowSaveFileDialog(path, QString(), OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, QString(), QString(), 1,
                                QFileInfo(file.Name).suffix()))
            return QString();
    } else {
        // The sound name keeps the file inside the target.
        path = target + file.Name;
    }
    WriteOut(path, file.Bytes);
    return path;
}

void OpenFieldFile(TField* field, TXTable& table)
{
    if (!field)
        return;
    const QByteArray content = StoredContent(field, table);
    if (content.isEmpty())
        return;
    const TStoredFile file = SplitContent(content, field);
    // Either sign is enough to refuse, and the refusal comes before anything is written to disk.
    if (IsProgramFileName(file.Name) || LooksLikeProgram(file.Bytes))
        throw Exception(QStringLiteral("Файл '") + file.Name +
                        QStringLiteral("' является программой или сценарием и не может быть открыт.\n"
                                       "Его можно выгрузить на диск."));
    // Looked up before the copy is made, so a missing service leaves no file behind.
    IFileOpenRequest* opener = TService<IFileOpenRequest>::Find();
    if (!opener)
        throw EServiceMissing(IFileOpenRequest::ServiceName());
    QString folder = PrivateDir();
    if (folder.isEmpty())
        folder = QDir::tempPath() + u'/';
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString path = folder + file.Name;
    WriteOut(path, file.Bytes, true);
    opener->Call(path);
}

QByteArray FileContent(const QString& path)
{
    // The name is kept in code page 1251: a character it lacks as its
    // nearest one; one with no nearest character is refused unread.
    const QString fileName = QFileInfo(path).fileName();
    const TCodePageText name = TextToCodePage(fileName, TCodePage::Cp1251);
    if (!name.Complete())
        throw Exception(QStringLiteral("Имя файла: ") + NotInCodePageText(fileName, name, TCodePage::Cp1251));
    // The extra 1 is the zero byte: SplitContent searches only the first FileBlockSize bytes, and
    // a longer name would make the stored file unreadable.
    if (name.Bytes.size() + 1 > FileBlockSize)
        throw Exception(OpenFault + QStringLiteral("Слишком длинное имя файла"));
    // The file named and the system's reason in the user's words.
    QByteArray bytes;
    try {
        bytes = ReadPlainFileBytes(path);
    } catch (const EFileRead& e) {
        throw Exception(OpenFault +
                        QStringLiteral("Файл \"%1\" не читается: %2").arg(QDir::toNativeSeparators(path), e.Cause()));
    }
    // Even an empty file yields its name and the zero byte, so it stays distinct from a field
    // without a file. For "a.txt" with 5 bytes the content is 5 + 1 + 5 = 11 bytes.
    QByteArray content = name.Bytes;
    content.append('\0');
    content.append(bytes);
    return content;
}

void LoadFileIntoBlob(TField* field, const QString& path)
{
    TDataSet* dataSet = field->DataSet();
    if (dataSet->IsEmpty() && dataSet->State() != dsInsert)
        throw Exception(QStringLiteral("Перед сохранением файла в БД необходимо создать запись"));
    // The file is read before the record is touched, so one that cannot be read leaves the data
    // set in its former state.
    const QByteArray content = FileContent(path);
    const bool browsing = dataSet->State() == dsBrowse;
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (table && table->IsBlobColumn(field)) {
        table->WriteBlobValue(field, content);
    } else {
        if (browsing)
            dataSet->Edit();
        field->SetValue(content);
    }
    // Posts only when the call began in browse state; a caller already editing or inserting keeps
    // the record open and posts it when ready.
    if (browsing)
        dataSet->Post();
}

void LoadFileIntoField(TField* field, const QString& path)
{
    // Stricter than LoadFileIntoBlob, which accepts a record still being inserted.
    if (field->DataSet()->State() == dsInsert)
        throw Exception(QStringLiteral("Перед сохранением файла в БД необходимо сохранить запись"));
    LoadFileIntoBlob(field, path);
}

void StoreFieldFile(TField* field, TXTable& table, const QString& path)
{
    if (IsBlob(table, field)) {
        LoadFileIntoField(field, path);
        return;
    }
    // A path without a file name, empty or ending in "/", means removal here, and only for fields
    // with a side row.
    if (QFileInfo(path).fileName().isEmpty()) {
        DeletePicture(TableAlias(table), field, false);
        return;
    }
    // The function holds the path by reference, so it may be called only while this method runs.
    WritePicture(TableAlias(table), TMValue(), field, [&path] { return FileContent(path); });
}

bool AskLoadFieldFile(TField* field, TXTable& table, const QString& path)
{
    if (!field)
        return false;
    QString chosen = path;
    if (chosen.isEmpty())
        ShowOpenFileDialog(chosen, QString(), OFN_FILEMUSTEXIST);
    // Cancelling is recognised by the path still being empty. It must stop here, because
    // StoreFieldFile would take an empty path as an order to delete.
    if (chosen.isEmpty())
        return false;
    StoreFieldFile(field, table, chosen);
    return true;
}

void RunFileOperation(TXTable& table, TField* field, int operation, const QString& path)
{
    // A pending edit is posted first, with the user's consent; on refusal nothing is done. Loading
    // into a BLOB field also needs this, since LoadFileIntoField rejects a record being inserted.
    if (table.State() != dsBrowse) {
        if (ShowMessageBox(QStringLiteral("Перед операциями с файлом изменения будут сохранены.\nПродолжить?"),
                           QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        PostPending(table);
    }
    {
        TWaitBox wait(QStringLiteral("Идет обработка..."));
        switch (operation) {
        case foOpen:
            OpenFieldFile(field, table);
            break;
        case foExtract:
            ExtractFieldFile(field, path, table);
            break;
        case foLoad:
            AskLoadFieldFile(field, table, path);
            break;
        case foDelete:
            // The other operations check for a null field themselves; deletion has to do it here.
            if (!field)
                break;
            if (IsBlob(table, field)) {
                if (table.IsBlobColumn(field))
                    table.WriteBlobValue(field, QVariant());
                else {
                    // Clearing an ordinary field needs an edit state, which the PostPending at the
                    // end of the method completes. The BLOB column above is written without one.
                    if (table.State() != dsEdit && table.State() != dsInsert)
                        table.Edit();
                    field->Clear();
                }
            } else {
                DeletePicture(TableAlias(table), field, false);
            }
            break;
        default:
            break;
        }
    }
    PostPending(table);
}

void FileFieldCommand(TXTable& table, const TFileGridAccess* grid)
{
    TField* field = ChooseFileField(table);
    if (!field)
        return;
    const int operation = AskFileOperation(field, grid);
    // A negative answer means that no operation was chosen.
    if (operation >= 0)
        RunFileOperation(table, field, operation, QString());
}

namespace {

// The table of the alias narrowed to the record whose key field holds the
// value; the value is bound, the field must be the table's.
void OpenByKey(TXTable& table, const QString& tableAlias, const QString& keyField, const QString& keyValue)
{
    table.LoadTableAlias(tableAlias);
    // The name is looked up in the description, and the condition uses the spelling found there,
    // so the caller's text never becomes part of the statement.
    const TTblField* key = table.GetTblInfo()->Fields.FindByName(keyField.trimmed());
    if (!key)
        throw Exception(QStringLiteral("В таблице ") + tableAlias + QStringLiteral(" нет поля ") + keyField);
    TServFilter* filter = table.ServFilters.Add(key->FieldName + QStringLiteral(" = :XFILE_KEY"));
    const bool text = key->FieldType == 1;
    // The value is captured by copy because the handler stays in the filter and can outlive this
    // call.
    filter->OnBeforeQuery = [keyValue, text](TQuery* query) {
        if (TParam* param = query->Params().FindParam(QStringLiteral("XFILE_KEY"))) {
            // A character key is bound exactly as given, blanks included; for other types they are
            // trimmed before the value is set.
            if (text)
                param->SetTyped(ftString, keyValue);
            else
                SetParamVariant(param, keyValue.trimmed());
        }
    };
    table.Open();
}

}  // namespace

void FileFieldCommandByKey(const QString& tableAlias, const QString& keyField, const QString& keyValue)
{
    TXTable table;
    OpenByKey(table, tableAlias, keyField, keyValue);
    // Without a grid only the field's own ReadOnly decides whether loading and deleting are
    // offered.
    FileFieldCommand(table, nullptr);
    PostPending(table);
}

void RunFileOperationByKey(const QString& tableAlias, const QString& keyField, const QString& keyValue,
                           const QString& fieldName, int operation, const QString& path)
{
    TXTable table;
    OpenByKey(table, tableAlias, keyField, keyValue);
    TField* field = nullptr;
    // A blank name lets the user choose among the file fields; a given name is taken as it is,
    // without checking for a file tag.
    if (fieldName.trimmed().isEmpty())
        field = ChooseFileField(table);
    else
        field = table.FieldByName(fieldName.trimmed());
    if (field)
        RunFileOperation(table, field, operation, path);
    PostPending(table);
}
