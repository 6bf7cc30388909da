/*
 * Holds a print form as a stored item with a separate, editable parameter list, and loads, saves
 * and deletes such forms in a DAT file. Loading reads the list of names, then each item, and
 * unpacks its parameters; GetItem packs them again before a save. SetDatFile comes first, because
 * the other calls work on the current file.
 */
#include "masters/PrnInfo.h"

TPrnInfo::TPrnInfo(const TPWMan::TPWItem& item)
{
    m_item.Assign(item);
    ReadFormParams(item.Params, m_params);
}

void TPrnInfo::Assign(const TPrnInfo& source)
{
    if (&source == this)
        return;
    m_item.Assign(source.m_item);
    CopyAnyParamList(m_params, source.m_params);
}

TPWMan::TPWItem& TPrnInfo::GetItem()
{
    // Edits go to the parameter list alone, so the item's own copy is renewed on each call; code
    // that writes the item must get it here.
    m_item.Params = FormParamsOf(m_params);
    return m_item;
}

void ReadFormParams(const TFormParams& stored, TAnyParams& params)
{
    params.Clear();
    for (const TFormParam& p : stored) {
        if (p.Name.isEmpty())
            continue;
        TAnyParam* param = AddAnyParam(params, p.Name);
        param->SetValueText(p.Value, p.Type);
        param->SetDescription(p.Description);
    }
}

TFormParams FormParamsOf(const TAnyParams& params)
{
    TFormParams stored;
    for (int i = 0; i < params.Count(); ++i) {
        const TAnyParam* p = params.GetItem(i);
        stored.push_back(TFormParam{p->GetType(), p->GetName(), p->GetValueText(), p->GetDescription()});
    }
    return stored;
}

TPrnMan::TPrnMan()
{
    m_store.UsePriorities = false;
}

void TPrnMan::SetDatFile(const QString& path)
{
    m_store.AddDatFile(path, 0);
}

void TPrnMan::LoadFormList(TFormList& list)
{
    list.clear();
    // Names the form being read for the error text; it is still empty when the list of names
    // itself fails.
    QString alias;
    try {
        TWMan::TItemList items;
        if (!m_store.LoadList(items, QString()))
            throw Exception(QStringLiteral("Список печатных форм не прочитан."));
        for (const TWMan::TItemPtr& listed : items) {
            alias = listed->Name;
            TPWMan::TPWItem item;
            item.DatFile = listed->DatFile;
            m_store.LoadItem(item, listed->Name);
            list.emplace_back(listed->Name, std::make_unique<TPrnInfo>(item));
        }
    } catch (const std::exception&) {
        throw EPrnListUnread(QStringLiteral("Ошибка в dat-файле \"") + GetDatFile() +
                             QStringLiteral("\"\nпри чтении печатной формы \"") + alias +
                             QStringLiteral("\".\nСравнение dat-файлов не может быть выполнено."));
    }
}

void TPrnMan::SaveForm(TPrnInfo& info)
{
    TPWMan::TPWItem& item = info.GetItem();
    m_store.SaveItem(item, wsStream | wsParams, item.Name, item.Author, item.SaveTime);
}

void TPrnMan::DeleteForm(const TPrnInfo& info)
{
    m_store.DeleteItem(info.GetAlias(), GetDatFile());
}
