/*
 * Gives a procedure's data-set object the members that reach the form around its data set: grid
 * columns, row marks, the group tree, key restrictions, printing, document files and e-mail.
 * RegisterDataSetFormMembers attaches them to one object; a later call brings that object back as
 * the target. The helpers then go from the target to its live data set, from there to the table,
 * and on to the table's grid or column description. No handler keeps a data set between calls, so
 * one destroyed in the meantime is noticed when the next call looks it up.
 */
#include "procedures/BPDataSetMembers.h"
#include "procedures/BPEMail.h"

#include "common/ConfigAccess.h"
#include "common/Guards.h"
#include "common/MessageBox.h"
#include "common/ProgramExports.h"
#include "common/TableFormsRefresh.h"
#include "common/TextUtils.h"
#include "filters/CondText.h"
#include "platform/FolderSteps.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"
#include "platform/db/DataSet.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPError.h"
#include "procedures/BPFilePath.h"
#include "procedures/BPFormServices.h"
#include "procedures/BPMemberOf.h"
#include "procedures/BPStringList.h"
#include "procedures/BPValueList.h"
#include "screenforms/MasGrid.h"
#include "screenforms/PlaceControls.h"
#include "tableforms/InsList.h"
#include "tableforms/MarkedRowFunctions.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/GroupTreeLink.h"
#include "tables/XTable.h"
#include "tables/XTableGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {

// ------------------------------------------------------------ the surroundings

BP_DataSet& ObjectOf(TClsObject* target)
{
    return MemberTarget<BP_DataSet>(target);
}

// The object's data set, none when it never had one; a data set that went
// away under the object is "Источник данных закрыт".
TDataSet* LiveDataSet(TClsObject* target)
{
    // DataSet() gives null both for an object that never had a data set and for one whose data set
    // was destroyed, so the second case has to be told apart before it is asked.
    BP_DataSet& object = ObjectOf(target);
    if (object.DataSetGone())
        RaiseDataSetClosed();
    return object.DataSet();
}

// Null when the object never had a data set or when the data set is of another class; a destroyed
// one raises in LiveDataSet. Callers choose whether null is an error or an empty answer.
TXTable* LiveTable(TClsObject* target)
{
    return dynamic_cast<TXTable*>(LiveDataSet(target));
}

// The open data set, for the marked-row members.
TDataSet& OpenDataSet(TClsObject* target)
{
    TDataSet* dataSet = LiveDataSet(target);
    // LiveDataSet may give null for an object that never had a data set, so the check has to come
    // before the pointer is turned into a reference.
    CheckDataSetOpen(dataSet);
    return *dataSet;
}

// The owner form's description comes before the grid's, which is asked when there is no form or
// the form has none. The result can be null even for a table.
TTfInfo* TfInfoOf(const TXTable* table)
{
    if (!table)
        return nullptr;
    if (table->OwnerForm && table->OwnerForm->TfInfo)
        return table->OwnerForm->TfInfo;
    return table->TableGrid ? table->TableGrid->GridDescription() : nullptr;
}

// The screen-form grid whose own data set the table is: the control
// holding the table's grid.
IMasGridControl* ScreenGridOf(TDataSet* dataSet)
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    // TableGrid is an interface pointer; the cast across to QObject is what gives access to the
    // chain of parents.
    auto* grid = table ? dynamic_cast<QObject*>(table->TableGrid) : nullptr;
    // The nearest parent that is a grid control decides. If its table is another one the answer is
    // null, and controls further up are not tried.
    for (QObject* at = grid ? grid->parent() : nullptr; at; at = at->parent())
        if (auto* control = dynamic_cast<IMasGridControl*>(at))
            return control->Table() == table ? control : nullptr;
    return nullptr;
}

// ------------------------------------------------------------ member classes

