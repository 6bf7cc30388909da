/*
 * Compares and upgrades print forms between a new release and the installed version. LoadVersion
 * reads one side's DAT file into its object list, and LoadTree builds nodes from it: a form at
 * level 0, its properties at 1, parameters at 2 and their properties at 3. Commands change the
 * installed form in memory, save it and then mostly bring the nodes into line; a failed save puts
 * the form back. Nodes hold plain pointers to forms and parameters, so a parameter taken out of a
 * list is retired and lives until DeleteObj.
 */
#include "masters/PrnMaster.h"
#include "masters/MasterTexts.h"

#include "masters/ChangeStamp.h"
#include "masters/MasterRegistration.h"
#include "masters/ObjectNodes.h"
#include "masters/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "workbench/MasterRun.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "commonwin/AskChoice.h"

namespace {

// These values are the positions of the property lines below a form, compared with the node's
// Index. They must keep the order of PrnFormCaptions, from which the lines are built.
enum : int {
    pfAlias = 0,
    pfCaption = 1,
    pfTableName = 2,
    pfTableForm = 3,
    pfGoods = 4,
    pfWordDoc = 5,
    pfWordVersion = 6,
    pfDocName = 7,
    pfForm = 8,
    pfParams = 9,
};
// The same agreement holds between these positions and PrnParamCaptions.
enum : int { ppName = 0, ppType = 1, ppValue = 2, ppDescription = 3, ppPrnPrevious = 4 };

// Works from any depth, since it first goes to the object node that carries the form.
TPrnInfo* FormOfNode(TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    return o ? o->DataAs<TPrnInfo>() : nullptr;
}

// The parameter node of a node on level 2 or 3.
TUpgradeNode* ParamNode(TUpgradeNode* node)
{
    if (!node)
        return nullptr;
    // A property line at level 3 belongs to the parameter above it; at level 2 the node is the
    // parameter itself.
    if (node->Level() == 3)
        return node->Parent();
    return node->Level() == 2 ? node : nullptr;
}

TAnyParam* ParamOfNode(TUpgradeNode* node)
{
    TUpgradeNode* p = ParamNode(node);
    return p ? p->DataAs<TAnyParam>() : nullptr;
}

// The text of a form's node. It contains alias and caption, so it has to be set again when either
// changes.
QString PrnFormText(const TPrnInfo& info)
{
    return info.GetAlias() + QLatin1Char(':') + info.GetCaption();
}

QString ParamCountText(const TPrnInfo& info)
{
    return QStringLiteral("Параметров - ") + QString::number(info.GetParams().Count());
}

QString PrnFileNameOf(const QString& path)
{
    // Without a backslash the search gives -1 and the whole text is returned. In "C:\Docs\Act.doc"
    // the last one is at 7, so the text from 8 on remains: "Act.doc".
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

void AddParamProperties(TUpgradeNode* paramNode)
{
    for (const QString& caption : PrnParamCaptions())
        AddChildNode(paramNode, caption);
}

// The nodes point at the parameter objects in the form's own list, so these must not be destroyed
// while the nodes exist.
void AddParamNodes(TUpgradeNode* paramsNode, TPrnInfo& info, bool markNew)
{
    TUpgradeTree* tree = paramsNode->Tree();
    TStringParams& params = info.GetParams();
    for (int i = 0; i < params.Count(); ++i) {
        TAnyParam* p = params.GetItem(i);
        TUpgradeNode* n = tree->AddChild(paramsNode, p->GetName(), p);
        if (markNew)
            n->SetState(nsNew);
        AddParamProperties(n);
    }
}

void AddFormChildren(TUpgradeNode* formNode, TPrnInfo& info, bool markNew)
{
    const QStringList& captions = PrnFormCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        TUpgradeNode* p = AddChildNode(formNode, captions[i]);
        // Of the property lines just the last, the parameter section, has nodes of its own below
        // it.
        if (i == pfParams)
            AddParamNodes(p, info, markNew);
    }
}

QString FormPropertyText(TPrnInfo& info, int position)
{
    switch (position) {
    case pfAlias: return info.GetAlias();
    case pfCaption: return info.GetCaption();
    case pfTableName: return info.GetTableName();
    case pfTableForm: return info.GetTableForm();
    case pfGoods: return YesNo(info.GetGoodsFlag());
    // Not a stored flag: a form counts as having a document when its document name is not empty.
    case pfWordDoc: return YesNo(!info.GetDocPath().isEmpty());
    case pfWordVersion: return WordVersionText(info.GetDocPath(), info.GetWordVersion());
    case pfDocName: return info.GetDocPath();
    case pfForm: {
        // A checksum of 0 is taken to mean that the form has no data.
        const std::uint32_t crc = ComputeStreamCrc(info.FormBytes());
        return crc == 0 ? QStringLiteral("Внутренней формы нет") : QStringLiteral("CRC = ") + QString::number(crc);
    }
    case pfParams: return ParamCountText(info);
    default: return QString();
    }
}

QString ParamPropertyText(const TPrnInfo& info, const TAnyParam& p, int position)
{
    switch (position) {
    case ppName: return p.GetName();
    case ppType: return ParamTypeText(p.GetType());
    case ppValue: return p.GetValueText();
    case ppDescription: return p.GetDescription();
    case ppPrnPrevious: {
        const int i = info.GetParams().IndexOf(&p);
        // The line is worked out from the order of the list, so it changes when parameters move.
        // The first parameter, and one not found (-1), have no predecessor.
        return i > 0 ? info.GetParams().GetItem(i - 1)->GetName() : QStringLiteral("<Нет>");
    }
    default: return QString();
    }
}

// Copies one property of a form; false for a position it does not have.
bool CopyFormProperty(TPrnInfo& to, TPrnInfo& from, int position)
{
    switch (position) {
    case pfAlias: to.SetAlias(from.GetAlias()); break;
    case pfCaption: to.SetCaption(from.GetCaption()); break;
    case pfTableName: to.SetTableName(from.GetTableName()); break;
    case pfTableForm: to.SetTableForm(from.GetTableForm()); break;
    case pfGoods: to.SetGoodsFlag(from.GetGoodsFlag()); break;
    // Both lines are drawn from the document path, so replacing either copies that path.
    case pfWordDoc:
    case pfDocName: to.SetDocPath(from.GetDocPath()); break;
    case pfWordVersion: to.SetWordVersion(from.GetWordVersion()); break;
    case pfForm: to.GetItem().BinData.Assign(from.GetItem().BinData); break;
    // The parameter section ends here as well; it is replaced as a whole elsewhere.
    default: return false;
    }
    return true;
}

bool CopyParamProperty(TAnyParam& to, const TAnyParam& from, int position)
{
    // The line for the previous parameter is not handled here, as it is changed by moving the
    // parameter in the list.
    switch (position) {
    case ppName: to.SetName(from.GetName()); break;
    case ppType: to.SetType(from.GetType()); break;
    case ppValue: to.SetValue(from.GetValue()); break;
    case ppDescription: to.SetDescription(from.GetDescription()); break;
    default: return false;
    }
    return true;
}

// A form as it was before a change: its texts and form data, and its
// parameters as objects (nodes point at them) with their contents.
class TFormBackup {
public:
    // Has to be made before the form is changed. It remembers the parameters by address, so a
    // command must retire those it removes or Restore cannot find them.
    explicit TFormBackup(TPrnInfo& info) : m_info(info)
    {
        m_copy.Assign(info);
        TStringParams& params = info.GetParams();
        for (int i = 0; i < params.Count(); ++i)
            m_order.push_back(params.GetItem(i));
    }

