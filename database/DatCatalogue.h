#pragma once
// What the catalogues of descriptions spread over several DAT files share:
// their file list of lines "file=priority", the choice of one description
// among those that several files hold under one full name, and the error of
// a file that does not open.
#include "configbase/ConfigBase.h"
#include "configbase/GroupedParts.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// A line "file=priority" of a catalogue's list of DAT files.
QString DatFileLine(const QString& file, int priority);
// The file of a line "file=priority".
QString DatLineFile(const QString& line);
// The priority of a line; one that is no whole number raises EConvertError
// "'<value>' is not a valid integer value".
int DatLinePriority(const QString& line);
// Resolves the file name and lists it with the priority; a file listed
// already (names compared in capitals) only takes the higher priority.
// Answers the resolved name.
QString AddDatFileLine(QStringList& lines, const QString& file, int priority);
// A file that did not open must never pass for one without descriptions.
[[noreturn]] void RaiseDatNotOpened(const QString& file, const QString& typeCode);

// Runs read(base, i) for every i below count over the open base of file; a
// DAT file of many descriptions is read in parts side by side instead, each
// through a read-only base of its own over the one image of the file that
// the base reads (a file changed on disk meanwhile is refused), with the
// boxes and failure of RunInParallel (common/Parallel.h). read must not
// change what another i reads. A part is worth opening from perPart
// descriptions on: a few hundred small ones, fewer large ones.
void ReadInParallel(TConfigBase& base, const QString& file, std::size_t count,
                  const std::function<void(TConfigBase&, std::size_t)>& read, std::size_t perPart = 250);
// "Описание '<name>' содержится одновременно в дат-файлах <file> и <chosen file>".
QString DuplicateDescriptionLine(const QString& fullName, const QString& file, const QString& chosenFile);

// Whether a description's link to its entry was ever set (it may have
// expired since, when the catalogue let the entry go).
template <class Item>
bool WasTied(const std::weak_ptr<Item>& link)
{
    const std::weak_ptr<Item> none;
    return link.owner_before(none) || none.owner_before(link);
}

// Where a description that replaces another goes in the catalogue.
enum class TReplacePlace { InPlace, AtEnd };

// The catalogue from every item read, in reading order: one item per full
// name, compared with letter case. Of two equal priorities the first read
// stays and the pair goes to the protocol; a higher priority replaces only
// an item above the system priority. Item has FullName, DatFile, Priority.
template <class Item>
std::vector<std::shared_ptr<Item>> ChooseByPriority(const std::vector<std::shared_ptr<Item>>& all, int systemPriority,
                                                    TReplacePlace place, QStringList& protocol)
{
    using TPtr = std::shared_ptr<Item>;
    std::vector<TPtr> chosen;
    QHash<QString, size_t> at;
    std::vector<std::pair<QString, TPtr>> sameLevel;
    for (const TPtr& item : all) {
        if (!item || item->FullName.isEmpty())
            continue;
        const auto found = at.constFind(item->FullName);
        if (found == at.constEnd()) {
            at.insert(item->FullName, chosen.size());
            chosen.push_back(item);
            continue;
        }
        TPtr& existing = chosen[found.value()];
        if (existing->Priority == item->Priority) {
            sameLevel.emplace_back(item->DatFile, existing);
        } else if (existing->Priority < item->Priority && existing->Priority > systemPriority) {
            if (place == TReplacePlace::InPlace) {
                existing = item;
            } else {
                existing = nullptr;
                at.insert(item->FullName, chosen.size());
                chosen.push_back(item);
            }
        }
    }
    std::erase(chosen, nullptr);
    QSet<const Item*> kept;
    for (const TPtr& item : chosen)
        kept.insert(item.get());
    for (const auto& [file, existing] : sameLevel)
        if (kept.contains(existing.get()))
            protocol << DuplicateDescriptionLine(existing->FullName, file, existing->DatFile);
    return chosen;
}

// The entries of a catalogue of descriptions kept by group: the chosen ones,
// one per full name, and every one the last load read (the losing copies
// too). Entries are shared: one handed out outlives its removal and any
// later load. Item has FullName, DatFile, Priority, ReadOnly and Info, a
// shared description whose Item links back.
template <class Item>
class TDatEntries {
public:
    using TPtr = std::shared_ptr<Item>;