template <class G, class S>
class TReadWriteProp : public TProperty {
public:
    // The two accessors are held by value under their own types, so plain functions and lambdas
    // fit alike, with the target passed in on every access.
    TReadWriteProp(G get, S set) : m_get(get), m_set(set) {}
    void GetValue(TClsObject* target, xVar& result) override { m_get(target, result); }
    void SetValue(TClsObject* target, const xVar& value) override { m_set(target, value); }

private:
    G m_get;
    S m_set;
};
template <class G, class S>
void AddReadWrite(BP_DataSet* object, const char* name, G get, S set)
{
    AddProperty(object, QString::fromLatin1(name), new TReadWriteProp<G, S>(get, set));
}
template <class G>
void AddReadOnly(BP_DataSet* object, const char* name, G get)
{
    // The target is resolved before the refusal, so an error about the target itself comes ahead
    // of the one about writing.
    auto refuse = [](TClsObject* target, const xVar&) {
        ObjectOf(target);
        throw FuncPropWriteError();
    };
    // A lambda's type has no name to write out, hence decltype for the second template argument.
    AddProperty(object, QString::fromLatin1(name), new TReadWriteProp<G, decltype(refuse)>(get, refuse));
}

// ------------------------------------------------------------ columns

TTfInfo& ColumnsInfo(TClsObject* target)
{
    // One message covers three cases: no data set, a data set that is no table, and a table
    // without a description. Code after this call can therefore rely on LiveTable not being null
    // for the same target.
    TTfInfo* info = TfInfoOf(LiveTable(target));
    if (!info)
        RaiseFuncError(QStringLiteral("Не найден объект таблицы"));
    return *info;
}

// Gives the described column itself and not a copy, so callers change the description through it.
// An unknown name ends in an error naming it.
TTfColumn& NamedColumn(TTfInfo& info, const QString& name)
{
    TTfColumn* column = info.FindColumn(name);
    if (!column)
        RaiseFuncError(QStringLiteral("Не найдено поле: ") + name);
    return *column;
}

// Asks for more than ColumnsInfo: a table may get its description from the owner form and still
// have no grid. Members that work by position need this one.
ITableGrid& ColumnsGrid(TClsObject* target)
{
    TXTable* table = LiveTable(target);
    if (!table || !table->TableGrid)
        RaiseFuncError(QStringLiteral("Не найдена соответствующая таблица"));
    return *table->TableGrid;
}

// Either flag alone hides the column. LayoutHidden counts as hidden from 1 up, so both 0 and the
// -1 written by ColumnVisible mean shown.
bool ColumnShown(const TTfColumn& column)
{
    return !column.HiddenInEdit && column.LayoutHidden <= 0;
}

[[noreturn]] void RaiseNoColumnAt(int position)
{
    RaiseFuncError(QStringLiteral("Не найдено поле в позиции: ") + QString::number(position));
}

// Reading takes the column name alone, changing takes the column and the new state, so each form
// checks its own argument count.
class BP_ColumnVisible : public TFunction {
public:
    BP_ColumnVisible() : TFunction(QStringLiteral("Возвращает или изменяет видимость колонки"), -1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        TTfInfo& info = ColumnsInfo(target);
        if (args.Count() != 1)
            RaiseFuncError(QStringLiteral("Метод ColumnVisible должен получить 1 параметр - имя колонки"));
        result.AssignInt(ColumnShown(NamedColumn(info, ArgText(args, 0))) ? 1 : 0);
    }
    void Execute(TValueList& args, TClsObject* target) override
    {
        TTfInfo& info = ColumnsInfo(target);
        if (args.Count() != 2)
            RaiseFuncError(QStringLiteral("Метод ColumnVisible должен получить 2 параметра - имя колонки и видимость"));
        // An integer is a position in the grid and needs a grid to be there; anything else is read
        // as a column name and is looked up in the description, which works without one.
        const xVar which = ArgValue(args, 0);
        TTfColumn* column = nullptr;
        if (which.IsInt()) {
            ITableGrid& grid = ColumnsGrid(target);
            column = grid.DescriptionColumnAt(which.AsInt());
            if (!column)
                RaiseNoColumnAt(which.AsInt());
        } else {
            column = &NamedColumn(info, which.AsString());
        }
        const int visible = ArgInt(args, 1);
        // An unchanged state skips the rebuild and the requery. The comparison is with exactly 1
        // or 0: for a shown column the argument 1 stops here, while 2 goes on, sets it shown again
        // and rebuilds.
        if (visible == (ColumnShown(*column) ? 1 : 0))
            return;
        if (visible != 0) {
            // Both flags must be cleared to show the column, since one left set would keep it
            // hidden. Hiding below needs just the one.
            column->HiddenInEdit = false;
            column->LayoutHidden = -1;
        } else {
            column->LayoutHidden = 1;
            // A hidden column has no counterpart in the grid; SetColumnCaption tests this pointer
            // before it touches a grid title.
            column->GridColumn = nullptr;
        }
        TXTable* table = LiveTable(target);
        // The table cannot be null here, as ColumnsInfo would have raised. The grid is rebuilt
        // from the changed flags first and the data read again after that; without a grid the
        // change stays in the description.
        if (table->TableGrid) {
            table->TableGrid->RebuildFromDescription();
            table->Requery();
        }
    }
};