    // Puts the form back; the parameters it held come back as the same objects.
    void Restore(std::vector<std::unique_ptr<TAnyParam>>& retired)
    {
        TStringParams& params = m_info.GetParams();
        // The list is emptied into the retired ones first, so that the old objects are found there
        // whether the command removed them or left them in place.
        while (params.Count() > 0)
            retired.push_back(params.Take(0));
        TStringParams saved;
        CopyAnyParamList(saved, m_info.GetParams());
        m_info.Assign(m_copy);
        // Assign made new parameter objects: the old ones take their contents.
        std::vector<std::unique_ptr<TAnyParam>> fresh;
        while (params.Count() > 0)
            fresh.push_back(params.Take(0));
        // The fresh list and the remembered order run in step. If A, B, C were replaced by X, Y,
        // the retired ones now hold all five; A, B and C take back their contents and places,
        // while X and Y stay retired.
        for (std::size_t k = 0; k < m_order.size() && k < fresh.size(); ++k) {
            for (auto& kept : retired) {
                if (kept.get() == m_order[k]) {
                    kept->Assign(*fresh[k]);
                    params.Add(std::move(kept));
                    break;
                }
            }
        }
        // Entries whose object went back into the form are null by now and are removed after the
        // loops, which must not lose their place.
        std::erase(retired, nullptr);
    }

private:
    TPrnInfo& m_info;
    TPrnInfo m_copy;
    std::vector<TAnyParam*> m_order;
};

} // namespace

