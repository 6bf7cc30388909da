#pragma once
// Run-time entries of tool buttons: a list of entries under lookup keys
// (a button identifier, optionally preceded by a table-form alias and "." or
// a table alias and ":"), found without regard to letter case. The table-type
// catalogue keeps its built-in buttons in one, and every table type a list
// of its own that starts empty.
#include <QPointer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TTfCom;
class TTfInfo;

class TCustButItem {
public:
    virtual ~TCustButItem() = default;

    // The first handler; OnExecute runs only when it is empty.
    std::function<void(TCustButItem*, const QString& buttonId)> OnClick;
    std::function<void(TTfCom*, TCustButItem*, const QString& buttonId)> OnExecute;
    // A window a handler opened for a component, and the component the entry
    // last ran for (set before OnClick).
    QPointer<QObject> ChildForm;
    TTfCom* OwnerCom = nullptr;
    QString Text1;
    QString Text2;
    QString Hint;        // offered by the standard-button chooser
    QString BitmapName;  // a picture of the program, or "TYPE.BUTTON" of a table type's button
};

class TTfButList {
public:
    TTfButList() = default;
    ~TTfButList();
    TTfButList(const TTfButList&) = delete;
    TTfButList& operator=(const TTfButList&) = delete;

    int Count() const { return static_cast<int>(m_entries.size()); }
    const QString& Key(int index) const { return m_entries[static_cast<size_t>(index)].first; }
    TCustButItem* Item(int index) const { return m_entries[static_cast<size_t>(index)].second.get(); }
    // The first entry of the key, whatever the letter case; -1 when none.
    int IndexOf(const QString& key) const
    {
        for (int i = 0; i < Count(); ++i)
            if (Key(i).compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    TCustButItem* Add(const QString& key, std::unique_ptr<TCustButItem> item)
    {
        m_entries.emplace_back(key, std::move(item));
        return m_entries.back().second.get();
    }
    void Clear() { m_entries.clear(); }

    // The entry for the button in the component's form: keyed by the form's
    // alias, else by its table's alias, else by the identifier alone; its
    // handler runs. False when none is listed.
    bool Run(TTfCom* component, const QString& buttonId);
    // What an unhandled button does: "GOTOMASTER" returns to the master
    // window; anything else says the form has no action for it.
    static void RunStandard(TTfCom* component, const QString& buttonId);
    // Asks the windows opened for the component whether they may close.
    void CanCloseChildren(TTfCom* key, bool& canClose);
    void CloseChildren(TTfCom* key);
    // The first entry keyed by the form's alias and "." with a Text1; -1 when none.
    int FindFormEntry(const TTfInfo& info) const;

private:
    std::vector<std::pair<QString, std::unique_ptr<TCustButItem>>> m_entries;
};