// Position 0 stands for a column that is described but has no place in the grid. Reading passes
// that 0 on to the procedure, while moving such a column is an error.
class BP_ColumnPos : public TFunction {
public:
    BP_ColumnPos() : TFunction(QStringLiteral("Возвращает или изменяет позицию колонки"), -1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        TTfInfo& info = ColumnsInfo(target);
        if (args.Count() != 1)
            RaiseFuncError(QStringLiteral("Метод ColumnPos должен получить 1 параметр - имя колонки"));
        TTfColumn& column = NamedColumn(info, ArgText(args, 0));
        result.AssignInt(ColumnsGrid(target).ColumnPosition(&column));
    }
    void Execute(TValueList& args, TClsObject* target) override
    {
        TTfInfo& info = ColumnsInfo(target);
        if (args.Count() != 2)
            RaiseFuncError(QStringLiteral("Метод ColumnPos должен получить 2 параметра - имя колонки и новую позицию"));
        const xVar which = ArgValue(args, 0);
        int from = 0;
        // A position given as a number is checked against the grid before use; one found by name
        // is taken from the grid and needs just the test for 0.
        if (which.IsInt()) {
            from = which.AsInt();
            if (!ColumnsGrid(target).HasColumnAt(from))
                RaiseNoColumnAt(from);
        } else {
            const QString name = which.AsString();
            TTfColumn& column = NamedColumn(info, name);
            from = ColumnsGrid(target).ColumnPosition(&column);
            if (from == 0)
                RaiseFuncError(QStringLiteral("Не найдено поле в таблице: ") + name);
        }
        ColumnsGrid(target).MoveColumn(from, ArgInt(args, 1));
    }
};

// ------------------------------------------------------------ table form

// The code kept with the tree's selected node (its top-level group with
// top); the tree's first two nodes stand for no group.
QString TreeSelection(TClsObject* target, bool top)
{
    // Unlike LiveDataSet, this raises a parameter error when the object never had a data set, so
    // such an object does not read as "no group selected".
    TDataSet& dataSet = DataSetOfObject(ObjectOf(target));
    auto* table = dynamic_cast<TXTable*>(&dataSet);
    ITableGroupTree* tree = table ? TService<ITableGroupTree>::Find() : nullptr;
    TTreeSelection selection;
    if (!tree || !tree->FindSelection(*table, selection))
        return QString();
    const std::vector<TTreeNodeFacts>& path = selection.Path;
    // The path starts at the selected node and climbs towards the root. Indexes 0 and 1 are the
    // two nodes that mean no group, so a selection on either gives empty text.
    if (path.empty() || path.front().AbsoluteIndex <= 1)
        return QString();
    size_t at = 0;
    // Climbs while the next node up is still a real group. With indexes 7, 4, 1 it moves from 7 to
    // 4 and stops before 1, giving the code of 4; without top it stays at 7.
    while (top && at + 1 < path.size() && path[at + 1].AbsoluteIndex > 1)
        ++at;
    return path[at].Code;
}

// A screen-form grid is told that a procedure wrote its record.
void NotifyGridPosted(IMasGridControl& grid)
{
    IPlaceForm* form = grid.Form();
    if (form && form->IsInputForm())
        form->PerformMessage(PlaceChangedMessage, 1, QString());
    // The logic is told whether or not the form was. Posted is set first, so AfterPost starts with
    // the flag already true.
    if (TMasGridLogic* logic = grid.GridLogic()) {
        logic->Posted = true;
        logic->AfterPost();
    }
}