const QStringList& PrnFormCaptions()
{
    static const QStringList captions{
        QStringLiteral("Псевдоним печатной формы"), QStringLiteral("Заголовок печатной формы"),
        QStringLiteral("Имя таблицы"),              QStringLiteral("Имя табличной формы"),
        QStringLiteral("Новый тип товарного раздела"), QStringLiteral("Документ WinWord"),
        QStringLiteral("Версия WinWord"),           QStringLiteral("Имя документа"),
        QStringLiteral("Форма"),                    QStringLiteral("Параметры")};
    return captions;
}

const QStringList& PrnParamCaptions()
{
    static const QStringList captions{QStringLiteral("Имя параметра"), QStringLiteral("Тип параметра"),
                                      QStringLiteral("Значение параметра"), QStringLiteral("Описание параметра"),
                                      QStringLiteral("Предыдущий параметр")};
    return captions;
}

TPrnMaster::TPrnMaster()
{
    AskDocPath = [](const QString& caption, const QString& question, const QString& choices) {
        return AskChoice(caption, question, choices);
    };
}

TPrnMaster::~TPrnMaster() = default;

TPrnMaster& PrintFormMaster()
{
    // Created on the first call and kept until the program ends, so the pointers handed out at
    // registration stay valid.
    static TPrnMaster master;
    return master;
}

// ---- the run ----------------------------------------------------------------

std::optional<bool> TPrnMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool)
{
    TPrnMan* man = &OpenSide(installed);
    man->SetDatFile(path);
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    // The entries point into the forms that the next load destroys, so they go first.
    list.Clear();
    try {
        man->LoadForms();
    } catch (const EPrnListUnread& e) {
        // A partial list would show installed forms as new: the run ends.
        throw EVersionNotLoaded(e.Message());
    }
    // The list gets plain pointers; the forms stay owned by this side's catalogue.
    for (const auto& [alias, info] : man->Forms)
        list.Add(alias, info.get());
    // Sorted once filled, because SyncObj decides which of two objects comes first and so needs
    // both lists in order.
    list.SetSorted(true);
    return true;
}

std::optional<bool> TPrnMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    AddObjectNodes(tree, objects, [&](int i) {
        auto* info = objects.Object(i).As<TPrnInfo>();
        TUpgradeNode* node = tree.AddChild(nullptr, PrnFormText(*info), info);
        // Installed forms and their parameters start out marked as new, those of the new release
        // unmarked.
        if (installed)
            node->SetState(nsNew);
        AddFormChildren(node, *info, installed);
    });
    return true;
}

// ---- texts and matching -------------------------------------------------------

std::optional<QString> TPrnMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    TPrnInfo* info = FormOfNode(node);
    if (!info)
        return QString();
    const QString head = QStringLiteral("Печатная форма - ") + info->GetAlias();
    switch (node->Level()) {
    // A form and its property lines share the form's change stamp; parameters and their lines show
    // the parameter's name instead.
    case 0:
    case 1: return head + ChangeStampText(&wb, info, potPrintForm, node, info->GetChangedBy(), info->GetChangedAt());
    case 2:
    case 3: {
        const TAnyParam* p = ParamOfNode(node);
        return head + QStringLiteral(". Параметр - ") + (p ? p->GetName() : QString());
    }
    default: return QString();
    }
}

