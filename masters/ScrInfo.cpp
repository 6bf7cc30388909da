/*
 * Holds what the stream reader fills in while a form is read and what the writer looks up later.
 * Lower-case copies are kept beside keys and names, so that comparing stored texts need not fold
 * them again; these copies go through the pool of the innermost scope open on the thread.
 * Containers and name lists are kept sorted on insertion, whereas the runs of equal container keys
 * are found on the first lookup after a change. The description has either its stream bytes or a
 * loader with their size and hash: whoever sets new bytes must drop the loader, because the loader
 * is asked first.
 */
#include "masters/ScrInfo.h"

#include <algorithm>

#include "platform/Exception.h"
#include "platform/ProgramLocale.h"

#include <QHash>
#include <QSet>

namespace {

// The order of CompareTextNoCase over texts already in lower case.
bool FoldedLess(const QString& a, const QString& b) { return CollateText(a, b, Qt::CaseInsensitive) < 0; }

thread_local TScrTextPoolScope::TPool* t_pool = nullptr;

} // namespace

struct TScrTextPoolScope::TPool {
    QSet<QString> Texts;
};

// The members are set before t_pool is switched, so m_outer holds the pool of the scope around
// this one, or null. Scopes on a thread must therefore close in the reverse order of their
// opening.
TScrTextPoolScope::TScrTextPoolScope() : m_pool(std::make_unique<TPool>()), m_outer(t_pool)
{
    t_pool = m_pool.get();
}

TScrTextPoolScope::~TScrTextPoolScope()
{
    t_pool = m_outer;
}

QString ScrPooled(const QString& text)
{
    if (!t_pool || text.isEmpty())
        return text;
    // The set's own copy is handed back, so equal texts share one buffer through Qt's implicit
    // sharing.
    const auto found = t_pool->Texts.constFind(text);
    if (found != t_pool->Texts.cend())
        return *found;
    t_pool->Texts.insert(text);
    return text;
}

void TScrContainers::Add(const QString& key, const TContains& item)
{
    m_groupsFound = false;
    const int index = int(m_entries.size());
    // In front of the entries of the same key. A container's elements are
    // read one after the other: the key of the entry added last, which
    // stands in front of its equals, gives the place without a search.
    if (m_lastAdded >= 0 && key == Sorted(size_t(m_lastAdded)).Key) {
        // Taken as a copy first: push_back may move the entries, and a reference into them would
        // then dangle.
        const QString folded = Sorted(size_t(m_lastAdded)).Folded;
        m_entries.push_back(TEntry{key, item, folded});
        m_order.insert(m_order.begin() + m_lastAdded, index);
        return;
    }
    const QString folded = ScrPooled(key.toLower());
    // The search stops at the first equal key, so the new entry lands in front of its equals:
    // after A1 and A2 under one key the order is A2, A1, which Of turns round.
    const auto at = std::lower_bound(m_order.begin(), m_order.end(), folded, [this](int e, const QString& k) {
        return FoldedLess(m_entries[size_t(e)].Folded, k);
    });
    m_lastAdded = int(at - m_order.begin());
    m_entries.push_back(TEntry{key, item, folded});
    m_order.insert(at, index);
}

void TScrContainers::Clear()
{
    m_entries.clear();
    m_order.clear();
    m_lastAdded = -1;
    m_groupsFound = false;
}

void TScrContainers::FindGroups() const
{
    m_groups.clear();
    // Folded keys a, a, b give the places 0 and 2.
    for (size_t i = 0; i < m_order.size(); ++i) {
        // Equal texts are equal keys without asking the locale.
        if (i == 0 || (Sorted(i - 1).Folded != Sorted(i).Folded && FoldedLess(Sorted(i - 1).Folded, Sorted(i).Folded)))
            m_groups.push_back(int(i));
    }
    m_groupsFound = true;
}

// The pointers lead into m_entries and hold only until the next Add or Clear.
std::vector<const TContains*> TScrContainers::Of(const QString& key) const
{
    std::vector<const TContains*> result;
    if (!m_groupsFound)
        FindGroups();
    const QString folded = key.toLower();
    const auto group = std::lower_bound(m_groups.begin(), m_groups.end(), folded, [this](int place, const QString& k) {
        return FoldedLess(Sorted(size_t(place)).Folded, k);
    });
    if (group == m_groups.end() || FoldedLess(folded, Sorted(size_t(*group)).Folded))
        return result;
    const QString exact = Sorted(size_t(*group)).Key;
    for (size_t i = size_t(*group); i < m_order.size() && Sorted(i).Key == exact; ++i)
        result.push_back(&Sorted(i).Item);
    std::reverse(result.begin(), result.end());
    return result;
}