// Records the next number for a field in the screen grid's logic. Where the data set is not the
// own table of such a grid, nothing happens and no error is raised.
void SetMaxNumber(TValueList& args, TClsObject* target)
{
    IMasGridControl* grid = ScreenGridOf(LiveDataSet(target));
    TMasGridLogic* logic = grid ? grid->GridLogic() : nullptr;
    if (!logic)
        return;
    TField* field = grid->Table()->FieldByName(ArgText(args, 0));
    // The argument is the highest number in use, so the value kept is one more: 41 gives "42". In
    // a text field of size 6 that is padded on the left to six characters; other fields get the
    // bare digits.
    QString value = QString::number(ArgInt(args, 1) + 1);
    if (IsTextField(field->DataType()) && field->Size() > 0)
        value = PadTextLeft(value, field->Size());
    // ColumnPlaces, ColumnFields and ColumnValues run in parallel, one index for one field. A new
    // field must be added to all three, and a repeated call for a known field replaces its value
    // without adding a second entry.
    const qsizetype at = logic->ColumnFields.indexOf(field->FieldName());
    if (at < 0) {
        logic->ColumnPlaces << QStringLiteral("+");
        logic->ColumnFields << field->FieldName();
        logic->ColumnValues << value;
    } else {
        logic->ColumnValues[at] = value;
    }
}

QString UserFilterText(TClsObject* target, TValueList& args)
{
    TXTable* table = LiveTable(target);
    if (!table)
        return QString();
    // "нет" tells the procedure that there is a table whose filter yields no condition; empty text
    // is the answer when there is no table.
    if (!table->FilterGroup.CanBuildSql())
        return QStringLiteral("нет");
    const QString prefix = args.Count() > 0 ? ArgText(args, 0) : QString();
    return BuildWhereText(table->FilterGroup, table->TableServerType(), prefix, false, true);
}

// Serves both RestrictField and RestrictValue; value selects which of the two arrays is read at
// the same index.
QString RestrictionPart(TClsObject* target, TValueList& args, bool value)
{
    TXTable* table = LiveTable(target);
    const int n = ArgInt(args, 0);
    // Procedures count keys from 1, the arrays from 0: 1 reads element 0 and MaxKeys reads the
    // last one, while 0 and MaxKeys + 1 are refused here before they can index outside.
    if (!table || n < 1 || n > TRestrictInfo::MaxKeys)
        RaiseParamError();
    return value ? table->Restriction.KeyVals[size_t(n - 1)] : table->Restriction.KeyFields[size_t(n - 1)];
}

// Fills the list object the procedure passed in. An argument that is no object is passed over
// quietly, but an object of another class is a parameter error.
void GetCheckedKeys(TValueList& args, TClsObject* target)
{
    const xVar argument = ArgValue(args, 0);
    TDataSet* dataSet = LiveDataSet(target);
    if (!argument.IsObject())
        return;
    auto* list = dynamic_cast<BP_StringList*>(argument.AsObject().Get());
    if (!list)
        RaiseParamError();
    // Cleared before the marks are looked up, so without a table or a mark list the procedure gets
    // an empty list and not the keys of an earlier call.
    list->Lines.clear();
    if (TInsList* marked = dynamic_cast<TXTable*>(dataSet) ? GetMarkedRowList(dataSet) : nullptr)
        list->Lines = marked->Keys();
}

// With an alias given, any data set or none will do. Without one, the alias comes from the
// object's own table, which must then be open and have its table information.
void RefreshOtherForms(TValueList& args, TClsObject* target)
{
    TDataSet* dataSet = LiveDataSet(target);
    QString alias;
    if (args.Count() > 0) {
        alias = ArgText(args, 0);
    } else {
        auto* table = dynamic_cast<TXTable*>(dataSet);
        if (!table || !table->Active() || !table->GetTblInfo())
            RaiseParamError();
        alias = table->GetTblInfo()->Alias;
    }
    // The data set is handed over while it is open; otherwise the refresh gets the alias and null.
    // With no refresh service registered the call does nothing.
    if (IRefreshTableForms* refresh = TService<IRefreshTableForms>::Find())
        refresh->Call(alias, dataSet && dataSet->Active() ? dataSet : nullptr);
}

// ------------------------------------------------------------ print forms

