/*
 * Keeps forms as named parts of DAT files: lists, loads, saves, renames, copies and deletes them.
 * TWMan holds the shared logic; TFWMan and TPWMan supply the DAT name, the way a file is opened
 * and, for templates, extra fields. DatFiles holds "file=priority" lines that the load and save
 * methods search, so LoadList or AddDatFile has to fill it first. With UsePriorities on, forms of
 * higher-ranked files displace those of lower ones and saves go to the working priority. LoadList
 * reads descriptions; the control stream comes with LoadItem or LoadItems.
 */
#include "screenforms/WMan.h"

#include "common/MessageBox.h"
#include "common/PlatformInfo.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "platform/CodePage.h"
#include "screenforms/FormProtocol.h"

#include <algorithm>

namespace {

const QString FormColl = QStringLiteral("Form");
const QString TableFormColl = QStringLiteral("TableForm");
const QString ControlsColl = QStringLiteral("Controls");
const QString OtherColl = QStringLiteral("Other");
const QString ParamsColl = QStringLiteral("Params");
const QString NoTableForm = QStringLiteral("(нет)");

std::unique_ptr<TFWMan> g_formStore;
std::unique_ptr<TPWMan> g_templateStore;

// The last "=" parts file from priority, so a path may contain one itself: "a=b.dat=5" gives
// "a=b.dat". A line without "=" is a file name whole.
QString FileOf(const QString& line)
{
    const qsizetype eq = line.lastIndexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

int NumberOf(const QString& line)
{
    const qsizetype eq = line.lastIndexOf(u'=');
    return eq < 0 ? 0 : line.mid(eq + 1).trimmed().toInt();
}

QString LineOf(const QString& file, int number)
{
    return file + u'=' + QString::number(number);
}

QString ReadFormText(TConfigBase& base, int coll, int number)
{
    QString value;
    base.ReadString(coll, number, value);
    return value;
}

// Part names of a DAT file ignore the case of Latin letters.
bool SamePartName(const QString& a, const QString& b)
{
    // Compared as code page bytes, and only a to z are folded: "form1" and "FORM1" match, Cyrillic
    // names differing in case do not.
    const QByteArray x = ToCp1251(a), y = ToCp1251(b);
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        char c = x[i], d = y[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (d >= 'a' && d <= 'z')
            d = char(d - 32);
        if (c != d)
            return false;
    }
    return true;
}

bool HasPart(TConfigBase& base, const QString& name)
{
    const int part = base.OpenPart(-1, name, false);
    if (part < 0)
        return false;
    base.ClosePart(part);
    return true;
}

int WorkingPriority()
{
    return GetDatFilePaths()->GetUserPriority();
}

} // namespace

// --- items ------------------------------------------------------------------------

// The item and its stream live in WManItem.cpp.

void TPWMan::TPWItem::Assign(const TItem& source)
{
    TItem::Assign(source);
    const auto* other = dynamic_cast<const TPWItem*>(&source);
    if (!other)
        throw Exception(QStringLiteral("Ошибка: TPWItem присваивается не TPWItem"));
    if (other == this)
        return;
    DocumentName = other->DocumentName;
    WordVersion = other->WordVersion;
    GoodsSectionFlag = other->GoodsSectionFlag;
    Params = other->Params;
}

int FindItemIndex(const TWMan::TItemList& list, const QString& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Name == name)
            return int(i);
    return -1;
}

// --- the store ----------------------------------------------------------------------

TWMan::TWMan() = default;
TWMan::~TWMan() = default;

void TWMan::ReadItemExtra(TConfigBase&, int, TItem&) {}
void TWMan::WriteItemExtra(TConfigBase&, int, TItem&, int) {}

QString TWMan::KindText() const
{
    return GetDatName() == QLatin1String(FormDatName) ? QStringLiteral("экранных форм")
                                                      : QStringLiteral("печатных форм");
}

QString TWMan::GetDatFileName() const
{
    return ResolveDatFileName(GetDatName());
}

// Makes the file current and lists it once. A known file keeps its place and spelling, and its
// priority can rise but not fall: "x.dat=3" becomes "x.dat=5" when added with 5 and stays at 3
// when added with 0.
void TWMan::AddDatFile(const QString& name, int number)
{
    // Files are named as the resolver finds them on disk and compared
    // without regard to case.
    const QString file = ResolveDatFileName(name);
    CurrentFile = file;
    for (QString& line : DatFiles) {
        if (FileOf(line).compare(file, Qt::CaseInsensitive) != 0)
            continue;
        if (NumberOf(line) < number)
            line = LineOf(FileOf(line), number);
        return;
    }
    DatFiles << LineOf(file, number);
}