void TScrNameList::EnsureFolded() const
{
    // Equal sizes mean the copies are current, since Add grows both lists together and Settle
    // empties only this one.
    if (m_folded.size() == m_names.size())
        return;
    m_folded.clear();
    m_folded.reserve(m_names.size());
    for (const QString& name : m_names)
        m_folded.append(ScrPooled(name.toLower()));
}

void TScrNameList::Add(const QString& name)
{
    EnsureFolded();
    const QString folded = ScrPooled(name.toLower());
    // Names often come in order: one after the last goes to the end.
    if (!m_folded.isEmpty() && FoldedLess(m_folded.last(), folded)) {
        m_folded.append(folded);
        m_names.append(name);
        return;
    }
    const auto at = std::lower_bound(m_folded.begin(), m_folded.end(), folded, FoldedLess);
    // An equal name is dropped and the first spelling stays: after "Edit1", "edit1" adds nothing.
    if (at != m_folded.end() && !FoldedLess(folded, *at))
        return;
    const qsizetype index = at - m_folded.begin();
    m_folded.insert(index, folded);
    m_names.insert(index, name);
}

bool TScrNameList::Contains(const QString& name) const
{
    EnsureFolded();
    return std::binary_search(m_folded.begin(), m_folded.end(), name.toLower(), FoldedLess);
}

TScrInfo::TScrInfo(const TWMan::TItem& item)
{
    m_item.Assign(item);
    m_item.DatFile.clear();
}

void TScrInfo::Assign(const TScrInfo* source, bool withTexts)
{
    if (!source || source == this)
        return;
    if (withTexts) {
        SetDatFile(source->m_item.DatFile);
        SetAlias(source->GetAlias());
        SetCaption(source->GetCaption());
        SetTableName(source->GetTableName());
        SetTableForm(source->GetTableForm());
        SetChangedBy(source->GetChangedBy());
        SetChangedAt(source->GetChangedAt());
    }
    m_item.BinData.SetBytes(source->StreamBytes());
    // The bytes now come from the source; a loader left here would bring back the old form's.
    m_loader = nullptr;
    Centered = source->Centered;
    Bounds = source->Bounds;
    Constraints = source->Constraints;
    ExternalEvent = source->ExternalEvent;
    Edits = source->Edits;
    Labels = source->Labels;
    Buttons = source->Buttons;
    Pages = source->Pages;
    Groups = source->Groups;
    Shapes = source->Shapes;
    Grids = source->Grids;
    CheckBoxes = source->CheckBoxes;
    RadioGroups = source->RadioGroups;
    ComboBoxes = source->ComboBoxes;
    Images = source->Images;
}

void TScrInfo::ReleaseStream(TStreamLoader loader)
{
    // The item must hold its bytes at this point, since size and hash are taken from them before
    // they go.
    const QByteArray bytes = m_item.BinData.Bytes();
    m_releasedSize = bytes.size();
    m_releasedHash = qHash(bytes);
    m_loader = std::move(loader);
    m_item.BinData.Clear();
}

QByteArray TScrInfo::StreamBytes() const
{
    if (!m_loader)
        return m_item.BinData.Bytes();
    QByteArray bytes = m_loader();
    if (bytes.size() != m_releasedSize || qHash(bytes) != m_releasedHash)
        throw Exception(QStringLiteral("Экранная форма \"") + GetAlias() +
                        QStringLiteral("\" изменена в файле после чтения. Сравнение нужно начать заново."));
    return bytes;
}

void TScrInfo::EnsureStream()
{
    if (!m_loader)
        return;
    const QByteArray bytes = StreamBytes();
    // Dropped only after the read succeeded: when StreamBytes raises, the description stays
    // released.
    m_loader = nullptr;
    if (bytes.isEmpty())
        m_item.BinData.Clear();
    else
        m_item.BinData.SetBytes(bytes);
}