const BP_StringList* ListArgument(TValueList& args, int index)
{
    // The pointer leads to the procedure's own list, not to a copy, so what is written through it
    // is seen by the procedure.
    auto* list = dynamic_cast<BP_StringList*>(ArgValue(args, index).AsObject().Get());
    if (!list)
        RaiseParamError();
    return list;
}

// The document is made in a folder of its own beside the target, made new
// and the user's alone, so that nothing another user put under a name there
// is ever written through; the target's folder is walked once and held, the
// document's folder too. The file the run made there, opened as it stands
// and seen to be the user's own, is renamed over the target from one held
// folder into the other once complete; a failed run leaves the old file as
// it was.
class TWholeDocumentFile {
public:
    explicit TWholeDocumentFile(const QString& target) : m_target(target)
    {
        const QFileInfo info(target);
        // An entry of "." means that the path names a folder and no file in it. The walk itself
        // may have succeeded then, leaving no errno to report, so EISDIR is given instead.
        if (!m_place.Walk(QFile::encodeName(target), false, TWalkUse::Write) || m_place.Entry() == ".")
            throw Exception(FileWriteFailedText(target, FileWriteFaultText(m_place.Entry() == "." ? EISDIR : errno)));
        // The folder's name starts with a dot and the file's base name: for "report.docx" the
        // prefix is ".report.". The call returns 0 or a negated errno, which is why it is negated
        // again for the message.
        const int made = MakeOwnFolderIn(m_place, QFile::encodeName(QStringLiteral(".") + info.completeBaseName() +
                                                                    QStringLiteral(".")),
                                         m_own, m_name);
        if (made != 0) {
            // A constructor that throws gets no destructor call, so a folder already made has to
            // be removed here.
            if (!m_name.isEmpty())
                RemoveFolderTreeAt(m_place.Folder(), m_name);
            m_name.clear();
            throw Exception(FileWriteFailedText(target, FileWriteFaultText(-made)));
        }
        // The document keeps the target's own file name inside the private folder, so the run
        // works with the final name and extension.
        m_temporary = QFile::decodeName(m_own.FolderPath()) + QLatin1Char('/') + info.fileName();
    }
    // Runs after a commit as well as after a failure, and takes away the folder with whatever the
    // run left in it. A committed document has been renamed out by then.
    ~TWholeDocumentFile()
    {
        if (!m_name.isEmpty())
            RemoveFolderTreeAt(m_place.Folder(), m_name);
    }
    const QString& Temporary() const { return m_temporary; }
    // The file the run made (the temporary one, or it with the extension of
    // the document kind added) takes the target's place.
    void Commit(const QString& made)
    {
        if (!made.startsWith(m_temporary))
            return;
        // The part the run appended is carried over to the target: with a temporary file ending in
        // "/report" and a made file ending in "/report.docx", ".docx" is added and "report.docx"
        // is what gets replaced.
        const QString added = made.mid(m_temporary.size());
        const QString target = m_target + added;
        const QByteArray entry = QFile::encodeName(QFileInfo(made).fileName());
        struct stat st {};
        // The file is opened relative to the held folder and its state kept in st, to be compared
        // with what stands at the target after the rename.
        const int fd = OpenMadeFile(m_own.Folder(), entry, &st);
        if (fd < 0) {
            // A run that left no file is not an error here: nothing is renamed and the old target
            // stays.
            if (errno == ENOENT)
                return;
            throw Exception(QStringLiteral("Ошибка записи файла ") + target + QStringLiteral(": ") +
                            FileWriteFaultText(errno == EPERM ? EPERM : errno));
        }
        const QByteArray targetEntry = m_place.Entry() + QFile::encodeName(added);
        const int renamed = RenameAt(m_own.Folder(), entry, m_place.Folder(), targetEntry);
        struct stat placed {};
        // A rename works by name, so the entry could have been exchanged since it was opened;
        // comparing the placed file with the opened one shows that. The descriptor is closed after
        // the comparison, because while it is open the file's identity cannot pass to a new file.
        const bool same = renamed == 0 && StateAt(m_place.Folder(), targetEntry, placed) == 0 && SameFile(placed, st);
        ::close(fd);
        if (renamed != 0)
            throw Exception(QStringLiteral("Ошибка записи файла ") + target + QStringLiteral(": ") +
                            FileWriteFaultText(-renamed));
        if (!same)
            throw Exception(QStringLiteral("Ошибка записи файла ") + target + QStringLiteral(": ") + SwappedFileText());
    }

private:
    QString m_target;
    TNameWalk m_place;  // the target's folder and entry
    TNameWalk m_own;    // the document's own folder
    // Empty until the folder has been made; the destructor takes a set name as the sign that there
    // is something to remove.
    QByteArray m_name;  // its name in the target's folder
    QString m_temporary;
};