// With priorities on, the file must have exactly the working priority, not just a higher or lower
// one; without them the first listed file is taken. No match ends in RaiseNoDatPath, which must
// not return, as no value follows it.
QString TWMan::GetSaveDatFile() const
{
    const int working = WorkingPriority();
    for (const QString& line : DatFiles)
        if (!UsePriorities || NumberOf(line) == working)
            return FileOf(line);
    RaiseNoDatPath(GetDatName(), working);
}

// Reads the description of a form but not its control stream, which ReadPartInto adds. A part
// without a "Form" collection is no form and gives null. The field numbers are those SaveItem
// writes; change them in both places.
TWMan::TItemPtr TWMan::ReadItem(TConfigBase& base, int part, const QString& name)
{
    const int form = base.OpenCollection(part, FormColl, false);
    if (form < 0)
        return nullptr;
    TItemPtr item = NewItem();
    item->Name = name;
    item->ReadOnly = base.IsReadOnly();
    item->Caption = ReadFormText(base, form, 3);
    item->TableName = ReadFormText(base, form, 2);
    item->Author = ReadFormText(base, form, 103);
    item->SaveTime = ReadFormText(base, form, 104);
    item->ExtraText = ReadFormText(base, form, 963);
    base.CloseCollection(form);

    const int tableForm = base.OpenCollection(part, TableFormColl, false);
    if (tableForm >= 0) {
        item->TableForm = ReadFormText(base, tableForm, 0);
        base.CloseCollection(tableForm);
    }
    if (item->TableForm == NoTableForm)
        item->TableForm.clear();
    ReadItemExtra(base, part, *item);
    return item;
}

// Adds the forms of one file to the list and settles names that are already there. An entry of
// equal priority stays and the clash is noted as a duplicate; an entry of lower priority gives
// way, unless it is at or below the system priority.
bool TWMan::LoadFile(TItemList& list, const QString& file, int number, bool checkDuplicates,
                     std::vector<TDuplicate>* protocol)
{
    TConfigBase base;
    QString name = file;
    if (!OpenBase(base, name, true, false))
        return false;
    m_lowFiles.Note(base, name, WriteThreshold());
    auto readPart = [&](const QString& partName) {
        const int part = base.OpenPart(-1, partName, false);
        if (part < 0)
            return TItemPtr();
        TItemPtr item = ReadItem(base, part, partName);
        base.ClosePart(part);
        if (item) {
            item->DatFile = file;
            item->Priority = number;
        }
        return item;
    };
    for (const QString& partName : ListChildren(base, -1, false)) {
        const int index = checkDuplicates ? FindItemIndex(list, partName) : -1;
        if (index < 0) {
            if (TItemPtr item = readPart(partName))
                list.push_back(std::move(item));
            continue;
        }
        const TItemPtr existing = list[size_t(index)];
        if (protocol && existing->Priority == number) {
            protocol->push_back({file, existing});
        } else if (existing->Priority < number && existing->Priority > GetDatFilePaths()->GetSystemPriority()) {
            // With system priority 0 and a file of 5, an entry of 2 is replaced and one of 0
            // stays. The new part is read first, so a part that is no form leaves the old entry in
            // place.
            if (TItemPtr item = readPart(partName)) {
                // Duplicates noted against the replaced entry are dropped, as it is no longer in
                // the list to clash.
                if (protocol)
                    std::erase_if(*protocol, [&](const TDuplicate& d) { return d.Item == existing; });
                list.erase(list.begin() + index);
                list.push_back(std::move(item));
            }
        }
    }
    base.Close();
    return true;
}