    int Count() const { return static_cast<int>(m_items.size()); }
    TPtr GetItem(int index) const { return At(m_items, index); }
    int IndexOf(const Item* item) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }
    void Clear()
    {
        m_items.clear();
        m_all.clear();
    }

    // The file of highest priority the last load read.
    QString MainFile;
    // Why a save into a file of the last load would be refused by the
    // priority rules; empty when it would not be.
    QString PriorityRefusal(const QString& file) const { return m_lowFiles.Of(file); }

protected:
    int ReadCount() const { return static_cast<int>(m_all.size()); }
    TPtr ReadItem(int index) const { return At(m_all, index); }

    // A new chosen entry over the file (blank: the main file).
    TPtr AddEntry(const QString& file, int priority)
    {
        TPtr item = NewEntry(file, priority, false);
        m_items.push_back(item);
        m_all.push_back(item);
        return item;
    }
    // Holders of the entry keep it; the catalogue only lets go of it.
    void RemoveEntry(const TPtr& item)
    {
        std::erase(m_items, item);
        std::erase(m_all, item);
    }
    // Appends an entry for every item of an open base to the read ones;
    // read(base, info, group, alias) fills each description.
    // read may run beside itself for other entries (ReadInParallel).
    template <class Read>
    void ReadEntries(TConfigBase& base, const QString& file, int priority, TGroupWalk walk, Read read)
    {
        const std::vector<TGroupedName> names = ListGroupedItems(base, walk);
        // Each entry is made where it is read: the reading threads' heaps
        // take large pages, the first thread's is given memory page by page.
        std::vector<TPtr> items(names.size());
        const bool readOnly = base.IsReadOnly();
        ReadInParallel(base, file, names.size(), [&](TConfigBase& from, std::size_t i) {
            items[i] = NewEntry(file, priority, readOnly);
            items[i]->FullName = names[i].FullName();
            read(from, *items[i]->Info, names[i].Group, names[i].Alias);
        });
        m_all.insert(m_all.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    // Reads every file of the lines "file=priority" (the last line first
    // when asked) with ReadEntries; the file of the highest priority, the
    // first read of equal ones, becomes the main file. A file that does not
    // open raises an error naming it. Files are read without a threshold;
    // those a save with writeThreshold would find read-only are noted.
    template <class Read>
    void ReadFiles(const QStringList& lines, bool lastFirst, const QString& typeCode, TGroupWalk walk, Read read,
                   int writeThreshold)
    {
        int highest = -1;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString& line = lines[lastFirst ? lines.size() - 1 - n : n];
            const QString file = DatLineFile(line);
            TConfigBase base;
            if (!base.Open(file, false, typeCode, 0))
                RaiseDatNotOpened(file, typeCode);
            const int priority = DatLinePriority(line);
            if (priority > highest) {
                highest = priority;
                MainFile = file;
            }
            m_lowFiles.Note(base, file, writeThreshold);
            ReadEntries(base, file, priority, walk, read);
            base.Close();
        }
    }
    // Chooses the entries among the read ones; answers the protocol.
    QStringList Choose(int systemPriority, TReplacePlace place)
    {
        QStringList protocol;
        m_items = ChooseByPriority(m_all, systemPriority, place, protocol);
        return protocol;
    }
    // Takes over what a load read aside.
    void TakeFrom(TDatEntries& fresh)
    {
        m_items = std::move(fresh.m_items);
        m_all = std::move(fresh.m_all);
        MainFile = fresh.MainFile;
        m_lowFiles = std::move(fresh.m_lowFiles);
    }

    std::vector<TPtr> m_items;
    std::vector<TPtr> m_all;

private:
    TPriorityRefusals m_lowFiles;

    static TPtr At(const std::vector<TPtr>& list, int index)
    {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
    }
    TPtr NewEntry(const QString& file, int priority, bool readOnly)
    {
        auto item = std::make_shared<Item>();
        item->DatFile = file.trimmed().isEmpty() ? MainFile : file;
        item->Priority = priority;
        item->ReadOnly = readOnly;
        item->Info->Item = item;
        return item;
    }
};