std::optional<QString> TPrnMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    TPrnInfo* info = FormOfNode(node);
    if (!node || !info)
        return QString();
    switch (node->Level()) {
    case 0: {
        // Stays empty for a form without a document, which leaves a blank line in the text.
        QString document;
        if (!info->GetDocPath().isEmpty())
            document = QStringLiteral("Имя документа - ") + info->GetDocPath().toUpper() +
                       QStringLiteral("\nВерсия WinWord - ") +
                       WordVersionText(info->GetDocPath(), info->GetWordVersion());
        return info->GetCaption() + QStringLiteral("\nТаблица - ") + info->GetTableName() +
               QStringLiteral("\nТабл. форма - ") + info->GetTableForm() + QLatin1Char('\n') + document +
               QLatin1Char('\n') + ParamCountText(*info);
    }
    case 1: return FormPropertyText(*info, node->Index());
    case 2: {
        const TAnyParam* p = ParamOfNode(node);
        return p ? QStringLiteral("Параметр - ") + p->GetName() + QStringLiteral("\nОписание - ") + p->GetDescription()
                 : QString();
    }
    case 3: {
        const TAnyParam* p = ParamOfNode(node);
        return p ? ParamPropertyText(*info, *p, node->Index()) : QString();
    }
    default: return QString();
    }
}

std::optional<bool> TPrnMaster::SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b)
{
    switch (a->Level()) {
    case 0: {
        auto* x = a->DataAs<TPrnInfo>();
        auto* y = b->DataAs<TPrnInfo>();
        // Forms are one and the same when their aliases agree apart from case, whatever their
        // captions. The levels below are matched by exact text.
        return x && y && CompareTextNoCase(x->GetAlias(), y->GetAlias()) == 0;
    }
    case 1:
    case 2:
    case 3: return a->Text() == b->Text();
    default: return false;
    }
}

std::optional<int> TPrnMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                       const QString&, const QString&)
{
    // Uses the same comparison as SyncNode for forms, so that lists and tree agree on what is one
    // form. "ACT" against "Bill" is negative and gives 0: the new one comes first.
    return ObjectOrder(CompareTextNoCase(newObj.As<TPrnInfo>()->GetAlias(), curObj.As<TPrnInfo>()->GetAlias()));
}

std::optional<QString> TPrnMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? object.As<TPrnInfo>()->GetCaption() : QString();
}

// ---- changes ------------------------------------------------------------------

int TPrnMaster::AskPath(IMasterContext&, const QString& nodeText, const QString& objectText, bool add)
{
    const QString question = QStringLiteral("Объект  ") + nodeText + QStringLiteral(" (\\") + objectText +
                             QStringLiteral(")\nсодержит путь к имени документа WinWord.");
    // The order of the choices is what the callers test: 0 with the path, 1 with the bare file
    // name, 2 not at all. They treat a negative answer like 2.
    const QString choices =
        add ? QStringLiteral("Добавить печатную форму вместе с путем для имени документа\n"
                             "Добавить печатную форму без пути для имени документа\nНе добавлять печатную форму")
            : QStringLiteral("Заменить вместе c путем\nЗаменить без пути\nНе заменять");
    return AskDocPath(MasterCaption(Prn), question, choices);
}

void TPrnMaster::Save(IMasterContext& wb, TPrnInfo& info)
{
    // Does not undo anything on failure; the caller has to put the form in memory back.
    TPrnMan* man = Side(wb, true);
    // Every form of the installed side is written into the installed file.
    info.GetItem().DatFile = man->GetDatFile();
    man->SaveForm(info);
}

bool TPrnMaster::AddForm(IMasterContext& wb, TUpgradeNode* node)
{
    auto* source = node->DataAs<TPrnInfo>();
    TPrnMan* man = Side(wb, true);
    if (!source || !man)
        return false;
    int choice = 0;
    // The question comes up only when the document name contains a folder; a bare file name is
    // taken over unasked.
    if (source->GetDocPath().contains(QLatin1Char('\\'))) {
        choice = AskPath(wb, QStringLiteral("Имя документа"), node->Text(), true);
        if (choice < 0 || choice == 2)
            return false;
    }
    auto copy = std::make_unique<TPrnInfo>();
    copy->Assign(*source);
    if (choice == 1)
        copy->SetDocPath(PrnFileNameOf(copy->GetDocPath()));
    // Saved before the catalogue, the object list or the node know the copy, so a failed save
    // leaves nothing to put back.
    Save(wb, *copy);
    // The installed node carries the installed copy, so that later commands
    // change and save that one, never the new version's description.
    TPrnInfo* info = copy.get();
    node->SetData(info);
    // The catalogue takes ownership. The plain pointer taken above stays valid, as the form itself
    // does not move in memory.
    man->Forms.emplace_back(info->GetAlias(), std::move(copy));
    wb.ObjectsOf(true)->Add(info->GetAlias(), info);
    // The old children point at the new release's parameters and are rebuilt from the installed
    // copy.
    node->Tree()->DeleteChildren(node);
    AddFormChildren(node, *info, false);
    return true;
}