// Rebuilds the list from scratch. With priorities on, the resolver's files are read in their order
// and fileName is ignored; otherwise a single file is read, fileName or else CurrentFile. An
// Exception is shown and turned into false.
bool TWMan::LoadList(TItemList& list, const QString& fileName)
{
    list.clear();
    std::vector<TDuplicate> duplicates;
    m_loadProtocol.clear();
    m_lowFiles = TPriorityRefusals();
    bool result = false;
    try {
        if (UsePriorities) {
            DatFiles.clear();
            GetDatFilePaths()->GetDatFileList(DatFiles, GetDatName());
            if (DatFiles.isEmpty())
                DatFiles << LineOf(CurrentFile.isEmpty() ? GetDatFileName() : CurrentFile, 0);
            int best = -1;
            // A file that does not open is skipped; the listing goes on.
            for (qsizetype i = 0; i < DatFiles.size(); ++i) {
                const QString file = FileOf(DatFiles[i]);
                const int number = NumberOf(DatFiles[i]);
                // CurrentFile ends as the file of highest priority, the first among equals: with
                // 2, 5, 5 it is the second.
                if (number > best) {
                    best = number;
                    CurrentFile = file;
                }
                result = LoadFile(list, file, number, i > 0, i > 0 ? &duplicates : nullptr);
            }
        } else {
            const QString file = fileName.isEmpty() ? CurrentFile : fileName;
            if (file.isEmpty())
                return false;
            result = LoadFile(list, file, 0, false, nullptr);
        }
        // Worded after the last file, since a later file of higher priority can withdraw a
        // duplicate.
        for (const TDuplicate& d : duplicates)
            m_loadProtocol << QStringLiteral("Описание '") + d.Item->Name +
                                  QStringLiteral("' содержится одновременно в дат-файлах ") + d.File +
                                  QStringLiteral(" и ") + d.Item->DatFile;
        if (!m_loadProtocol.isEmpty())
            ShowFormProtocol(m_loadProtocol, QStringLiteral("Протокол загрузки мастера ") + KindText(), 0);
        return result;
    } catch (const Exception& e) {
        // The list keeps what was read.
        ShowExceptionMessage(&e);
        return false;
    }
}

// The priority stored in the file itself, which LoadItem and LoadItems go by, whereas LoadList
// uses the number in DatFiles. It is 0 with priorities off or when the file holds none.
int TWMan::FilePriority(TConfigBase& base)
{
    uint8_t own = 0;
    return UsePriorities && base.GetPriority(own) ? own : 0;
}

// Takes a part into the item if its file ranks high enough, and raises best to that rank. With
// best 2 and working priority 5, files of 2 to 5 are accepted and 1 or 7 leave the item as it was;
// at equal rank the later file wins. With priorities off the last file read wins.
void TWMan::ReadPartInto(TConfigBase& base, int part, const QString& file, int number, TItem& item,
                         const QString& name, int& best)
{
    const TItemPtr read = ReadItem(base, part, name);
    if (!read || (UsePriorities && (number < best || number > WorkingPriority())))
        return;
    item.Assign(*read);
    item.DatFile = file;
    item.Priority = number;
    best = number;
    const int controls = base.OpenCollection(part, ControlsColl, false);
    const int size = controls >= 0 ? base.GetBinarySize(controls, 0) : -1;
    if (size > 0) {
        // Filled only when the read fails: otherwise every byte is the file's.
        QByteArray bytes(size, Qt::Uninitialized);
        if (!base.ReadBinary(controls, 0, bytes.data(), size))
            bytes.fill('\0');
        item.BinData.SetBytes(bytes);
    } else {
        item.BinData.Clear();
    }
    if (controls >= 0)
        base.CloseCollection(controls);
}

// Looks for the form in the listed files, not just the item's own, and lets ReadPartInto pick
// among them. Adding with priority 0 keeps a known file's rank. Raises when no file that opens has
// the part.
void TWMan::LoadItem(TItem& item, const QString& name)
{
    AddDatFile(item.DatFile.isEmpty() ? GetDatName() : item.DatFile, 0);
    int best = 0;
    bool found = false;
    const QStringList files = DatFiles;
    for (const QString& line : files) {
        TConfigBase base;
        QString file = FileOf(line);
        if (!OpenBase(base, file, false, false))
            continue;
        const int part = base.OpenPart(-1, name, false);
        if (part < 0)
            continue;
        found = true;
        ReadPartInto(base, part, file, FilePriority(base), item, name, best);
        base.ClosePart(part);
    }
    if (!found)
        throw Exception(QStringLiteral("Ошибка загрузки формы ") + name);
}

