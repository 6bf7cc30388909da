#pragma once
// The table-form editor's page "Дерево групп" without widgets: the list of
// the description's trees, what the page shows of the selected tree and how
// it is stored back, the list commands (new, delete, delete all, duplicate,
// copy from another description, up, down) and the check of a tree before
// the user leaves it. The page's controls show the view and copy it back.
#include "tableforms/TfEditModel.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TTblMan;

// What the page's controls show.
struct TTfTreeView {
    bool CommonEnabled = false; // the controls of "Общие сведения"
    QString Name;
    bool Off = false;
    bool DefaultNormal = false;
    bool DefaultLookup = false;
    int ModeIndex = -1;  // "Режим дерева": 0 groups in the table, 1 in a separate table, -1 none
    int Mechanism = -1;  // "Механизм группировки": 0 filter, 1 restriction by key, -1 none
    bool CodeFilter = false;
    bool FilterControlsEnabled = false; // filter mode, selection set-up and the program filter
    QString ExtCondition, AllGroups, ByGroups;
    QString StartGroup = QStringLiteral("0"); // the spin edit's text
    int SortType = 1;    // 0 "По коду", 1 "По имени"
    // Mode 1.
    QString CodeSelf, GroupCodeSelf, NameSelf, TopSelf, GroupFlag, FullPath, DupMessage, GroupMessage;
    bool UpdatePath = true;
    // Mode 2.
    QString GroupTable, GroupCodeSpec, TopSpec, CodeSpec, GroupRef, NameSpec, Kind;
    int FilterMode = 0;  // -1 none
    bool CanSetupSelection = false;
    bool BanAddEdit = true;
    bool BanMove = true;
    bool operator==(const TTfTreeView&) const = default;
};

// The list buttons' states.
struct TTfTreeButtons {
    bool New = false, Del = false, DelAll = false, Up = false, Down = false, Duplicate = false, CopyFrom = false;
    bool operator==(const TTfTreeButtons&) const = default;
};

// The control a failed check puts the focus on.
enum class TTfTreeFocus {
    None, Name, CodeSelf, GroupCodeSelf, NameSelf, GroupFlag, FullPath, GroupCodeSpec, GroupTable, NameSpec,
    CodeSpec, GroupRef, Kind
};

// The start group as stored: the number for "По имени", its complement for "По коду".
int TfTreeStartValue(const QString& spinText, int sortType);

class TTfTreeEditor {
public:
    TTfTreeEditor(TTfInfo& info, TTfMan& forms, TTblMan& tables) : m_info(info), m_forms(forms), m_tables(tables) {}

    TTfTreeView V;
    bool ReadOnly = false;
    int Current = -1;
    // The focus a failed check asks for.
    TTfTreeFocus Focus = TTfTreeFocus::None;
    // Whether the settings page ("Настройки") is to be shown for the fault,
    // and whether the fault is a warning rather than an error.
    bool SettingsPage = false;
    bool Warning = false;
    // The editor's caption, which captions its question.
    QString Caption;
    // The table of the form, for the field checks.
    const TTblInfo* Table = nullptr;
    // The list's chooser of a tree to copy: the chosen index or -1.
    std::function<int(const QStringList& names, const QString& prompt)> ChooseTree;

    TTreeInfoItem* Tree() const { return m_info.Trees.GetItem(Current); }
    // The names as the list shows them.
    QStringList Lines() const;
    TTfTreeButtons Buttons() const;

    // The selected tree into the view (no tree: the page emptied).
    void Show(int row);
    // The view into the selected tree.
    void Store();
    // A mode chosen (0 or 1): the settings as the page then shows them.
    void ModeChanged(int modeIndex);
    // The mechanism chosen: the filter controls set from the tree or cleared.
    void MechanismChanged(int mechanism);
    // Switched off: both default marks cleared.
    void OffChanged(bool off);
    // The group table changed: without one the fields of the group table empty.
    void GroupTableChanged(const QString& text);

    // List commands; each returns the row then selected (-1 none).
    int New();
    int Delete();
    // False when not confirmed.
    bool DeleteAll();
    int Duplicate();
    bool Move(int delta);
    // "Копировать из...": false when nothing was added.
    bool CopyFrom(QObject* owner);

    // Whether the selected tree may be left; generalOnly for leaving
    // "Общие сведения". A fault sets Focus and SettingsPage.
    TTfEditFault Check(bool generalOnly);

private:
    TTfInfo& m_info;
    TTfMan& m_forms;
    TTblMan& m_tables;

    TTfEditFault Fail(TTfTreeFocus focus, const QString& text, bool settings = true);
    TTfEditFault CheckSelf();
    TTfEditFault CheckSpec();
};