bool TPrnMaster::AddParam(IMasterContext& wb, TUpgradeNode* node)
{
    // The form comes from the object node and is the installed one, while this node's own data is
    // still the new release's parameter.
    TPrnInfo* info = FormOfNode(node);
    auto* source = node->DataAs<TAnyParam>();
    if (!info || !source)
        return false;
    // Right after the installed counterpart of the nearest earlier parameter
    // that both versions have, or first.
    int anchor = -1;
    if (TUpgradeNode* counterpart = wb.Counterpart(wb.TreeOf(false), node)) {
        TUpgradeNode* s = counterpart->PrevSibling();
        // Earlier parameters marked as new are missing from the other version and cannot serve as
        // an anchor.
        while (s && s->State() == nsNew)
            s = s->PrevSibling();
        if (s)
            if (TUpgradeNode* installed = wb.Counterpart(wb.TreeOf(true), s))
                anchor = info->GetParams().IndexOf(installed->DataAs<TAnyParam>());
    }
    TStringParams& params = info->GetParams();
    TAnyParam* added = AddAnyParam(params, source->GetName());
    added->Assign(*source);
    // The parameter was appended and now goes behind its anchor. With A, C installed and B to
    // follow A, the anchor is 0 and the list A, C, B becomes A, B, C by a move from 2 to 1.
    // Without an anchor, -1 + 1 puts it first.
    params.Move(params.Count() - 1, anchor + 1);
    try {
        Save(wb, *info);
    } catch (...) {
        // The parameter may be destroyed here, since the node gets it as data only after the save.
        // It is searched for because the move changed its index.
        params.Delete(params.IndexOf(added));
        throw;
    }
    node->SetData(added);
    node->Tree()->DeleteChildren(node);
    AddParamProperties(node);
    return true;
}

std::optional<bool> TPrnMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    if (node->Level() == 0)
        return AddForm(wb, node);
    if (node->Level() == 2)
        return AddParam(wb, node);
    return true;
}

// Empties the list without destroying the parameters: tree nodes still point at them, and a backup
// needs the same objects to restore the form.
void TPrnMaster::RetireParams(TPrnInfo& info)
{
    TStringParams& params = info.GetParams();
    while (params.Count() > 0)
        m_retired.push_back(params.Take(0));
}

