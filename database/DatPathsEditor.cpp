/*
 * Keeps three views of the path stores in step: the resolver's list, the entries in the window's
 * order, and a grid of texts for the store shown. Fill copies the entries from the resolver; cell
 * edits go straight into the store's descriptions and set Modified. Choosing another entry or
 * closing writes the pending store first. Selected is the entry picked, CurrentIndex the one whose
 * content is in the grid, and they differ only while a switch is under way. Changed outlives the
 * single save and decides what closing asks.
 */
#include "database/DatPathsEditor.h"

#include "common/MessageBox.h"
#include "database/ConfigDB.h"
#include "database/DatFileDesc.h"
#include "database/DatFilePath.h"
#include "database/Logon.h"
#include "platform/Exception.h"
#include "platform/Paths.h"

#include <QDir>

#include <algorithm>

namespace {

const QStringList kHeader{QStringLiteral("Мастер"), QStringLiteral("Идентификатор"),
                          QStringLiteral("Местонахождение dat-файла"), QStringLiteral("Приоритет")};

// Without a registered operator service nobody counts as an administrator.
bool OperatorIsAdministrator()
{
    IConfigOperator* op = TService<IConfigOperator>::Find();
    return op && op->IsAdministrator();
}

// Returns the spelling of an existing file, or the path as given when there is none yet, so a new
// store can still be written.
QString StoreOnDisk(const QString& path)
{
    const QString found = FindExistingPath(path, DatFolder());
    return found.isEmpty() ? path : found;
}

QStringList EmptyRow()
{
    return QStringList(4, QString());
}

}  // namespace

void EditDatFilePaths(bool exitMode, bool noRestartQuestion, bool show)
{
    const QString folder = QDir::currentPath();
    // The destructor puts the folder back on an exception too, since a file dialog may change the
    // current folder of the process.
    struct TRestore {
        QString Folder;
        ~TRestore() { QDir::setCurrent(Folder); }
    } restore{folder};
    TService<IDatPathsWindow>::Get().EditDatFilePaths(exitMode, noRestartQuestion, show);
}

void ShowPathsWindow(TDatFilePath& resolver, bool exitMode, bool noRestartQuestion, bool show)
{
    TService<IDatPathsWindow>::Get().ShowPathsWindow(resolver, exitMode, noRestartQuestion, show);
}

// An administrator can still get a read-only editor when the resolver itself is read-only. The
// type of the resolver tells which store format the add dialog offers.
TDatPathsEditor::TDatPathsEditor(TDatFilePath& resolver)
    : Resolver(resolver),
      ReadOnly(resolver.IsReadOnly() || !OperatorIsAdministrator()),
      IniResolver(dynamic_cast<TDatFileStorageIni*>(&resolver) != nullptr)
{
    SetupGrid();
}

void TDatPathsEditor::Fill(bool exitMode, bool noRestartQuestion)
{
    Entries.clear();
    // The entries borrow their lists; the resolver keeps them alive. An entry must therefore go
    // when its store leaves the resolver.
    for (const auto& entry : Resolver.PathFiles)
        Entries.push_back({DatPathFileName(entry.List->SourcePath), entry.List.get()});
    // With no stores Selected is -1, and ClickFileName returns before it touches the grid or the
    // caption.
    Selected = Entries.empty() ? -1 : 0;
    ClickFileName();
    ExitMode = exitMode;
    NoRestartQuestion = noRestartQuestion;
    UpdateButtons();
}

// The grid has at least two rows, the header and one row to type in; the code that blanks or
// overwrites the last row relies on this.
void TDatPathsEditor::SetupGrid()
{
    Grid.assign(2, EmptyRow());
    Grid[0] = kHeader;
}

// Null when no entry is shown, which callers have to check.
TDatFileDescList* TDatPathsEditor::ShownList() const
{
    return CurrentIndex >= 0 && CurrentIndex < int(Entries.size()) ? Entries[size_t(CurrentIndex)].List : nullptr;
}

// Row r shows item r - 1 of the list, and a blank row follows the last item. Each description
// overwrites the last row and a new blank one is added: three descriptions turn the 2 starting
// rows into 5.
void TDatPathsEditor::FillGrid()
{
    SetupGrid();
    TDatFileDescList* list = ShownList();
    if (!list)
        return;
    try {
        for (const auto& d : list->Items) {
            Grid.back() = QStringList{d->MasterName, d->Ident, d->SourcePath, QString::number(d->GetPriority())};
            Grid.push_back(EmptyRow());
        }
    } catch (const Exception& e) {
        ShowMessageBox(e.Message(), QString(), MB_OK | MB_ICONHAND);
    }
    // After an exception the last row may be the one being filled, so it is blanked here in either
    // case.
    Grid.back() = EmptyRow();
}