// Does for many forms what LoadItem does for one, opening a file once for the whole batch unless a
// form fails. Errors are recorded in the request instead of raised, so one bad form does not stop
// the others.
void TWMan::LoadItems(std::vector<TLoadRequest>& requests)
{
    // Forms of one file come together: the file is looked up on disk once
    // for each run of them.
    QString added;
    for (TLoadRequest& r : requests) {
        r.Failed = false;
        r.Error.clear();
        const QString file = r.Item->DatFile.isEmpty() ? GetDatName() : r.Item->DatFile;
        if (added.isNull() || file != added)
            AddDatFile(file, 0);
        added = file;
    }
    const size_t count = requests.size();
    std::vector<int> best(count, 0);
    std::vector<char> found(count, 0);
    auto fail = [](TLoadRequest& r, const Exception& e) {
        r.Failed = true;
        r.Error = e.Message();
    };
    const QStringList files = DatFiles;
    for (const QString& line : files) {
        // A form that fails leaves the base as it stood at the failure, so
        // the forms after it are read from the file opened again.
        size_t next = 0;
        // Ends when the requests have been gone through. If the second of three fails, next
        // becomes 2, the inner loop stops and the file is opened again for the third.
        while (next < count) {
            TConfigBase base;
            QString file = FileOf(line);
            try {
                if (!OpenBase(base, file, false, false))
                    break;
            } catch (const Exception& e) {
                for (size_t i = next; i < count; ++i)
                    if (!requests[i].Failed)
                        fail(requests[i], e);
                break;
            }
            const int number = FilePriority(base);
            for (; next < count; ++next) {
                TLoadRequest& r = requests[next];
                // A failed request stays failed and is not tried in later files.
                if (r.Failed)
                    continue;
                try {
                    const int part = base.OpenPart(-1, r.Name, false);
                    if (part < 0)
                        continue;
                    found[next] = 1;
                    ReadPartInto(base, part, file, number, *r.Item, r.Name, best[next]);
                    base.ClosePart(part);
                } catch (const Exception& e) {
                    fail(r, e);
                    ++next;
                    break;
                }
            }
        }
    }
    for (size_t i = 0; i < count; ++i)
        if (!requests[i].Failed && !found[i])
            fail(requests[i], Exception(QStringLiteral("Ошибка загрузки формы ") + requests[i].Name));
}

// The next number after the highest numeric name: "3", "12" and "abc" give "13". Gaps are not
// filled, other names are passed over, and an empty base gives "1".
QString TWMan::NewItemName(TConfigBase& base, int part)
{
    int highest = 0;
    QString name;
    TCfgSearchRec rec;
    for (bool more = base.FindFirst(part, name, rec); more; more = base.FindNext(part, name, rec)) {
        bool ok = false;
        const int value = name.trimmed().toInt(&ok, 10);
        if (ok)
            highest = std::max(highest, value);
    }
    return QString::number(highest + 1);
}

// An item with no file yet, or from a file below the working priority, is saved elsewhere: with
// working priority 5 an item of 3 moves, items of 5 and 7 stay where they are.
bool TWMan::MovesToSaveFile(const QString& datFile, int priority) const
{
    return datFile.isEmpty() || (UsePriorities && priority < WorkingPriority());
}

QString TWMan::SaveFile(const QString& datFile, int priority) const
{
    return MovesToSaveFile(datFile, priority) ? GetSaveDatFile() : datFile;
}

QString TWMan::SaveRefusal(const QString& datFile, int priority) const
{
    try {
        // The name is built as SaveItem builds it, so the answer is about the file the save would
        // open.
        return m_lowFiles.Of(OpenName(SaveFile(datFile, priority), true));
    } catch (const Exception&) {
        // No file of the working priority: the save says so itself.
        return QString();
    }
}

QString TWMan::DeleteRefusal(const QString& file) const
{
    return m_lowFiles.Of(OpenName(file, false));
}

QString TWMan::OpenName(const QString& name, bool saving) const
{
    const QString file = name.isEmpty() ? GetDatFileName() : name;
    return saving ? ChooseDatFile(GetDatName(), file) : file;
}

