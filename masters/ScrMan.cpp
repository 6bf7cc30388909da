/*
 * Reads the screen forms listed in a store into descriptions kept by alias, and writes or deletes
 * single forms through the same store. Loading takes the listing first, narrows it to the
 * selection, and then builds descriptions from the listing or from streams fetched in batches.
 * After its form is read, a stream is released and a loader is left behind that fetches it again
 * on demand. Saving and deleting rely on that loader, because both call EnsureStream before they
 * touch a stored form as it stands.
 */
#include "masters/ScrMan.h"

#include "common/ProtocolView.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

namespace {
// Forms whose streams are read together.
constexpr std::size_t StreamBatch = 64;
} // namespace

TScrMan::TScrMan(bool multiFile)
{
    m_store.UsePriorities = multiFile;
}

bool TScrMan::LoadFormList(TFormList& target, bool skipStreams, const QStringList* selection)
{
    // This destroys the descriptions held in the target, so plain pointers to them, such as those
    // in an object list, must be dropped before the call.
    target.clear();
    LoadError.clear();
    QStringList errors;
    const QString datFile = GetDatFile();
    QString alias;
    const TScrTextPoolScope pool;
    try {
        TWMan::TItemList items;
        if (!m_store.LoadList(items, datFile))
            throw Exception(QStringLiteral("Список экранных форм не прочитан."));
        std::vector<TWMan::TItemPtr> chosen;
        // A null selection takes the whole listing, while an empty one takes nothing. Letter case
        // is ignored here.
        for (const TWMan::TItemPtr& listed : items)
            if (!selection || selection->contains(listed->Name, Qt::CaseInsensitive))
                chosen.push_back(listed);
        // The streams of the chosen forms a batch at a time, each batch in
        // one pass over each file; each goes once its description is read.
        // Streams of a whole version held at once would stand beside its
        // descriptions at the peak.
        std::vector<std::unique_ptr<TWMan::TItem>> loaded(chosen.size());
        std::vector<TWMan::TLoadRequest> requests(chosen.size());
        for (size_t i = 0; i < chosen.size(); ++i) {
            // With 150 chosen forms this branch runs at i = 0, 64 and 128, and the last batch
            // holds the 22 forms 128 to 149.
            if (!skipStreams && i % StreamBatch == 0) {
                const size_t end = std::min(chosen.size(), i + StreamBatch);
                std::vector<TWMan::TLoadRequest> batch;
                batch.reserve(end - i);
                for (size_t k = i; k < end; ++k) {
                    loaded[k] = std::make_unique<TWMan::TItem>();
                    loaded[k]->DatFile = chosen[k]->DatFile;
                    loaded[k]->Priority = chosen[k]->Priority;
                    batch.push_back({loaded[k].get(), chosen[k]->Name, false, {}});
                }
                // LoadItems may raise for the batch as a whole; the error text then names the
                // batch's first form.
                alias = chosen[i]->Name;
                m_store.LoadItems(batch);
                // The results go back to the positions the forms have in chosen, so requests[i],
                // loaded[i] and chosen[i] describe the same form.
                std::move(batch.begin(), batch.end(), requests.begin() + std::ptrdiff_t(i));
            }
            const TWMan::TItemPtr& listed = chosen[i];
            alias = listed->Name;
            std::unique_ptr<TScrInfo> info;
            try {
                if (skipStreams) {
                    // The listing holds the texts; the stream is read when chosen.
                    info = std::make_unique<TScrInfo>(*listed);
                } else {
                    // A failed request becomes an exception for the inner handler, so one bad form
                    // costs neither its batch nor the loading.
                    if (requests[i].Failed)
                        throw Exception(requests[i].Error);
                    info = std::make_unique<TScrInfo>(*loaded[i]);
                    loaded[i].reset();
                }
                info->GetItem().Priority = listed->Priority;
                if (!info->ReadForm(skipStreams))
                    continue;
                if (!skipStreams)
                    info->ReleaseStream(StreamLoader(*listed));
                target.emplace_back(alias, std::move(info));
            } catch (const Exception& e) {
                errors << alias + QStringLiteral(". ") + e.Message();
            }
        }
    } catch (const std::exception&) {
        // The alias is still empty when the failure came before the first form. Forms read before
        // the failure stay in the target.
        LoadError = QStringLiteral("Ошибка в dat-файле \"") + datFile + QStringLiteral("\"\nпри чтении экранной формы \"") +
                    alias + QStringLiteral("\".\nСравнение dat-файлов не может быть выполнено.");
        return false;
    }
    if (!errors.isEmpty()) {
        TProtocolView view(&errors, QStringLiteral("Ошибки чтения файла \"") + datFile + QStringLiteral("\"."));
        view.FileName = QStringLiteral("errors.txt");
        view.Execute(0x10 | 0x100);
    }
    return true;
}

TScrInfo::TStreamLoader TScrMan::StreamLoader(const TWMan::TItem& listed)
{
    // The name, file and priority are captured as copies, so the loader does not depend on the
    // listing entry. It does hold this manager, which must outlive the descriptions carrying the
    // loader.
    return [this, name = listed.Name, file = listed.DatFile, priority = listed.Priority] {
        TWMan::TItem item;
        item.DatFile = file;
        item.Priority = priority;
        std::vector<TWMan::TLoadRequest> one{{&item, name, false, {}}};
        m_store.LoadItems(one);
        if (one.front().Failed)
            throw Exception(one.front().Error);
        return item.BinData.Bytes();
    };
}

void TScrMan::SaveForm(TScrInfo& info, bool rewriteStream)
{
    // Saved as it stands, the stream must be in the item.
    if (!rewriteStream)
        info.EnsureStream();
    // WriteForm runs before the store is called, so a description that cannot be turned into a
    // stream leaves the file untouched.
    if (rewriteStream && !info.WriteForm())
        throw Exception(QStringLiteral("Экранная форма \"") + info.GetAlias() + QStringLiteral("\" не записана."));
    TWMan::TItem& item = info.GetItem();
    // A configuration's store chooses the file of the working priority.
    item.DatFile = FileFor(item.DatFile);
    m_store.SaveItem(item, wsStream | wsParams, info.GetAlias(), item.Author, item.SaveTime);
}

QString TScrMan::SaveRefusal(TScrInfo* info) const
{
    // Without a form the store is asked with priority 0; with a single installed file FileFor
    // still supplies that file's path.
    const TWMan::TItem* item = info ? &info->GetItem() : nullptr;
    return m_store.SaveRefusal(FileFor(item ? item->DatFile : QString()), item ? item->Priority : 0);
}

void TScrMan::DeleteForm(TScrInfo& info)
{
    // The description outlives its part: its stream must not be lost with it.
    info.EnsureStream();
    // Forms keeps its entry after the deletion; taking the form out of the object list is left to
    // the caller.
    if (!m_store.DeleteItem(info.GetAlias(), GetDatFile()))
        throw Exception(QStringLiteral("Экранная форма \"") + info.GetAlias() +
                        QStringLiteral("\" не удалена из файла \"") + GetDatFile() + QStringLiteral("\"."));
}