// Gives the name of the parameter and not the folder it holds; the path resolver is passed this
// name. Empty when the parameter is unset or blank.
QString DocumentFolderParam()
{
    QString folder;
    if (IConfigParams* params = TService<IConfigParams>::Find())
        if (params->GetString(QStringLiteral("cfg_PersFolder"), folder) && !folder.isEmpty())
            return QStringLiteral("cfg_PersFolder");
    return QString();
}

// Turns the name a procedure gave into the full path to write, or raises. Parent steps are looked
// for part by part, so "a/../b.doc" is refused while "a..b.doc" passes.
QString DocumentPath(const QString& fileName, const QString& folderParam)
{
    // A name without an extension skips the type check; the run may add one later, which Commit
    // carries over to the target.
    const QString extension = QFileInfo(fileName).suffix();
    QString message;
    if (!extension.isEmpty() && !TService<IProcedurePrintRun>::Get().CheckDocumentType(extension, message))
        throw Exception(message);
    // The same rule as for the files a procedure saves: no "..", no
    // device, pipe or folder in the way.
    if (QDir::fromNativeSeparators(fileName).split(u'/').contains(QStringLiteral("..")))
        throw Exception(QStringLiteral("Недопустимое имя файла ") + fileName);
    QString full;
    if (!TService<IDocumentPathResolver>::Get().Call(fileName, folderParam, full) || full.isEmpty())
        throw Exception(QStringLiteral("Неверное имя файла ") + fileName);
    // The last check is made on the resolved path, since that is the one written to, not the name
    // as given.
    return CheckedBlobPath(full, true);
}

// Does the work of both PrintForm and MakeForm: the second argument is a number of copies for the
// one and a file name for the other.
void RunPrintForm(TValueList& args, TClsObject* target, bool makeFile)
{
    const QString folderParam = makeFile ? DocumentFolderParam() : QString();
    if (args.Count() < 2)
        RaiseParamError();
    TDataSet* dataSet = LiveDataSet(target);
    // Pending changes are settled before the print. EAbort is swallowed and shows up as an
    // unchanged state below; other errors go on to the procedure.
    if (dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert)) {
        // A post refused quietly leaves the record being edited: no print.
        try {
            dataSet->CheckBrowseMode();
        } catch (const EAbort&) {
        }
    }
    // The state is read again because CheckBrowseMode may have failed to leave editing. An object
    // that never had a data set ends here too, with no error.
    if (!dataSet || dataSet->State() == dsEdit || dataSet->State() == dsInsert)
        return;
    TProcedurePrint print;
    print.DataSet = dataSet;
    print.MakeFile = makeFile;
    print.Alias = ArgText(args, 0);
    if (print.Alias.isEmpty())
        throw Exception(QStringLiteral("Не задан псевдоним печатной формы"));
    if (makeFile) {
        const QString fileName = ArgText(args, 1);
        if (fileName.isEmpty())
            throw Exception(QStringLiteral("Не задано имя файла документа"));
        print.OutputFile = DocumentPath(fileName, folderParam);
    } else {
        print.Copies = ArgInt(args, 1);
    }
    print.RefreshMode = QStringLiteral("2");
    // A copy of the procedure's list, so the run cannot alter the original. It is declared at this
    // level because print keeps its address until the run is over.
    QStringList params;
    if (args.Count() > 2) {
        params = ListArgument(args, 2)->Lines;
        print.Params = &params;
        const QString mode = ListValueOf(params, QStringLiteral("RefreshBeforePrint"));
        if (!mode.isEmpty())
            print.RefreshMode = mode;
    }
    // The protocol is the procedure's own list, without a copy, so that it receives what the run
    // writes. A fourth argument is looked at for MakeForm and ignored for PrintForm.
    BP_StringList* protocol = nullptr;
    if (makeFile && args.Count() > 3)
        protocol = const_cast<BP_StringList*>(ListArgument(args, 3));
    if (protocol)
        print.Protocol = &protocol->Lines;
    IProcedurePrintRun& run = TService<IProcedurePrintRun>::Get();
    if (!makeFile)
        return run.Run(print);
    // Must exist before the run and outlive it: if the run throws, its destructor removes the
    // private folder and the target has not been touched.
    TWholeDocumentFile file(print.OutputFile);
    print.OutputFile = file.Temporary();
    run.Run(print);
    // Takes the path from print and not from Temporary(), as the run may have added an extension
    // to it.
    file.Commit(print.OutputFile);
}