// Chooses the file, then the name, writes the new part and removes the old one last. The name is
// the argument, else the item's own, else the next free number. An item without a name counts as
// not renamed, so no old part is deleted for it.
void TWMan::SaveItem(TItem& item, int flags, const QString& name, const QString& author, const QString& time)
{
    // Asked before DatFile is replaced, because the answer depends on the old file and priority.
    const bool moving = MovesToSaveFile(item.DatFile, item.Priority);
    item.DatFile = SaveFile(item.DatFile, item.Priority);
    if (moving && UsePriorities)
        item.Priority = WorkingPriority();

    TConfigBase base;
    QString file = item.DatFile;
    if (!OpenBase(base, file, true, true))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + KindText() + QStringLiteral(":\n") + file);
    item.DatFile = file;

    const QString newName = !name.isEmpty() ? name : !item.Name.isEmpty() ? item.Name : NewItemName(base, -1);
    const QString oldName = item.Name.isEmpty() ? newName : item.Name;
    // A change of Latin case alone is no rename: "abc" and "ABC" address the same part, and
    // deleting the old name would delete what was just written.
    const bool renamed = !SamePartName(oldName, newName);
    // A rename must not overwrite another form.
    if (renamed && HasPart(base, newName))
        throw Exception(QStringLiteral("Форма '") + newName + QStringLiteral("' уже есть в файле ") + file +
                        QStringLiteral(".\nФорма '") + oldName + QStringLiteral("' не переименована."));

    // The whole new content first: a save that fails on its way leaves the
    // old form in place. A form saved under its own name is rewritten
    // collection by collection.
    try {
        const int part = base.OpenPart(-1, newName, true);
        // Cleared so that no field of the former description survives; WriteItemExtra adds its
        // fields to this collection and so has to run later.
        base.DeleteCollection(part, FormColl);
        const int form = base.OpenCollection(part, FormColl, true);
        base.WriteString(form, 3, item.Caption);
        base.WriteString(form, 2, item.TableName);
        QString stampUser = author, stampTime = time;
        if (stampUser.isEmpty())
            GetUserAndTimeStamp(stampUser, stampTime);
        base.WriteString(form, 103, stampUser);
        base.WriteString(form, 104, stampTime);
        item.Author = stampUser;
        item.SaveTime = stampTime;
        base.WriteString(form, 963, item.ExtraText);
        base.CloseCollection(form);

        const int tableForm = base.OpenCollection(part, TableFormColl, true);
        base.WriteString(tableForm, 0, item.TableForm);
        base.CloseCollection(tableForm);

        if (flags & wsStream) {
            const int controls = base.OpenCollection(part, ControlsColl, true);
            const QByteArray bytes = item.BinData.Bytes();
            base.WriteBinary(controls, 0, bytes.isEmpty() ? "" : bytes.constData(), int(bytes.size()));
            base.CloseCollection(controls);
        }
        WriteItemExtra(base, part, item, flags);
        base.ClosePart(part);
    } catch (...) {
        // A new part that was not written whole goes again.
        if (renamed)
            DropPart(base, file, newName);
        throw;
    }
    // Comes after the new part is complete, so a failure before this leaves the old form.
    if (renamed)
        base.DeletePart(-1, oldName);
    base.Close();
    item.Name = newName;
}

// Removes a half-written part through a fresh opening of the file. Errors are swallowed on
// purpose: SaveItem is passing on the first exception, and a second would hide it.
void TWMan::DropPart(TConfigBase& base, const QString& file, const QString& name)
{
    try {
        base.Close();
    } catch (const std::exception&) {
    }
    TConfigBase again;
    QString used = file;
    try {
        if (OpenBase(again, used, true, true)) {
            again.DeletePart(-1, name);
            again.Close();
        }
    } catch (const std::exception&) {
    }
}

bool TWMan::DeleteItem(const QString& name, const QString& file)
{
    TConfigBase base;
    QString used = file;
    if (!OpenBase(base, used, true, false))
        return false;
    const bool deleted = base.DeletePart(-1, name);
    base.Close();
    return deleted;
}

bool TWMan::ItemExists(const QString& name, const QString& file)
{
    TConfigBase base;
    QString used = file;
    if (!OpenBase(base, used, false, false))
        return false;
    QString child;
    TCfgSearchRec rec;
    for (bool more = base.FindFirst(-1, child, rec); more; more = base.FindNext(-1, child, rec))
        if (child == name)
            return true;
    return false;
}

void TWMan::CopyItem(const QString& targetName, const QString& sourceName)
{
    const TItemPtr item = NewItem();
    LoadItem(*item, sourceName);
    // Set after the load and on the item itself: given to the save as a new name it would be a
    // rename, which deletes the source.
    item->Name = targetName;
    SaveItemNow(wsStream | wsParams, *item);
}

// --- screen forms and print templates ---------------------------------------------------

QString TFWMan::GetDatName() const
{
    return QLatin1String(FormDatName);
}

