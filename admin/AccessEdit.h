#pragma once
// The editing of one menu item's access record in the classic rights model
// (the list kind, the users on it, the activator parameter) and of one
// listed user's rights, without widgets: the windows of the window library
// show these and forward their clicks.
#include "admin/AdmUser.h"
#include "admin/EventLog.h"

#include <QString>
#include <QStringList>

#include <memory>

// Frees the target's user entries, copies code, list kind, default parameter
// and level, and appends copies of the source's user entries (bans stay).
void CopyAccessRecord(const TAccessMenuIt& source, TAccessMenuIt& target);
void ClearAccessRecordUsers(TAccessMenuIt& record);

// "Права доступа к пункту меню."
class TAccessEdit {
public:
    TAccessEdit();

    // Set by the caller before Show.
    QString ItemCaption;
    bool ActivatorItem = false;
    bool NotTableForm = false;
    bool AuthAllowed = false;
    QStringList Activators;  // the activator's parameters
    // The working copy; the caller copies it back when Applied.
    std::unique_ptr<TAccessMenuIt> Record;
    // Change events until the caller takes them.
    TDBCacheEventLog Events;

    // What the window shows.
    bool Shown = false;
    bool Applied = false;
    int ActivatorIndex = -1;
    bool ActivatorShown = false;
    QString ListCaption;
    QStringList AllUsers;  // "Пользователи раздела"
    QStringList SelUsers;  // the listed users
    int AllIndex = -1;
    int SelIndex = -1;
    bool AddEnabled = false;
    bool RemoveEnabled = false;

    int ListKind() const { return Record->ListKind; }
    void Show();
    // The list kind chosen: once shown, every listed user is dropped.
    void SetListKind(int kind);
    // Moves the selected line of AllUsers onto the list.
    void Add();
    // Takes the selected line of SelUsers off the list.
    void Remove();
    void SetActivator(int index);
    // The entry of the selected listed user; null when none.
    TAcsUser* SelectedEntry() const;

private:
    void ChangeEvent(const QString& login);
    void SelectFirst();
};

// "Права пользователя." over an entry its caller owns.
class TAcsUserEdit {
public:
    TAcsUser* Entry = nullptr;
    bool BlackList = false;
    bool AdmList = false;
    bool NotTableForm = false;
    bool ActivatorItem = false;
    bool AuthAllowed = false;
    QStringList Activators;

    // What the window shows.
    bool Applied = false;
    bool ActivatorShown = false;
    bool FullShown = true;
    bool HalfShown = true;
    bool VetoShown = true;
    QString FullCaption = QStringLiteral("Полный");
    bool AuthEnabled = false;
    int ActivatorIndex = -1;

    void Show();
    // 0 full, 1 read only, 2 closed.
    void SetLevel(int level);
    void SetActivator(const QString& text);
    void SetRecordAuth(bool on);
};

// The role model: allowed and banned users and roles of one item
// ("Права доступа к пункту меню.").
class TAccessNewEdit {
public:
    TAccessNewEdit();

    QString ItemCaption;
    bool HasActivator = false;
    bool NotTableForm = false;
    bool HasTableForm = false;
    QStringList Activators;
    std::unique_ptr<TAccessMenuIt> Access;
    TDBCacheEventLog Events;

    bool Shown = false;
    bool Applied = false;
    int ActivatorIndex = -1;
    bool ActivatorShown = false;
    QStringList AllUsers;  // logins and role lines, sorted
    QStringList SelUsers;
    QStringList BanUsers;
    int AllIndex = -1, SelIndex = -1, BanIndex = -1;
    bool AddEnabled = false, RemoveEnabled = false, AddBanEnabled = false, RemoveBanEnabled = false;

    // " Роль:" and the designation.
    static QString RoleLine(const QString& role);
    static bool IsRoleLine(const QString& line);

    void Show();
    void Add();
    void Remove();
    void AddBan();
    void RemoveBan();
    void SetActivator(int index);
    // The allowed entry of the selected line of SelUsers.
    TAcsUser* SelectedEntry() const;

private:
    void Log(const QString& line, const QString& tail);
    QString EventText(const QString& line) const;
    void Refresh();
};

// Both lists of the target replaced by copies of the source's.
void CopyAccessRecordWithBans(const TAccessMenuIt& source, TAccessMenuIt& target);