// ------------------------------------------------------------ e-mail

void SendEMail(TValueList& args, TClsObject* target)
{
    // An object without a table is refused as a wrong context before the check for a closed data
    // set, so the two errors stay distinct.
    TDataSet* dataSet = LiveDataSet(target);
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (!table)
        throw Exception(QStringLiteral("Метод EMAIL использован в неверном контексте"));
    CheckDataSetOpen(table);
    CallEMailing(table, ArgText(args, 0), ArgText(args, 1), ArgText(args, 2), ArgText(args, 3), 0);
}

}  // namespace

// Gives code outside the same notification that a procedure causes by writing Posted. A data set
// outside a screen grid is passed over.
void TellScreenGridPosted(TDataSet* dataSet)
{
    if (IMasGridControl* grid = ScreenGridOf(dataSet))
        NotifyGridPosted(*grid);
}

// The handlers capture nothing and work from the target they are given, so the object passed here
// is used for attaching the members and no more.
void RegisterDataSetFormMembers(BP_DataSet* o)
{
    AddReadWrite(
        o, "Posted",
        [](TClsObject* t, xVar& r) {
            IMasGridControl* grid = ScreenGridOf(LiveDataSet(t));
            r.AssignBool(grid && grid->GridLogic() && grid->GridLogic()->Posted);
        },
        [](TClsObject* t, const xVar&) {
            // The value written is ignored: assigning false to Posted notifies the grid just as
            // true does.
            if (IMasGridControl* grid = ScreenGridOf(LiveDataSet(t)))
                NotifyGridPosted(*grid);
        });
    AddMethod(o, QStringLiteral("ColumnVisible"), new BP_ColumnVisible);
    AddMethod(o, QStringLiteral("ColumnPos"), new BP_ColumnPos);
    AddGet(o, "GetUserFilter", -1, [](TValueList& a, TClsObject* t, xVar& r) {
        // The class is tested before LiveTable is called, so a target of another class gives empty
        // text and does not reach the target check in ObjectOf. GetColumnCaption does the same.
        if (!dynamic_cast<BP_DataSet*>(t))
            return r.AssignText(QString());
        r.AssignText(UserFilterText(t, a));
    }, QStringLiteral("Условие пользовательского фильтра"));
    AddGet(o, "GetColumnCaption", 1, [](TValueList& a, TClsObject* t, xVar& r) {
        TTfInfo* info = dynamic_cast<BP_DataSet*>(t) ? TfInfoOf(LiveTable(t)) : nullptr;
        TTfColumn* column = info ? info->FindColumn(ArgText(a, 0)) : nullptr;
        r.AssignText(column ? column->Caption : QString());
    }, QStringLiteral("Возвращает заголовок колонки табличной формы"));
    AddExec(o, "SetColumnCaption", 2, [](TValueList& a, TClsObject* t) {
        if (!dynamic_cast<BP_DataSet*>(t))
            return;
        TTfColumn& column = NamedColumn(ColumnsInfo(t), ArgText(a, 0));
        column.Caption = ArgText(a, 1);
        TXTable* table = LiveTable(t);
        // The caption has already been changed in the description; the title on screen follows
        // when the column has a place in an existing grid. The table is not null, since
        // ColumnsInfo would have raised.
        if (column.GridColumn && table->TableGrid)
            table->TableGrid->SetColumnTitle(&column, column.Caption);
    }, QStringLiteral("Устанавливает заголовок колонки табличной формы"));
    AddGet(o, "CheckIns", 0, [](TValueList&, TClsObject* t, xVar& r) {
        TDataSet& ds = OpenDataSet(t);
        // For an open data set that is no table the answer is false without looking at the marks;
        // a closed one raises in OpenDataSet.
        r.AssignBool(dynamic_cast<TXTable*>(&ds) && IsCurrentRowMarked(&ds));
    });
    AddGet(o, "InsCount", 0, [](TValueList&, TClsObject* t, xVar& r) {
        r.AssignInt(GetMarkedRowCount(&OpenDataSet(t)));
    });
    AddExec(o, "ClearIns", 0, [](TValueList&, TClsObject* t) { ClearMarkedRows(&OpenDataSet(t)); });
    AddExec(o, "InsAll", 0, [](TValueList&, TClsObject* t) { MarkAllRows(&OpenDataSet(t)); });
    AddExec(o, "InsCurrent", 0, [](TValueList&, TClsObject* t) { ToggleCurrentRowMark(&OpenDataSet(t)); });
    AddExec(o, "EMail", 4, SendEMail, QStringLiteral("Отправляет электронную почту"));
    AddExec(o, "SetMaxStr", 2, SetMaxNumber, QStringLiteral("Установка максимального номера"));
    AddExec(o, "xRefresh", -1, RefreshOtherForms, QStringLiteral("Обновление других таблиц"));
    AddReadWrite(
        o, "SelectedField",
        [](TClsObject* t, xVar& r) {
            TXTable* table = LiveTable(t);
            // Reading is lenient where writing is not: without a table, a grid or a selected field
            // it gives empty text, while setting the field raises an error with the cause.
            TField* field = table && table->TableGrid ? table->TableGrid->SelectedField() : nullptr;
            r.AssignText(field ? field->FieldName() : QString());
        },
        [](TClsObject* t, const xVar& v) {
            TXTable* table = LiveTable(t);
            if (!table || !table->TableGrid)
                throw Exception(QStringLiteral("Не удается установить колонку:\nтабличная форма не открыта либо\n"
                                               "набор данных не является табличной формой"));
            const QString name = v.AsString();
            TField* field = table->FindField(name);
            if (!field)
                throw Exception(QStringLiteral("Не удается установить колонку:\nполе ") + name +
                                QStringLiteral(" отсутствует в этой табличной форме"));
            table->TableGrid->SelectField(field);
        });
    AddGet(o, "RestrictField", 1, [](TValueList& a, TClsObject* t, xVar& r) {
        r.AssignText(RestrictionPart(t, a, false));
    }, QStringLiteral("Имена полей в ограничении по ключу"));
    AddGet(o, "RestrictValue", 1, [](TValueList& a, TClsObject* t, xVar& r) {
        r.AssignText(RestrictionPart(t, a, true));
    }, QStringLiteral("Значения полей в ограничении по ключу"));
    AddExec(o, "PrintForm", -1, [](TValueList& a, TClsObject* t) { RunPrintForm(a, t, false); },
                 QStringLiteral("Псевдоним печатной формы, число копий"));
    AddExec(o, "MakeForm", -1, [](TValueList& a, TClsObject* t) { RunPrintForm(a, t, true); },
                 QStringLiteral("Псевдоним печатной формы и имя файла"));
    AddExec(o, "GetCheckIns", -1, GetCheckedKeys, QStringLiteral("Возвращает список ключей для выбранных записей"));
    AddReadOnly(o, "TreeSelectedCode", [](TClsObject* t, xVar& r) { r.AssignText(TreeSelection(t, false)); });
    AddReadOnly(o, "TreeSelectedTop", [](TClsObject* t, xVar& r) { r.AssignText(TreeSelection(t, true)); });
    AddReadOnly(o, "TableFormDopParams", [](TClsObject* t, xVar& r) {
        // Empty text is set first, so the procedure has a usable result if the lookup fails. A
        // std::exception raised on the way is shown to the user and goes no further, so the
        // procedure carries on.
        r.AssignText(QString());
        try {
            TXTable* table = LiveTable(t);
            if (table && table->OwnerForm)
                r.AssignText(table->OwnerForm->WindowOptions);
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
    });
}