bool TFWMan::OpenBase(TConfigBase& base, QString& name, bool writable, bool saving)
{
    name = OpenName(name, saving);
    return base.OpenReadOnly(!writable, name, false, QStringLiteral("SC"), WriteThreshold());
}

int TFWMan::WriteThreshold() const
{
    return GetReadOnlyThreshold(UsePriorities);
}

TPWMan::TPWMan()
{
    // With priorities off LoadList reads one file, ranks count as 0 and a save goes to the item's
    // own file or the first listed.
    UsePriorities = false;
}

QString TPWMan::GetDatName() const
{
    return QLatin1String(TemplateDatName);
}

bool TPWMan::OpenBase(TConfigBase& base, QString& name, bool writable, bool saving)
{
    name = OpenName(name, saving);
    return base.Open(name, writable, QStringLiteral("PR"), 0);
}

// Expects an item fresh from NewItem, since parameters are appended. "Form" is opened a second
// time because ReadItem has already closed it.
void TPWMan::ReadItemExtra(TConfigBase& base, int part, TItem& item)
{
    auto& t = static_cast<TPWItem&>(item);
    const int form = base.OpenCollection(part, FormColl, false);
    if (form >= 0) {
        t.DocumentName = ReadFormText(base, form, 1);
        base.ReadBool(form, 739, t.GoodsSectionFlag);
        base.CloseCollection(form);
    }
    if (!t.DocumentName.isEmpty()) {
        const int other = base.OpenCollection(part, OtherColl, false);
        if (other >= 0) {
            qint32 version = -1;
            t.WordVersion = base.ReadLong(other, 0, version) ? version : -1;
            base.CloseCollection(other);
        }
    }
    const int params = base.OpenCollection(part, ParamsColl, false);
    if (params < 0)
        return;
    for (int i = 0;; ++i) {
        qint32 type = 0;
        TFormParam param;
        // Parameter i takes four records from 4 * i on: type, name, value, description, so i = 2
        // reads 8 to 11. The first record that cannot be read ends the list, while a nameless
        // parameter is skipped and reading goes on.
        if (!base.ReadLong(params, 4 * i, type) || !base.ReadString(params, 4 * i + 1, param.Name) ||
            !base.ReadString(params, 4 * i + 2, param.Value) || !base.ReadString(params, 4 * i + 3, param.Description))
            break;
        if (param.Name.isEmpty())
            continue;
        param.Type = qint16(type);
        t.Params.push_back(param);
    }
    base.CloseCollection(params);
}

void TPWMan::WriteItemExtra(TConfigBase& base, int part, TItem& item, int flags)
{
    auto& t = static_cast<TPWItem&>(item);
    const int form = base.OpenCollection(part, FormColl, true);
    base.WriteString(form, 1, t.DocumentName);
    base.WriteBool(form, 739, t.GoodsSectionFlag);
    base.CloseCollection(form);
    const int other = base.OpenCollection(part, OtherColl, true);
    base.WriteLong(other, 0, t.WordVersion);
    base.CloseCollection(other);
    if (!(flags & wsParams))
        return;
    // The old list goes first, as reading runs until a record is missing: 5 parameters overwritten
    // by 3 would leave records 12 to 19 and come back as 5.
    base.DeleteCollection(part, ParamsColl);
    const int params = base.OpenCollection(part, ParamsColl, true);
    for (size_t i = 0; i < t.Params.size(); ++i) {
        const TFormParam& p = t.Params[i];
        const int n = int(4 * i);
        base.WriteLong(params, n, p.Type);
        base.WriteString(params, n + 1, p.Name);
        base.WriteString(params, n + 2, p.Value);
        base.WriteString(params, n + 3, p.Description);
    }
    base.CloseCollection(params);
}

// --- the program's stores -----------------------------------------------------------------

TFWMan* GlobalFormStore()
{
    if (!g_formStore)
        g_formStore = std::make_unique<TFWMan>();
    return g_formStore.get();
}

TPWMan* GlobalTemplateStore()
{
    if (!g_templateStore)
        g_templateStore = std::make_unique<TPWMan>();
    return g_templateStore.get();
}

TWMan* GetFormStore(bool printTemplates)
{
    return printTemplates ? static_cast<TWMan*>(GlobalTemplateStore()) : GlobalFormStore();
}

// Pointers got from the store getters before this are dead afterwards, and a later getter call
// builds a new store.
void FreeFormStores()
{
    g_formStore.reset();
    g_templateStore.reset();
}
