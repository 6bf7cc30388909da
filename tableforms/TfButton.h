#pragma once
// Run-time entries of tool buttons: a list of entries under lookup keys
// (a button identifier, optionally preceded by a table-form alias and "." or
// a table alias and ":"), found without regard to letter case. The table-type
// catalogue keeps its built-in buttons in one, and every table type a list
// of its own that starts empty.
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TCustButItem {
public:
    virtual ~TCustButItem() = default;

    QString Text1;
    QString Text2;
    QString Hint;        // offered by the standard-button chooser
    QString BitmapName;  // a picture of the program, or "TYPE.BUTTON" of a table type's button
};

class TTfButList {
public:
    TTfButList() = default;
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

private:
    std::vector<std::pair<QString, std::unique_ptr<TCustButItem>>> m_entries;
};