std::optional<bool> TPrnMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                bool whole)
{
    if (!newNode || !curNode)
        return true;
    TPrnInfo* from = FormOfNode(newNode);
    TPrnInfo* to = FormOfNode(curNode);
    if (!from || !to)
        return true;
    TUpgradeTree* tree = curNode->Tree();
    TCommandUndo undo;
    // Taken before any branch changes the form. It is shared because the undo step has to be
    // copyable, which the backup itself is not.
    auto backup = std::make_shared<TFormBackup>(*to);
    undo.Add([this, backup] { backup->Restore(m_retired); });
    // The branches below save through this, so that a failed save puts the form back from the
    // backup.
    auto save = [&] { undo.SaveOrUndo([&] { Save(wb, *to); }); };
    if (whole) {
        switch (curNode->Level()) {
        case 0: {
            int choice = 0;
            if (from->GetDocPath().contains(QLatin1Char('\\'))) {
                choice = AskPath(wb, QStringLiteral("Имя документа"), GetObjectNode(newNode)->Text(), false);
                // Nothing replaced: the caller puts back the children it took.
                if (choice < 0 || choice == 2)
                    return false;
            }
            // The old parameters are retired before Assign fills the list anew, or the nodes and
            // the backup would lose the objects they point at.
            RetireParams(*to);
            to->Assign(*from);
            if (choice == 1)
                to->SetDocPath(PrnFileNameOf(to->GetDocPath()));
            save();
            curNode->SetText(PrnFormText(*to));
            tree->DeleteChildren(curNode);
            AddFormChildren(curNode, *to, false);
            break;
        }
        case 1:
            // Of the property lines only the parameter section can be replaced as a whole; for the
            // others nothing happens here.
            if (curNode->Index() != pfParams)
                break;
            RetireParams(*to);
            CopyAnyParamList(to->GetParams(), from->GetParams());
            save();
            tree->DeleteChildren(curNode);
            AddParamNodes(curNode, *to, false);
            break;
        case 2: {
            TAnyParam* np = ParamOfNode(newNode);
            TAnyParam* cp = ParamOfNode(curNode);
            if (!np || !cp)
                break;
            // The contents go into the existing object, so the node and the form's list keep
            // pointing at the right one.
            cp->Assign(*np);
            curNode->SetText(cp->GetName());
            TUpgradeNode* previous = curNode->Child(ppPrnPrevious);
            // A differing predecessor means that the parameter also has to change its place;
            // otherwise just its property lines are rebuilt.
            if (previous && previous->State() == nsDiff && newNode->Child(ppPrnPrevious)) {
                wb.PositionAddedItem(newNode->Child(ppPrnPrevious), previous, false);
            } else {
                tree->DeleteChildren(curNode);
                AddParamProperties(curNode);
            }
            save();
            break;
        }
        default: break;
        }
        return true;
    }
    if (curNode->Level() == 1) {
        const int position = curNode->Index();
        // The path is asked about for this line too. A refusal leaves the form unsaved and
        // unchanged.
        if (position == pfDocName && from->GetDocPath().contains(QLatin1Char('\\'))) {
            const int choice = AskPath(wb, newNode->Text(), GetObjectNode(newNode)->Text(), false);
            if (choice < 0 || choice == 2)
                return true;
            to->SetDocPath(choice == 1 ? PrnFileNameOf(from->GetDocPath()) : from->GetDocPath());
        } else if (!CopyFormProperty(*to, *from, position)) {
            ShowMessageBox(QStringLiteral("Нет свойства"), QString(), MB_OK);
            return true;
        }
        save();
        // These two properties make up the text of the form's node, which follows once the save is
        // through.
        if (position == pfAlias || position == pfCaption)
            curNode->Parent()->SetText(PrnFormText(*to));
    } else if (curNode->Level() == 3) {
        TAnyParam* np = ParamOfNode(newNode);
        TAnyParam* cp = ParamOfNode(curNode);
        if (!np || !cp)
            return true;
        if (curNode->Index() == ppPrnPrevious) {
            // A variable of its own is passed, so that curNode still is the line tested after the
            // save.
            TUpgradeNode* property = curNode;
            wb.PositionAddedItem(newNode, property, true);
        } else if (!CopyParamProperty(*cp, *np, curNode->Index())) {
            ShowMessageBox(QStringLiteral("Нет свойства"), QString(), MB_OK);
            return true;
        }
        save();
        if (curNode->Index() == ppName)
            curNode->Parent()->SetText(cp->GetName());
    }
    return true;
}

std::optional<bool> TPrnMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    TPrnMan* man = Side(wb, true);
    if (node->Level() == 0) {
        auto* info = node->DataAs<TPrnInfo>();
        if (!info || !man)
            return true;
        // The stored form is deleted first: if that raises an exception, the object list still has
        // its entry. The description itself stays in the catalogue, so the node's pointer remains
        // valid.
        man->DeleteForm(*info);
        // The entry goes by its object; the node still refers to the description.
        const int index = wb.ObjectsOf(true)->IndexOfObject(info);
        if (index >= 0)
            wb.ObjectsOf(true)->Delete(index);
        return true;
    }
    if (node->Level() != 2)
        return true;
    TPrnInfo* info = FormOfNode(node);
    auto* param = node->DataAs<TAnyParam>();
    // An index of -1, for a missing form or a parameter that is not in its list, ends the command
    // without a change.
    const int index = info ? info->GetParams().IndexOf(param) : -1;
    if (index < 0)
        return true;
    std::unique_ptr<TAnyParam> taken = info->GetParams().Take(index);
    // The address is noted to find the parameter among the retired ones, should the save fail.
    TAnyParam* kept = taken.get();
    m_retired.push_back(std::move(taken));
    try {
        Save(wb, *info);
    } catch (...) {
        for (auto& r : m_retired)
            if (r.get() == kept) {
                info->GetParams().Add(std::move(r));
                // Put back at the end and then moved to its old place: with B deleted from A, B, C
                // the list A, C becomes A, C, B, and the move from 2 to 1 restores the order.
                info->GetParams().Move(info->GetParams().Count() - 1, index);
                break;
            }
        std::erase(m_retired, nullptr);
        throw;
    }
    return true;
}

