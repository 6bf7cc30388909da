#pragma once
// The role windows without widgets: the editor of one role ("Описание
// роли") and the list of the catalogue ("Менеджер ролей"). The window
// library shows them and forwards the clicks; TRoleMan::EditRole and
// TRoleMan::ExecuteMaster reach the windows through IRoleWindows.
#include "admin/RoleMan.h"

#include <QString>
#include <QStringList>

// The entries of the editor's page.
struct TRoleEntries {
    QString Name;
    QString Desc;
    QString ADGroup;
    bool Enabled = true;
};

class TRoleEditModel {
public:
    explicit TRoleEditModel(TRoleMan& roles) : RoleMan(roles) {}

    TRoleMan& RoleMan;
    TRoleInfo Info;
    TRoleEntries Entries;
    bool Ready = false;
    bool EnabledChanged = false;
    bool TextChanged = false;
    bool Saved = false;
    bool ReadOnly = false;
    bool SaveEnabled = false;
    int NameLimit = 255;

    bool NameEditable() const { return Info.IsNew && !ReadOnly; }
    // "Роль:  " and the description, "???" for an empty one.
    QString Caption() const;
    void FillControls();
    // An entry changed.
    void Changed();
    void TakeControls();
    // Checks and writes the role; false with the message shown.
    bool Save();
    // OK: true when the editor may close.
    bool Ok();
    // Cancel: true when the editor may close (asks while unsaved).
    bool AskSave();
};

class TRoleListModel {
public:
    explicit TRoleListModel(TRoleMan& roles) : RoleMan(roles) {}

    TRoleMan& RoleMan;
    bool ViewOnly = false;
    int SortColumn = 0;
    // The entries in shown order; the current one.
    std::vector<TRoleItemPtr> Lines;
    int Current = -1;
    // Button states.
    bool NewEnabled = true, DelEnabled = false, ChngEnabled = false, NewFromEnabled = false, ImportEnabled = true;
    bool OkEnabled = false;
    QString SelectedName;
    // The import's chooser: several lines may be picked (the window puts
    // their indexes into SelectedLines), OK gives their designations.
    bool MultiSelect = false;
    std::vector<int> SelectedLines;
    QStringList SelectedNames;
    // Set by a sort by the description that kept picked lines: the window
    // scrolls its list one line down.
    bool ScrollOneLine = false;
    // Empty: the window's own.
    QString Caption;

    // The number of lines and, where several may be picked, of those picked.
    QString CountText() const;
    // The lines now picked, where several may be.
    void Select(const std::vector<int>& lines);
    void Show();
    void SetButtons(bool on);
    void Sort(int column);
    TRoleItemPtr CurrentItem() const;
    // Edits the current role; a new one never saved is dropped again.
    void EditCurrent();
    void New(bool fromCurrent);
    // Asks when asked for; true when deleted.
    bool Delete(bool ask);
    void Ok();
    // Adds the roles picked from another role file: a new designation is
    // saved at once, one already here goes to the editor first.
    void Import(const QString& fileName);
};

// The role windows of the window library.
class IRoleWindows {
public:
    static QString ServiceName() { return QStringLiteral("Окна ролей"); }
    static constexpr bool Optional = true;
    virtual ~IRoleWindows() = default;
    // The editor; true when the role was saved.
    virtual bool EditRole(TRoleEditModel& model) = 0;
    // The list; in selection mode the chosen designation, empty when cancelled.
    virtual bool ShowRoleList(TRoleListModel& model) = 0;
    // The chooser; the chosen entry or null.
    virtual TRoleItemPtr ChooseRole(TRoleMan& roles) = 0;
};
