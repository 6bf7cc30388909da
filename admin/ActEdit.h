#pragma once
// The editor of the preparatory and final operations without its window:
// two working copies of the lists, the page bound to the controls, the
// operation shown, and the stores, adds, deletes, moves and save. Boxes go
// through the message-box service.
#include "admin/MenuEditor.h"
#include "admin/VspAct.h"

#include <array>
#include <memory>

// What the controls of the bound page hold for the operation shown; the
// name is Caption, the procedure the whole chosen line.
struct TActionFields : TMenuItemFields {
    int ChangeUserMode = 0;
    bool RunOnce = false;
};

class TActEditModel {
public:
    // Page 0 the preparatory list, page 1 the final one; both reloaded from
    // the menu files and copied.
    TActEditModel(TVspActItems& preparatory, TVspActItems& closing);
    TActEditModel(const TActEditModel&) = delete;
    TActEditModel& operator=(const TActEditModel&) = delete;

    QWidget* Owner = nullptr;
    int BoundPage = 0;
    TVspActItems& Work(int page) { return *m_pages[static_cast<size_t>(page)].Work; }
    TVspActItems& Bound() { return Work(BoundPage); }
    bool PageChanged(int page) const { return m_pages[static_cast<size_t>(page)].Changed; }
    // "Сохранить" is enabled.
    bool Changed = false;
    TVspActItem* Current = nullptr;
    int RememberedLine = -1;
    bool Edited = false;
    // Off while the controls are filled and for a read-only operation.
    bool Editing = true;
    bool NameFixed = false;
    bool CurrentReadOnly() const { return Current && !Editing; }

    // Makes the line current (-1 or an empty list: none); false when the
    // store of the edited one was refused.
    bool SelectAction(int line, TActionFields& fields, bool listFocused = false);
    // Another page: false (and the bound page stays) when the store refused.
    bool BindPage(int page, int line, TActionFields& fields);
    void MarkActionChanged();
    bool StoreCurrentAction(TActionFields& fields);
    void ChooseKind(int kind, TActionFields& fields);
    // Leaving the name edit: false when a fixed name was emptied.
    bool LeaveName(TActionFields& fields);
    // The new operation's line, or -1 when the store refused.
    int AddAction(TActionFields& fields);
    // The line to select afterwards (-1 none); false when refused.
    bool DeleteAction(TActionFields& fields, int& next);
    // -1 up, +1 down: the new line, or -1 when it cannot move.
    int MoveAction(int step, TActionFields& fields);
    bool SaveActions(TActionFields& fields);
    bool AskSaveActions(TActionFields& fields);

    static void StoreActionParams(TVspActItem& action, const TActionFields& fields);
    static void LoadActionFields(const TVspActItem& action, TActionFields& fields);

private:
    struct TPage {
        TVspActItems* Global;
        std::unique_ptr<TVspActItems> Work;
        bool Changed = false;
    };
    void MarkPageChanged();
    bool ReadOnlyByLayer(const TVspActItem& action) const;
    void TakeIntoWorkingLayer(TVspActItem& action) const;
    std::array<TPage, 2> m_pages;
};
