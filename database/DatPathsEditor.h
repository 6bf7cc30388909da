#pragma once
// The paths window's logic: the path stores a configuration lists, in
// order, and the DAT-file descriptions of the one shown, edited in a grid of
// texts; conversion of Paradox path stores into INI ones; and what closing
// means for the program. The window (databasewin) shows it and asks the
// file dialogs; questions go through ShowMessageBox.
#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDatFilePath;
class TDatFileDescList;

// Shows the paths window of the global resolver; lent by the window library.
class IDatPathsWindow {
public:
    static QString ServiceName() { return QStringLiteral("Окно путей к DAT-файлам"); }
    virtual ~IDatPathsWindow() = default;
    virtual void ShowPathsWindow(TDatFilePath& resolver, bool exitMode, bool noRestartQuestion, bool show) = 0;
    // The window of the global resolver.
    virtual void EditDatFilePaths(bool exitMode, bool noRestartQuestion, bool show) = 0;
};

// Keeps the current folder; the paths window of the global resolver.
void EditDatFilePaths(bool exitMode, bool noRestartQuestion, bool show);
// The paths window over a resolver.
void ShowPathsWindow(TDatFilePath& resolver, bool exitMode, bool noRestartQuestion, bool show);

class TDatPathsEditor {
public:
    // Refuses anyone but an administrator.
    explicit TDatPathsEditor(TDatFilePath& resolver);

    struct TEntry {
        QString Text;
        TDatFileDescList* List = nullptr;
    };
    enum class TClose { Close, Keep, EndProgram };

    // The entries of the resolver's path stores, the first one shown.
    void Fill(bool exitMode, bool noRestartQuestion);
    void SetupGrid();
    void FillGrid();
    void UpdateButtons();
    void SaveCurrentStore();
    // The entry `Selected` is shown.
    void ClickFileName();

    // The chosen file of the add dialog.
    void AddStore(const QString& chosenFile);
    // After the question; false when not deleted.
    bool DeleteStore();
    void MoveUp();
    void MoveDown();

    // A cell got a text; raises EAbort for the priority column.
    void SetEditText(int column, int row, const QString& text);
    // Down arrow on the last row: a new row when its identifier is filled.
    bool DownOnLastRow(int row);
    void AppendRow();
    // The Delete key on a row; after the question.
    bool DeleteRow(int row);

    // Paradox path stores into INI ones beside them; the program then quits.
    void Convert();
    TClose CloseQuery();

    // The dialog texts of the add button.
    QString AddDialogExtension() const;
    QString AddDialogFilter() const;
    QString StoreFolder() const;

    TDatFilePath& Resolver;
    bool ReadOnly;
    bool IniResolver;
    std::vector<TEntry> Entries;
    int Selected = -1;
    // Row 0 is the header; 4 columns.
    std::vector<QStringList> Grid;
    QString Caption;
    bool CanDelete = false;
    bool CanUp = false;
    bool CanDown = false;

    bool Modified = false;
    bool Changed = false;
    bool ExitMode = false;
    bool NoRestartQuestion = false;
    int CurrentIndex = -1;

private:
    TDatFileDescList* ShownList() const;
    // The resolver's stores follow the entries, and "DATPATH" is written.
    void WriteSection();
    int FindIdentRow(const QString& ident) const;
};