std::optional<int> TPrnMaster::ListIndex(IMasterContext&, TUpgradeNode* item)
{
    TPrnInfo* info = FormOfNode(item);
    TAnyParam* p = ParamOfNode(item);
    // No value, as opposed to an index, tells the caller that the node does not belong to a
    // parameter.
    if (!info || !p)
        return std::nullopt;
    return info->GetParams().IndexOf(p);
}

// Changes the order in memory alone; the command that asks for the move has to save the form.
void TPrnMaster::MoveListItem(IMasterContext&, TUpgradeNode* item, int from, int to)
{
    if (TPrnInfo* info = FormOfNode(item))
        info->GetParams().Move(from, to);
}

bool TPrnMaster::LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode*)
{
    TPrnInfo* info = FormOfNode(section);
    if (!info || section->Level() != 1)
        return false;
    // The section is filled without the new mark, unlike at the first load of the installed side.
    AddParamNodes(section, *info, false);
    return true;
}

bool TPrnMaster::LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode*)
{
    if (item->Level() != 2)
        return false;
    AddParamProperties(item);
    return true;
}

bool TPrnMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    // Without a form both texts stay as the caller passed them, and the answer is true all the
    // same.
    if (const TPrnInfo* info = FormOfNode(node)) {
        author = info->GetChangedBy();
        changed = info->GetChangedAt();
    }
    return true;
}

bool TPrnMaster::SetLoginData(IMasterContext& wb, TUpgradeNode* node, const QString& author, const QString& changed)
{
    TPrnInfo* info = FormOfNode(node);
    if (!info)
        return true;
    // The old stamp is noted so that a failed save leaves the form with the author and time that
    // the file still holds.
    const QString oldUser = info->GetChangedBy();
    const QString oldTime = info->GetChangedAt();
    info->SetChangedBy(author);
    info->SetChangedAt(changed);
    try {
        Save(wb, *info);
    } catch (...) {
        info->SetChangedBy(oldUser);
        info->SetChangedAt(oldTime);
        throw;
    }
    return true;
}

std::optional<QString> TPrnMaster::GetValueSort(IMasterContext&, TObjectList& objects, int index, bool)
{
    const auto* info = objects.Object(index).As<TPrnInfo>();
    // Sorts by alias first; the time of change follows it and decides between equal aliases.
    return info->GetAlias() + QLatin1Char(';') + info->GetChangedAt();
}

bool TPrnMaster::DeleteObj(IMasterContext& wb)
{
    ReleaseSides(wb);
    // The retired parameters were kept for nodes and undo steps that refer to them by address, so
    // none of those may be used after this.
    m_retired.clear();
    return true;
}

// ---- registration and entry ------------------------------------------------------

void UpgradePrn(const QString& newPath, const QString& installedPath)
{
    RunDatMaster(Prn, newPath, installedPath);
}

TKindList PrintFormMasterKinds()
{
    // One and the same object serves as operations and as services, so both work on the same
    // loaded sides and retired parameters.
    return {TKindDescriptor{.Id = Prn, .Caption = QStringLiteral("Мастер печатных форм"), .MenuName = QStringLiteral("miPrnMan"), .MenuGroup = 0, .MenuOrder = 1, .AutoTypeCode = QStringLiteral("PR"), .Traits = {.Stamped = true, .TrustsReplace = true, .Movable = true, .ChoosesFileType = false}, .Entry = UpgradePrn, .Operations = &PrintFormMaster(), .Services = &PrintFormMaster()}};
}