// With three entries and the first one selected, Down and Delete are on and Up is off. The last
// remaining entry cannot be deleted.
void TDatPathsEditor::UpdateButtons()
{
    const int count = int(Entries.size());
    CanDelete = count > 1;
    CanDown = Selected >= 0 && Selected < count - 1;
    CanUp = Selected > 0;
}

// Goes by CurrentIndex, because Selected may already point to the entry the user is switching to.
// Modified is cleared after the write, so a write that raises leaves the edits marked as pending.
void TDatPathsEditor::SaveCurrentStore()
{
    if (Modified && CurrentIndex >= 0 && CurrentIndex < int(Entries.size())) {
        const TEntry& entry = Entries[size_t(CurrentIndex)];
        if (!entry.List)
            throw Exception(QStringLiteral("Не найдено хранилище с именем '") + entry.Text + QStringLiteral("'"));
        // The store as spelled on disk: another spelling would be a second file.
        Resolver.WritePathStore(StoreOnDisk(entry.List->FullPath), *entry.List);
    }
    Modified = false;
}

void TDatPathsEditor::ClickFileName()
{
    // Has to run before CurrentIndex moves, or the edits of the old store would be written over
    // the new one.
    SaveCurrentStore();
    CurrentIndex = Selected;
    if (CurrentIndex < 0)
        return;
    UpdateButtons();
    FillGrid();
    TDatFileDescList* list = ShownList();
    Caption = QStringLiteral("Пути к файлам конфигурации [") + (list ? list->FullPath : QString()) +
              QStringLiteral("]");
}

QString TDatPathsEditor::AddDialogExtension() const
{
    return IniResolver ? QStringLiteral("ini") : QStringLiteral("db");
}

QString TDatPathsEditor::AddDialogFilter() const
{
    return IniResolver ? QStringLiteral("Текстовые файлы (*.ini)") : QStringLiteral("Paradox таблицы (*.db)");
}

// The add dialog starts beside the store shown, or in the DAT folder when none is shown.
QString TDatPathsEditor::StoreFolder() const
{
    TDatFileDescList* list = ShownList();
    return list ? DatPathFolder(list->FullPath) : DatFolder();
}

void TDatPathsEditor::WriteSection()
{
    // The resolver's stores take the entries' order; a store no entry
    // lists any more leaves it.
    TPathFileList ordered;
    for (const TEntry& entry : Entries) {
        // Stores are matched by the address of their list, not by name. Moving an entry hands over
        // its list without relocating it, so the pointers held in Entries stay valid after the
        // reordering.
        auto it = std::find_if(Resolver.PathFiles.begin(), Resolver.PathFiles.end(),
                               [&](const TPathFileEntry& e) { return e.List.get() == entry.List; });
        if (it != Resolver.PathFiles.end())
            ordered.push_back(std::move(*it));
    }
    Resolver.PathFiles = std::move(ordered);
    Resolver.WritePathFiles(Resolver.PathFiles);
}

namespace {

// Someone who is not an administrator gets a message; an administrator stopped by a read-only
// resolver gets EAbort, which carries no text. Callers that pass only the administrator test can
// therefore reach just the first case.
void CheckEditor(bool readOnly)
{
    if (readOnly && !OperatorIsAdministrator())
        throw Exception(QStringLiteral("Изменение путей к DAT-файлам доступно только администратору"));
    if (readOnly)
        throw EAbort();
}

}  // namespace

void TDatPathsEditor::AddStore(const QString& chosenFile)
{
    CheckEditor(!OperatorIsAdministrator());
    // The pending edits belong to the store shown so far and are written before the new entry
    // takes its place.
    SaveCurrentStore();
    QString path = chosenFile;
    const QString ext = DatPathExtension(path);
    // The resolver gets the path without its extension; the entry's text is then taken from the
    // full path it gives the store.
    path.chop(ext.size());
    TDatFileDescList* list = Resolver.AddPathFile(path);
    Entries.push_back({DatPathFileName(list->FullPath), list});
    Modified = false;
    Changed = true;
    Selected = int(Entries.size()) - 1;
    ClickFileName();
}

