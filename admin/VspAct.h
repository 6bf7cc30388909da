#pragma once
// Preparatory and final actions: two ordered lists of actions, described
// like menu items, that the system runs by itself around the start and end
// of the program and of a user's work. They live in the menu files, in the
// parts "BEG_ACT" (preparatory) and "END_ACT" (final), one collection per
// action named "1", "2", ... in run order. An action defined by several
// files is taken from the file of the highest priority.
#include "admin/MenuAdmin.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TVspActItem : public TCustMenuItem {
public:
    TVspActItem() = default;

    bool RunOnce = false;
    // 0 runs on every occasion of its list, 1 not when the user changes,
    // 2 only when the user changes.
    int32_t ChangeUserMode = 0;
    QString EditedBy;
    QString EditedAt;
    // Not stored: the action ran in this run of the program, and what a
    // business procedure it ran returned.
    bool HasRun = false;
    QString Result;

    // Code, caption, kind and targets, the own settings, HasRun, the file,
    // priority and read-only mark; not Result.
    void Assign(const TCustMenuItem& other) override;
    // An action without a stored code gets a new one.
    void ReadProperties(TCustomConfigBase& base, int collection);
    void WriteProperties(TCustomConfigBase& base, int collection) const;

    static const TCfgRecordTable<TVspActItem>& Props();
};
using TVspActItemPtr = std::shared_ptr<TVspActItem>;

class TVspActItems {
public:
    explicit TVspActItems(bool preparatory, const QString& fileName = QString());
    TVspActItems(const TVspActItems&) = delete;
    TVspActItems& operator=(const TVspActItems&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TVspActItem* GetItem(int index) const;
    void SetItem(int index, const TVspActItem& source);
    // The first action whose code equals it exactly.
    TVspActItem* FindByCode(const QString& code) const;
    TVspActItem* Add();
    void Delete(int index);
    void Clear() { m_items.clear(); }
    // The position of the action, or -1.
    int IndexOf(const TVspActItem* item) const;
    // Moves the action at from to to (the run order changes).
    void Move(int from, int to);
    // Takes the action out without destroying it.
    TVspActItemPtr Take(int index);
    // The actions in run order, and that order set back.
    const std::vector<TVspActItemPtr>& Items() const { return m_items; }
    void SetItems(std::vector<TVspActItemPtr> items) { m_items = std::move(items); }
    // A copy of the other list's actions, and whether it was loaded.
    void Assign(const TVspActItems& other);

    // The list was loaded (a loaded list is not loaded again); only a
    // loaded list, or a copy of one, is saved.
    bool Loaded = false;
    bool Preparatory;
    // When set, this one file with priority 0 in place of the menu files of
    // the configuration.
    QString FileName;
    // The menu administration whose files the configuration's list uses;
    // the program's own when null.
    TMenuAdmin* Menu = nullptr;
    // Shows the protocol of actions found in two files of one priority; by
    // default in the protocol window.
    std::function<void(const QStringList& lines, const QString& caption)> ShowProtocol;

private:
    friend void LoadVspActions(TVspActItems& list);
    std::vector<TVspActItemPtr> m_items;
};

// Reads the list from the menu files. The list changes only when every file
// was read: a file that does not open raises an error naming it.
void LoadVspActions(TVspActItems& list);
// Writes the actions of each priority into the menu files of that priority
// not below the working one; every file must open before any is written, a
// read-only one is skipped. A list that was not loaded is refused.
void SaveVspActions(TVspActItems& list);

// The program's two lists: made on first use, freed at exit.
TVspActItems& GlobalVspActions(bool preparatory);
void FreeGlobalVspActions();