bool TDatPathsEditor::DeleteStore()
{
    CheckEditor(!OperatorIsAdministrator());
    if (Selected < 0) {
        ShowMessageBox(QStringLiteral("Выберите файл настройки из списка"), QString(), MB_OK);
        return false;
    }
    const TEntry entry = Entries[size_t(Selected)];
    const QString plain = QStringLiteral("Вы действительно хотите удалить из списка файл настройки?");
    // The question gets a warning in front when the store holds files that are read-only to the
    // user.
    const QString question =
        entry.List && Resolver.HasSystemFiles(entry.List->FullPath)
            ? QStringLiteral("В файле ") + entry.Text +
                  QStringLiteral(" находятся пути к DAT-файлам, с настройками доступными только для чтения. "
                                 "Удаление таких настроек может привести к неработоспособности программы.\n") +
                  plain
            : plain;
    if (ShowMessageBox(question, QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    try {
        Entries.erase(Entries.begin() + Selected);
        // The entry before the deleted one is shown next. Deleting entry 2 of 0 to 3 selects 1;
        // deleting entry 0 gives -1, which becomes 0 while entries remain.
        Selected = CurrentIndex - 1;
        CurrentIndex = Selected;
        if (Selected < 0 && !Entries.empty())
            Selected = 0;
        if (Selected >= int(Entries.size()))
            Selected = int(Entries.size()) - 1;
        WriteSection();
        // The edits of the deleted store must not be saved: ClickFileName would otherwise write
        // the entry now at CurrentIndex.
        Modified = false;
        Changed = true;
        ClickFileName();
    } catch (const Exception& e) {
        ShowMessageBox(e.Message(), QString(), MB_OK | MB_ICONHAND);
    }
    UpdateButtons();
    return true;
}

// The store shown stays the same and only its place changes: from index 2 it goes to 1 and both
// indexes follow. The grid needs no refill, and edits not yet saved stay tied to their store
// because CurrentIndex moves with it.
void TDatPathsEditor::MoveUp()
{
    CheckEditor(!OperatorIsAdministrator());
    if (CurrentIndex <= 0 || Selected < 0)
        return;
    std::swap(Entries[size_t(CurrentIndex)], Entries[size_t(CurrentIndex - 1)]);
    Selected = CurrentIndex - 1;
    CurrentIndex = Selected;
    UpdateButtons();
    WriteSection();
    Changed = true;
}

// Mirrors MoveUp; the last entry has nowhere to go, so the call returns without writing.
void TDatPathsEditor::MoveDown()
{
    CheckEditor(!OperatorIsAdministrator());
    if (Selected < 0 || CurrentIndex < 0 || CurrentIndex >= int(Entries.size()) - 1)
        return;
    std::swap(Entries[size_t(CurrentIndex)], Entries[size_t(CurrentIndex + 1)]);
    Selected = CurrentIndex + 1;
    CurrentIndex = Selected;
    UpdateButtons();
    WriteSection();
    Changed = true;
}

// Compares without case or outer blanks, so " abc" matches "ABC". Starts below the header and
// gives the first matching row, or -1; a blank identifier matches nothing, so unfinished rows do
// not clash.
int TDatPathsEditor::FindIdentRow(const QString& ident) const
{
    const QString key = ident.trimmed().toUpper();
    if (key.isEmpty())
        return -1;
    for (int r = 1; r < int(Grid.size()); ++r)
        if (Grid[size_t(r)][1].trimmed().toUpper() == key)
            return r;
    return -1;
}

void TDatPathsEditor::SetEditText(int column, int row, const QString& text)
{
    // The priority is shown from the description and not typed in, so this column is refused
    // before any rights are looked at.
    if (column == 3)
        throw EAbort();
    CheckEditor(ReadOnly);
    TDatFileDescList* list = Selected >= 0 && Selected < int(Entries.size()) ? Entries[size_t(Selected)].List
                                                                             : nullptr;
    if (!list || row < 1 || row >= int(Grid.size()))
        return;
    Grid[size_t(row)][column] = text;
    // The blank last row has no description behind it yet. With 3 items, typing into row 4 adds
    // one item and then edits item 3, counted from zero.
    while (list->GetCount() < row)
        list->AddNew();
    TDatFileDesc* d = list->At(row - 1);
    if (column == 0) {
        d->MasterName = text;
    } else if (column == 1) {
        d->Ident = text;
    } else if (column == 2) {
        // The path is kept as typed and also split into file and folder, so the three values have
        // to be set together.
        d->SourcePath = text;
        d->SetFile(DatPathFileName(text));
        d->SetFolder(DatPathFolder(text));
    }
    const int found = FindIdentRow(Grid[size_t(row)][1]);
    if (found >= 0 && found != row)
        ShowMessageBox(QStringLiteral("Нельзя определять DAT-файлы с одинаковым идентификатором ") +
                           Grid[size_t(row)][1],
                       QString(), MB_OK);
    Modified = true;
    Changed = true;
}

bool TDatPathsEditor::DownOnLastRow(int row)
{
    // ReadOnly is tested here so that a mere key press does not raise the exception AppendRow
    // would.
    if (ReadOnly || row != int(Grid.size()) - 1 || Grid[size_t(row)][1].trimmed().isEmpty())
        return false;
    AppendRow();
    return true;
}

void TDatPathsEditor::AppendRow()
{
    CheckEditor(ReadOnly);
    Grid.push_back(EmptyRow());
    // The list grows with the grid, which keeps row r on item r - 1.
    if (TDatFileDescList* list = ShownList())
        list->AddNew();
    Modified = true;
    Changed = true;
}

bool TDatPathsEditor::DeleteRow(int row)
{
    if (ReadOnly || row < 1 || row >= int(Grid.size()))
        return false;
    // The blank row at the end is the place for new input and is not deleted; a last row with any
    // text in it can be.
    const bool lastEmpty = row == int(Grid.size()) - 1 &&
                           std::all_of(Grid.back().begin(), Grid.back().end(),
                                       [](const QString& s) { return s.trimmed().isEmpty(); });
    if (lastEmpty)
        return false;
    if (ShowMessageBox(QStringLiteral("Вы действительно хотите удалить строку?"), QString(), MB_YESNO) != IDYES)
        return false;
    TDatFileDescList* list = ShownList();
    // A row may have no description behind it; then only the grid changes.
    if (list && row - 1 < list->GetCount())
        list->Items.erase(list->Items.begin() + (row - 1));
    // The rows below move up by one, which leaves the last row twice. It is blanked and dropped,
    // unless just the header and one row remain: then the blank row stays for typing.
    for (int r = row; r + 1 < int(Grid.size()); ++r)
        Grid[size_t(r)] = Grid[size_t(r + 1)];
    Grid.back() = EmptyRow();
    if (Grid.size() > 2)
        Grid.pop_back();
    Modified = true;
    Changed = true;
    return true;
}

// Works on a freshly read list and not on the entries shown. The section naming the stores is
// written after the whole loop, so a store that fails to convert leaves the section as it was.
void TDatPathsEditor::Convert()
{
    CheckEditor(!OperatorIsAdministrator());
    TDatFileStorageDb tables;
    TDatFileStorageIni texts;
    TPathFileList list;
    Resolver.ReadPathFiles(list);
    for (TPathFileEntry& entry : list) {
        // The table has to be read while FullPath still has its old extension; the change of
        // extension then gives the name the INI store is written under.
        tables.ReadPathStore(StoreOnDisk(entry.List->FullPath), *entry.List);
        entry.List->ChangeExtension(QStringLiteral("INI"));
        texts.WritePathStore(entry.List->FullPath, *entry.List);
        entry.Text = DatPathFileName(entry.List->FullPath);
    }
    Resolver.WritePathFiles(list);
    ShowMessageBox(QStringLiteral("Конвертация завершена. Необходимо перезапустить модуль."),
                   QStringLiteral("Конвертация типа хранилища путей к DAT-файлам."), MB_OK | MB_ICONINFORMATION);
    TerminateApplication();
}

// Saves the pending store first. In exit mode the program ends after changes without a choice, and
// without changes the user may cancel and stay. Otherwise a restart is offered, and only when
// something changed and the question is not suppressed.
TDatPathsEditor::TClose TDatPathsEditor::CloseQuery()
{
    try {
        SaveCurrentStore();
        if (ExitMode) {
            if (Changed) {
                ShowMessageBox(QStringLiteral("Изменения вступят в силу после перезапуска программы."), QString(),
                               MB_OK | MB_ICONINFORMATION);
                return TClose::EndProgram;
            }
            return ShowMessageBox(QStringLiteral("Вы не изменили настройку путей к DAT-файлам.\nНа этом сеанс "
                                                 "работы программы будет завершен"),
                                  QString(), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK
                       ? TClose::EndProgram
                       : TClose::Keep;
        }
        if (Changed && !NoRestartQuestion) {
            // Yes ends the program, No closes just the window, and Cancel keeps the window open.
            switch (ShowMessageBox(
                QStringLiteral("Изменения вступят в силу после перезапуска.\nЗавершить работу программы прямо сейчас?"),
                QString(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
            case IDYES:
                return TClose::EndProgram;
            case IDNO:
                return TClose::Close;
            default:
                return TClose::Keep;
            }
        }
    } catch (const Exception& e) {
        ShowMessageBox(e.Message(), QString(), MB_OK | MB_ICONHAND);
    }
    return TClose::Close;
}
