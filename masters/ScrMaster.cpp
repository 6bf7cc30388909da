/*
 * Compares the screen forms of a new version with those of the installed one and carries chosen
 * differences over. Each side has a manager that owns the descriptions, while the object lists and
 * tree nodes hold plain pointers to them, so a list is cleared before its side is loaded again.
 * LoadVersion fills a side, AfterObjectSelection reloads the chosen forms with their streams, and
 * the tree then gets its nodes, with form contents added on demand. Changes go to the installed
 * side through SaveForm, and an undo list or a scratch copy keeps the description in step with the
 * file when saving fails.
 */
#include "masters/ScrMaster.h"

#include "masters/MasterCommon.h"
#include "masters/ObjectNodes.h"
#include "masters/ScrMasterNodes.h"
#include "database/DatFilePath.h"
#include "platform/Exception.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterContext.h"
#include "workbench/MasterRun.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"

#include <cstdio>
#include <exception>

namespace {

TScrInfo* ScrInfoOf(const TObjectHandle& object)
{
    return object.As<TScrInfo>();
}

bool ScrSkipStreams()
{
    // True makes the first loading take just the texts of the listing; AfterObjectSelection later
    // reads the streams of the forms that were chosen. Without settings the streams are read at
    // once.
    return UpgradeSettings() && UpgradeSettings()->SelList;
}

template <class T>
std::unique_ptr<TScrControl> ScrCloneAs(const TScrControl& source)
{
    // The object is created as the concrete kind before Assign, so it has room for that kind's own
    // fields and not just the common ones.
    auto copy = std::make_unique<T>();
    copy->Assign(source);
    return copy;
}

// A copy of a control of the group's kind, with its anchors and font.
std::unique_ptr<TScrControl> CloneScrControl(int group, const TScrControl& c)
{
    // Group numbers are the values of TScrGroupKind, so a kind added to the enumeration needs a
    // case here, or its controls get no saved copy for undoing a change.
    switch (TScrGroupKind(group)) {
    case TScrGroupKind::Edit: return ScrCloneAs<TScrEdit>(c);
    case TScrGroupKind::Label: return ScrCloneAs<TScrLabel>(c);
    case TScrGroupKind::Button: return ScrCloneAs<TScrButton>(c);
    case TScrGroupKind::Page: return ScrCloneAs<TScrPage>(c);
    case TScrGroupKind::Group: return ScrCloneAs<TScrGroup>(c);
    case TScrGroupKind::Shape: return ScrCloneAs<TScrShape>(c);
    case TScrGroupKind::Grid: return ScrCloneAs<TScrGrid>(c);
    case TScrGroupKind::CheckBox: return ScrCloneAs<TScrCheckBox>(c);
    case TScrGroupKind::RadioGroup: return ScrCloneAs<TScrRadioGroup>(c);
    case TScrGroupKind::ComboBox: return ScrCloneAs<TScrComboBox>(c);
    case TScrGroupKind::Image: return ScrCloneAs<TScrImage>(c);
    }
    return nullptr;
}

// The anchors (common 1) or the font (common 2) of a control.
bool ReplaceCommon(const TScrControl& from, TScrControl& to, int common)
{
    if (common == 1) {
        to.Anchors = from.Anchors;
        return true;
    }
    if (common != 2)
        return false;
    try {
        // The font is copied by value, so the two controls go on owning separate font objects.
        if (from.Font && to.Font)
            *to.Font = *from.Font;
    } catch (const std::exception&) {
        std::fputs("ReplaceCommon: error\n", stderr);
    }
    return true;
}

template <class T>
T& AsKind(TScrControl& c)
{
    // The cast is unchecked: the caller must pass a control that belongs to the group it switched
    // on.
    return static_cast<T&>(c);
}

// Copies the property at a position of the new control into the installed
// one; false for a position that has no copy.
bool CopyScrProperty(int group, int pos, TScrControl& from, TScrControl& to)
{
    // Anchors and font follow a kind's own properties in the tree, so their positions differ by
    // kind. If the last own position is 14, position 15 gives 1, the anchors, and 16 gives 2, the
    // font; own positions give zero or less.
    const int common = pos - ScrLastOwnPosition(group);
    // Position 2 is the text in the kinds that show one; the four excluded kinds go on to the
    // switch below.
    if (pos == 2 && group != int(TScrGroupKind::Grid) && group != int(TScrGroupKind::Image) &&
        group != int(TScrGroupKind::Page) && group != int(TScrGroupKind::Shape)) {
        to.Text = from.Text;
        return true;
    }
    // A position without a case leaves the switch by break and gets its last chance as anchors or
    // font at the end. The numbers are node positions, so a change in the order of a control's
    // nodes must be repeated here.
    switch (TScrGroupKind(group)) {
    case TScrGroupKind::Edit: {
        auto& f = AsKind<TScrEdit>(from);
        auto& t = AsKind<TScrEdit>(to);
        switch (pos) {
        case 7: t.DataSource = f.DataSource; return true;
        case 8: t.ReadOnly = f.ReadOnly; return true;
        case 9: t.Ctl3D = f.Ctl3D; return true;
        case 10: t.Formula = f.Formula; return true;
        case 11: t.OkCancelButtons = f.OkCancelButtons; return true;
        case 12: t.WordWrap = f.WordWrap; return true;
        case 13: t.Alignment = f.Alignment; return true;
        case 14: t.TabOrder = f.TabOrder; return true;
        default: break;
        }
        break;
    }
    case TScrGroupKind::Label: {
        auto& f = AsKind<TScrLabel>(from);
        auto& t = AsKind<TScrLabel>(to);
        if (pos == 7) {
            t.FocusControl = f.FocusControl;
            return true;
        }
        if (pos == 8) {
            t.WordWrap = f.WordWrap;
            return true;
        }
        break;
    }
    case TScrGroupKind::Button: {
        auto& f = AsKind<TScrButton>(from);
        auto& t = AsKind<TScrButton>(to);
        switch (pos) {
        case 7: t.Default = f.Default; return true;
        case 8: t.Cancel = f.Cancel; return true;
        // One node stands for both fields. The argument goes with the kind, since copying one
        // alone would pair an action with the argument of another.
        case 9:
            t.ActionKind = f.ActionKind;
            t.ActionArg = f.ActionArg;
            return true;
        case 10: t.NumGlyphs = f.NumGlyphs; return true;
        case 11: t.Glyph = f.Glyph; return true;
        case 12: t.Hint = f.Hint; return true;
        case 13: t.ReadOnlyDisabled = f.ReadOnlyDisabled; return true;
        case 14: t.TabOrder = f.TabOrder; return true;
        default: break;
        }
        break;
    }
    case TScrGroupKind::Grid: {
        auto& f = AsKind<TScrGrid>(from);
        auto& t = AsKind<TScrGrid>(to);
        switch (pos) {
        case 6: t.DataSource = f.DataSource; return true;
        case 7: t.ReadOnly = f.ReadOnly; return true;
        case 8: t.TableForm = f.TableForm; return true;
        case 9: t.KeyFields = f.KeyFields; return true;
        case 10: t.Calculations = f.Calculations; return true;
        case 12: t.DelayedInit = f.DelayedInit; return true;
        case 13: t.MasterElement = f.MasterElement; return true;
        case 14: t.MasterLinkFields = f.MasterLinkFields; return true;
        default: break;
        }
        break;
    }
    case TScrGroupKind::CheckBox: {
        auto& f = AsKind<TScrCheckBox>(from);
        auto& t = AsKind<TScrCheckBox>(to);
        switch (pos) {
        case 7: t.DataSource = f.DataSource; return true;
        case 8: t.Alignment = f.Alignment; return true;
        case 9: t.IgnoreFieldChecks = f.IgnoreFieldChecks; return true;
        default: break;
        }
        break;
    }
    case TScrGroupKind::RadioGroup: {
        auto& f = AsKind<TScrRadioGroup>(from);
        auto& t = AsKind<TScrRadioGroup>(to);
        switch (pos) {
        case 7: t.DataSource = f.DataSource; return true;
        case 8: t.Columns = f.Columns; return true;
        case 9: t.IgnoreFieldChecks = f.IgnoreFieldChecks; return true;
        default: break;
        }
        break;
    }
    case TScrGroupKind::ComboBox: {
        auto& f = AsKind<TScrComboBox>(from);
        auto& t = AsKind<TScrComboBox>(to);
        switch (pos) {
        case 7: t.DataSource = f.DataSource; return true;
        case 8: t.ListStyle = f.ListStyle; return true;
        case 9: t.IgnoreFieldChecks = f.IgnoreFieldChecks; return true;
        default: break;
        }
        break;
    }
    // Position 6 is the image's single own property with a copy; its anchors are handled below.
    case TScrGroupKind::Image:
        if (pos == 6) {
            AsKind<TScrImage>(to).DataSource = AsKind<TScrImage>(from).DataSource;
            return true;
        }
        break;
    // These kinds have no own property to copy here. A group still reaches the common part below,
    // while a page or a shape ends with false.
    case TScrGroupKind::Group:
    case TScrGroupKind::Page:
    case TScrGroupKind::Shape: break;
    }
    // Pages and shapes carry none of their own properties, images no font.
    const bool hasCommon = group != int(TScrGroupKind::Page) && group != int(TScrGroupKind::Shape);
    // The target must be able to have a font before position 2 of the common part counts as
    // copied. False tells ReplaceProperty to roll back and save nothing.
    if (hasCommon && (common == 1 || (common == 2 && to.HasFont())))
        return ReplaceCommon(from, to, common);
    return false;
}

// One setting of a font, by the font node's position.
bool CopyScrFontSetting(const TFormFont& from, TFormFont& to, int pos)
{
    switch (pos) {
    case 0: to.Name = from.Name; return true;
    case 1: to.Color = from.Color; return true;
    case 2: to.Size = from.Size; return true;
    case 3: to.Charset = from.Charset; return true;
    // The four style flags share one node, so they are replaced together.
    case 4:
        to.Bold = from.Bold;
        to.Italic = from.Italic;
        to.Underline = from.Underline;
        to.StrikeOut = from.StrikeOut;
        return true;
    default: return false;
    }
}

// The form-level coordinates: left and top move the form and keep its size.
bool CopyScrFormCoordinate(const TScrInfo& from, TScrInfo& to, int pos)
{
    TFWRect& b = to.Bounds;
    switch (pos) {
    case 0:
        // The right edge moves by the same distance as the left and must be changed first, while
        // the old left is still known. With left 100, right 500 and a new left of 150, right
        // becomes 550 and the width stays 400.
        b.Right += from.Bounds.Left - b.Left;
        b.Left = from.Bounds.Left;
        return true;
    case 1:
        // The same order holds vertically: the bottom is shifted by the difference before the top
        // is overwritten.
        b.Bottom += from.Bounds.Top - b.Top;
        b.Top = from.Bounds.Top;
        return true;
    // Positions 2 and 3 have no copy and end in false, so the caller undoes and saves nothing.
    case 4: to.Centered = from.Centered; return true;
    default: return false;
    }
}

bool IsFormContentNode(const TUpgradeNode* node)
{
    // The level is checked along with the text because a node deeper in the tree could carry the
    // same caption.
    return node->Level() == 1 && node->Text() == ScrTopLevel;
}

// The stream as it was, put back when the save fails.
void KeepScrStream(TCommandUndo& undo, TScrInfo& info)
{
    // A released stream has to be fetched before its bytes are taken, otherwise the undo step
    // would put back an empty stream.
    info.EnsureStream();
    const QByteArray bytes = info.GetItem().BinData.Bytes();
    const bool had = info.GetStreamSize() > 0;
    TScrInfo* target = &info;
    // The bytes are held by value but the form by plain pointer, so the description must still
    // exist when the undo runs. A form that had no stream is cleared again instead of being given
    // an empty one.
    undo.Add([target, bytes, had] {
        if (had)
            target->GetItem().BinData.SetBytes(bytes);
        else
            target->GetItem().BinData.Clear();
    });
}

// The item's texts and stamp as they were.
void KeepScrTexts(TCommandUndo& undo, TScrInfo& info)
{
    TScrInfo* target = &info;
    // The texts are captured at the moment of the call, so this has to come before the first
    // setter. The stream is not covered; KeepScrStream does that.
    undo.Add([target, alias = info.GetAlias(), caption = info.GetCaption(), table = info.GetTableName(),
              form = info.GetTableForm(), by = info.GetChangedBy(), at = info.GetChangedAt()] {
        target->SetAlias(alias);
        target->SetCaption(caption);
        target->SetTableName(table);
        target->SetTableForm(form);
        target->SetChangedBy(by);
        target->SetChangedAt(at);
    });
}

} // namespace

TScrMaster::TScrMaster() = default;
TScrMaster::~TScrMaster() = default;

TScrMaster& ScreenFormMaster()
{
    // A function-local static is built on the first call and stays for the rest of the program, so
    // pointers handed out to it remain valid and the state of a run is shared by its callers.
    static TScrMaster master;
    return master;
}

// ---- the run -------------------------------------------------------------------

TScrMan& TScrMaster::OpenCatalogue(IMasterContext& wb, bool installed, const QString& path)
{
    // Only the installed side can be a configuration. The new version is opened as a single file
    // even when the installed side is one.
    const bool configuration = installed && m_curIsConfiguration;
    TScrMan& man = OpenSide(installed, configuration);
    if (configuration) {
        // Every FORMS.DAT of the configuration with its priority; the store
        // is named for this registration only, so none later reaches it.
        TDatFilePath* paths = GetDatFilePaths();
        if (!paths)
            throw EDatPathsUnread();
        const QString master = wb.ConfigurationMasterFile();
        man.SetDatFile(master.isEmpty() ? path : master);
        if (!paths->RegisterDatFiles(OwnCatalogue(&man.Store())))
            throw EDatPathsUnread();
        // The master file is set a second time so that it ends up as the current file whatever
        // registration left there. Without a master file the outcome of registration stands.
        if (!master.isEmpty())
            man.SetDatFile(master);
    } else {
        // A single file is registered with priority 0 and priorities are switched off, which makes
        // SaveForm send a form to this path regardless of the file it was read from.
        man.Store().AddDatFile(path, 0);
        man.SetDatFile(path);
        man.Store().UsePriorities = false;
    }
    return man;
}

void TScrMaster::FillList(IMasterContext& wb, bool installed)
{
    TObjectList& list = *wb.ObjectsOf(installed);
    list.Clear();
    // The manager of this side must already be open, since it is used without a check.
    TScrMan* man = installed ? m_curMan.get() : m_newMan.get();
    // The list receives plain pointers while the manager keeps ownership, so the entries are good
    // only until that manager loads again or is released.
    for (const auto& [alias, info] : man->Forms)
        list.Add(alias, info.get());
    list.SetSorted(true);
}

std::optional<bool> TScrMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                            bool configuration)
{
    // This must be set before OpenCatalogue, which reads it to choose between one file and the
    // registered set. AfterObjectSelection relies on the same value when it reopens the side.
    if (installed)
        m_curIsConfiguration = configuration;
    // The list is emptied first because loading destroys the descriptions its entries point to.
    wb.ObjectsOf(installed)->Clear();
    TScrMan& man = OpenCatalogue(wb, installed, path);
    // An unreadable version ends the run before anything is compared or written.
    if (!man.LoadForms(ScrSkipStreams()))
        throw EVersionNotLoaded(man.LoadError);
    FillList(wb, installed);
    return true;
}

void TScrMaster::AfterObjectSelection(IMasterContext& wb)
{
    for (bool installed : {true, false}) {
        TObjectList* list = wb.ObjectsOf(installed);
        TScrMan* old = installed ? m_curMan.get() : m_newMan.get();
        // A side with nothing selected is skipped and is not read again.
        if (!list || list->Count() == 0 || !old)
            continue;
        // The aliases are copied out as strings because the descriptions they come from are
        // destroyed by the reload.
        QStringList chosen;
        for (int i = 0; i < list->Count(); ++i)
            chosen << ScrInfoOf(list->Object(i))->GetAlias();
        // The path is copied too, as reopening the side may change the manager's current file; it
        // is set again after OpenCatalogue.
        const QString datFile = old->GetDatFile();
        list->Clear();
        TScrMan& man = OpenCatalogue(wb, installed, datFile);
        man.SetDatFile(datFile);
        // Streams are read this time whatever the first pass did, limited to the aliases collected
        // above.
        if (!man.LoadForms(false, &chosen))
            throw EVersionNotLoaded(man.LoadError);
        FillList(wb, installed);
    }
}

std::optional<bool> TScrMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    // Each form gets an object node with its description as data and the fixed nodes below it. The
    // nodes of the controls are left to LoadLazyContent.
    AddObjectNodes(tree, objects, [&](int i) {
        TScrInfo* info = ScrInfoOf(objects.Object(i));
        TUpgradeNode* node = tree.AddChild(nullptr, ScrFormText(*info), info);
        if (installed)
            node->SetState(nsNew);
        AddScrFormNodes(node);
    });
    return true;
}

TUpgradeNode* TScrMaster::LazyContentNode(IMasterContext&, TUpgradeNode* object)
{
    // Only an object node that carries a description has content to load later; other nodes answer
    // null.
    if (!object || object->Level() != 0 || !object->DataAs<TScrInfo>())
        return nullptr;
    return FindScrFormNode(object);
}

void TScrMaster::LoadLazyContent(IMasterContext&, TUpgradeNode* contentNode, bool markNew)
{
    // Having children serves as the mark that the content is loaded, so a second call does not add
    // the controls twice.
    if (contentNode && !contentNode->HasChildren())
        LoadScrFormNode(contentNode, markNew);
}

// ---- texts and matching ------------------------------------------------------------

std::optional<QString> TScrMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    return ScrPrimaryValue(&wb, node);
}

std::optional<QString> TScrMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    return ScrSecondaryValue(node);
}

int TScrMaster::CompareFormAliases(const TScrInfo& a, const TScrInfo& b)
{
    // The object lists' order, with letter case telling apart what it keeps together.
    int c = CompareObjectText(a.GetAlias(), b.GetAlias());
    if (c == 0)
        c = QString::compare(a.GetAlias(), b.GetAlias(), Qt::CaseSensitive);
    // The result is not a plain sign: SyncNode takes the value 1 as a match, so callers must not
    // test it against zero.
    return ObjectOrder(c);
}

std::optional<bool> TScrMaster::SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b)
{
    // Object nodes are matched by alias because their text also reflects other data of the form.
    // Nodes of levels 1 to 5 are matched by text, and deeper ones are not matched.
    if (a->Level() == 0) {
        const TScrInfo* x = a->DataAs<TScrInfo>();
        const TScrInfo* y = b->DataAs<TScrInfo>();
        return x && y && CompareFormAliases(*x, *y) == 1;
    }
    if (a->Level() >= 1 && a->Level() <= 5)
        return a->Text() == b->Text();
    return false;
}

std::optional<int> TScrMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                       const QString&, const QString&)
{
    return CompareFormAliases(*ScrInfoOf(newObj), *ScrInfoOf(curObj));
}

bool TScrMaster::SameFormContents(const TScrInfo& a, const TScrInfo& b)
{
    // The cheap tests come first. A differing stream size or item count, say 12 edits against 13,
    // settles the answer before the controls themselves are compared.
    if (a.Centered != b.Centered || !(a.Bounds == b.Bounds) || a.GetStreamSize() != b.GetStreamSize())
        return false;
    for (int g = 0; g < ScrGroupCount; ++g)
        if (ScrGroupItemCount(a, g) != ScrGroupItemCount(b, g))
            return false;
    return a.Edits == b.Edits && a.Labels == b.Labels && a.Buttons == b.Buttons && a.Pages == b.Pages &&
           a.Groups == b.Groups && a.Shapes == b.Shapes && a.Grids == b.Grids && a.CheckBoxes == b.CheckBoxes &&
           a.RadioGroups == b.RadioGroups && a.ComboBoxes == b.ComboBoxes && a.Images == b.Images;
}

bool TScrMaster::FormsEqual(const TScrInfo& a, const TScrInfo& b)
{
    // The alias and the change stamp take no part: the pair has already been matched by alias, and
    // a newer stamp alone does not make a form different.
    if (a.GetCaption() != b.GetCaption() || a.GetTableName() != b.GetTableName() ||
        a.GetTableForm() != b.GetTableForm())
        return false;
    // The limits and the external event are shown and compared in the tree:
    // a form changed only there is not identical.
    if (!(a.Constraints == b.Constraints) || a.ExternalEvent != b.ExternalEvent)
        return false;
    return SameFormContents(a, b);
}

std::optional<bool> TScrMaster::ObjIsEqu(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                         const QString&, const QString&)
{
    return FormsEqual(*ScrInfoOf(newObj), *ScrInfoOf(curObj));
}

std::optional<bool> TScrMaster::ValuesEqual(IMasterContext&, TUpgradeNode* n, TUpgradeNode* c)
{
    // This answers just for the "Форма" node while it is unopened on both sides. Without children
    // there is nothing to compare node by node, so the descriptions are compared directly. Once
    // either side is opened, no value is returned.
    if (n->Level() != 1 || n->Text() != ScrTopLevel || n->HasChildren() || c->HasChildren())
        return std::nullopt;
    const TScrInfo* a = ScrFormOfNode(n);
    const TScrInfo* b = ScrFormOfNode(c);
    if (!a || !b)
        return std::nullopt;
    return SameFormContents(*a, *b);
}

std::optional<QString> TScrMaster::AddText(IMasterContext&, const TObjectHandle& newObj, const QString&)
{
    return ScrFormText(*ScrInfoOf(newObj));
}

std::optional<QString> TScrMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    // An empty handle gives an empty caption, so a missing counterpart is not dereferenced.
    return object ? ScrInfoOf(object)->GetCaption() : QString();
}

std::optional<QString> TScrMaster::GetValueSort(IMasterContext&, TObjectList& objects, int index, bool)
{
    const TScrInfo* info = ScrInfoOf(objects.Object(index));
    // The alias leads the key, and the change stamp after the semicolon separates entries with
    // equal aliases.
    return info->GetAlias() + QLatin1Char(';') + info->GetChangedAt();
}

std::optional<int> TScrMaster::StoredPriority(IMasterContext&, const TObjectHandle& object, int, bool)
{
    const TScrInfo* info = ScrInfoOf(object);
    // The cast is there because GetItem is called on a const pointer; the priority is just read.
    // An object without a description counts as priority 0.
    return info ? const_cast<TScrInfo*>(info)->GetItem().Priority : 0;
}

bool TScrMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    // For a node that belongs to no form both outputs keep the values the caller gave them, and
    // the result is still true.
    if (const TScrInfo* info = ScrFormOfNode(node)) {
        author = info->GetChangedBy();
        changed = info->GetChangedAt();
    }
    return true;
}

bool TScrMaster::SetLoginData(IMasterContext& wb, TUpgradeNode* node, const QString& author, const QString& changed)
{
    TScrInfo* info = ScrFormOfNode(node);
    TScrMan* man = CurMan(wb);
    if (!info || !man)
        return true;
    TCommandUndo undo;
    // The old texts are recorded before the two setters, so a failed save puts the previous author
    // and time back into the description.
    KeepScrTexts(undo, *info);
    info->SetChangedBy(author);
    info->SetChangedAt(changed);
    // The stamp is not part of the form's description stream, so the stream is saved as it stands.
    undo.SaveOrUndo([&] { man->SaveForm(*info, false); });
    return true;
}

bool TScrMaster::DeleteDopObj(IMasterContext& wb)
{
    for (bool installed : {false, true})
        if (TObjectList* list = wb.ObjectsOf(installed))
            for (int i = 0; i < list->Count(); ++i)
                if (TScrInfo* info = ScrInfoOf(list->Object(i)))
                    info->DeleteDop();
    return true;
}

bool TScrMaster::DeleteObj(IMasterContext& wb)
{
    ReleaseSides(wb);
    return true;
}

// ---- changes -------------------------------------------------------------------------

std::optional<bool> TScrMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    // A form is added whole, through its object node; for the nodes below it there is nothing to
    // do, which counts as success.
    if (node->Level() != 0)
        return true;
    const TScrInfo* source = node->DataAs<TScrInfo>();
    TScrMan* man = CurMan(wb);
    if (!source || !man)
        return false;
    auto copy = std::make_unique<TScrInfo>();
    copy->Assign(source, true);
    // The copy still names the file of the new version; with a single installed file it has to
    // point there.
    if (!man->MultiFile())
        copy->SetDatFile(man->GetDatFile());
    // A configuration's store puts the copy into the working priority's file.
    man->SaveForm(*copy, false);
    // The plain pointer is taken before ownership moves into Forms. Moving the unique_ptr does not
    // move the description, so the pointer stays valid for the node and the list. As saving came
    // first, a failure there leaves node, list and Forms unchanged.
    TScrInfo* info = copy.get();
    // The installed node carries the installed copy, so that later commands
    // change and save that one and never the new version's description.
    node->SetData(info);
    man->Forms.emplace_back(info->GetAlias(), std::move(copy));
    wb.ObjectsOf(true)->Add(node->Text(), info);
    // The old child nodes were built for the new version's description, so they are dropped and
    // built again from the installed copy.
    node->Tree()->DeleteChildren(node);
    AddScrFormNodes(node);
    return true;
}

bool TScrMaster::ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TScrInfo* from = ScrFormOfNode(newNode);
    TScrInfo* to = ScrFormOfNode(curNode);
    TScrMan* man = CurMan(wb);
    if (!from || !to || !man)
        return false;
    TUpgradeTree* tree = curNode->Tree();
    const int level = curNode->Level();
    if (level == 0 || IsFormContentNode(curNode)) {
        // The replacement is saved first; the installed description takes it
        // only once it is in the file.
        TScrInfo fresh;
        // The scratch form starts as the installed one and then takes over the new one. The second
        // argument is true only for an object node, where the form is replaced as a whole; for
        // "Форма" it is false.
        fresh.Assign(to, true);
        fresh.Assign(from, level == 0);
        // The file and the priority are taken back from the installed form, since the assignment
        // may have brought those of the new version and the save would then be aimed at the wrong
        // file.
        fresh.SetDatFile(to->GetDatFile());
        fresh.GetItem().Priority = to->GetItem().Priority;
        man->SaveForm(fresh, false);
        // The installed description is filled in place, not exchanged for another object, so the
        // pointers held by the object list and the tree stay valid.
        to->Assign(&fresh, true);
        if (level == 0) {
            curNode->SetText(ScrFormText(*to));
            // The nodes below may refer to controls of the previous contents, so they are removed
            // and rebuilt after the assignment.
            tree->DeleteChildren(curNode);
            AddScrFormNodes(curNode);
            const TUpgradeNode* newContent = FindScrFormNode(newNode);
            // The contents are loaded on the installed side if the new side already shows them, so
            // that both trees are open to the same depth.
            if (newContent->HasChildren())
                LoadScrFormNode(FindScrFormNode(curNode), false);
        } else {
            tree->DeleteChildren(curNode);
            LoadScrFormNode(curNode, false);
        }
        return true;
    }
    if (level == 4 && curNode->Text() == QStringView(u"Шрифт")) {
        TScrControl* f = ScrControlOfNode(newNode);
        TScrControl* t = ScrControlOfNode(curNode);
        if (!f || !t || !f->Font || !t->Font)
            return false;
        TCommandUndo undo;
        // Both the stream and the font are recorded: SaveForm rewrites the stream from the
        // description, so a failure after that step has two things to put back.
        KeepScrStream(undo, *to);
        // The saved font is copied into the closure here, before the next statement overwrites it.
        undo.Add([t, saved = *t->Font] { *t->Font = saved; });
        *t->Font = *f->Font;
        undo.SaveOrUndo([&] { man->SaveForm(*to, true); });
        // The font's child nodes are rebuilt to show the settings just taken over.
        tree->DeleteChildren(curNode);
        AddScrFontNodes(curNode);
        return true;
    }
    return false;
}

bool TScrMaster::ReplaceProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TScrInfo* from = ScrFormOfNode(newNode);
    TScrInfo* to = ScrFormOfNode(curNode);
    TScrMan* man = CurMan(wb);
    if (!from || !to || !man)
        return false;
    // The node's index among its siblings selects the property, so the tree's node order and the
    // position numbers in the copy functions must change together.
    const int pos = curNode->Index();
    TCommandUndo undo;
    // This is recorded before any change, because a save that rewrites the stream replaces the
    // bytes in the item before the store is called.
    KeepScrStream(undo, *to);
    bool rewrite = true;
    // An unopened "Форма" that differs is replaced whole as well.
    if (IsFormContentNode(curNode))
        return ReplaceWhole(wb, newNode, curNode);
    switch (curNode->Level()) {
    // Positions 0 to 3 are texts kept outside the stream, so the save passes the existing stream
    // on unchanged. Other nodes of this level cannot be replaced singly.
    case 1: {
        KeepScrTexts(undo, *to);
        switch (pos) {
        case 0: to->SetAlias(from->GetAlias()); break;
        case 1: to->SetCaption(from->GetCaption()); break;
        case 2: to->SetTableName(from->GetTableName()); break;
        case 3: to->SetTableForm(from->GetTableForm()); break;
        default: return false;
        }
        rewrite = false;
        break;
    }
    case 2: {
        // Both values are saved together because moving one edge changes the opposite one too.
        undo.Add([to, bounds = to->Bounds, centered = to->Centered] {
            to->Bounds = bounds;
            to->Centered = centered;
        });
        if (!CopyScrFormCoordinate(*from, *to, pos)) {
            // Nothing will be saved, so SaveOrUndo is not reached and the recorded steps are run
            // here by hand.
            undo.Run();
            return false;
        }
        break;
    }
    case 4:
    case 5: {
        const int group = ScrGroupOfNode(curNode);
        TScrControl* f = ScrControlOfNode(newNode);
        TScrControl* t = ScrControlOfNode(curNode);
        if (group < 0 || !f || !t)
            return false;
        // The clone is of the control's own kind, so the undo restores its specific properties as
        // well. It is shared so that the closure can be copied. Assigning it back into the same
        // control keeps the nodes' pointers valid.
        std::shared_ptr<TScrControl> saved = CloneScrControl(group, *t);
        undo.Add([t, saved] { t->Assign(*saved); });
        // Level 4 holds the control's properties. Level 5 is accepted only under a "Шрифт" node
        // and when both controls have a font, since the position is then read as a font setting.
        const bool copied = curNode->Level() == 4
                                ? CopyScrProperty(group, pos, *f, *t)
                                : (f->Font && t->Font && curNode->Parent()->Text() == QStringView(u"Шрифт") &&
                                   CopyScrFontSetting(*f->Font, *t->Font, pos));
        if (!copied) {
            undo.Run();
            return false;
        }
        break;
    }
    default: return false;
    }
    // The description is already changed at this point; if the save raises, the recorded steps
    // bring it back to what the file holds.
    undo.SaveOrUndo([&] { man->SaveForm(*to, rewrite); });
    // Positions 0 and 1 are the alias and the caption; the object node's text is refreshed after a
    // change to either.
    if (curNode->Level() == 1 && pos <= 1)
        GetObjectNode(curNode)->SetText(ScrFormText(*to));
    return true;
}

std::optional<bool> TScrMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode,
                                                bool, bool whole)
{
    if (!newNode || !curNode)
        return false;
    // A whole replacement takes the node with everything below it, otherwise just the property the
    // node stands for. Either way the change is saved before true is returned.
    return whole ? ReplaceWhole(wb, newNode, curNode) : ReplaceProperty(wb, newNode, curNode);
}

std::optional<bool> TScrMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    // Parts of a form are not deleted on their own: for a node below the object level nothing
    // happens and the result is true.
    if (node->Level() != 0)
        return true;
    TScrInfo* info = node->DataAs<TScrInfo>();
    TScrMan* man = CurMan(wb);
    if (!info || !man)
        return false;
    // A failed deletion raises here, before the list is touched, so the form stays visible as long
    // as it is in the file.
    man->DeleteForm(*info);
    // The deleted form's own entry, wherever hiding or adding moved it; the
    // description stays with its catalogue.
    TObjectList* list = wb.ObjectsOf(true);
    // The entry is looked up by the description's address, not by alias or position, so sorting
    // does not matter and a similar alias cannot be hit.
    const int index = list->IndexOfObject(info);
    if (index >= 0)
        list->Delete(index);
    return true;
}

QString TScrMaster::WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting)
{
    TScrMan* man = CurMan(wb);
    const TScrInfo* info = node ? ScrFormOfNode(node) : nullptr;
    // An empty text means there is no objection, which is also the answer when there is no
    // installed side or the node belongs to no form.
    if (!man || !info)
        return QString();
    // A form goes from its file whole; a part of it deletes nothing.
    if (deleting)
        return node->Level() == 0 ? man->DeleteRefusal() : QString();
    // Asked of the forms as loaded: a command state never reads a file.
    for (const auto& [alias, form] : man->Forms)
        if (alias.compare(info->GetAlias(), Qt::CaseInsensitive) == 0)
            return man->SaveRefusal(form.get());
    // No installed form has this alias, so the question is put as for a new form.
    return man->SaveRefusal(nullptr);
}

// ---- registration and entry ------------------------------------------------------

void UpgradeScr(const QString& newPath, const QString& installedPath)
{
    // The run itself is driven by RunDatMaster; the kind identifier is what ties it to the
    // descriptor below.
    RunDatMaster(Scr, newPath, installedPath);
}

TKindList ScreenFormMasterKinds()
{
    // Operations and services are the same static master, so loading, comparing and saving work on
    // one shared state, and the addresses in the descriptor stay valid after this function
    // returns.
    return {TKindDescriptor{.Id = Scr,
                            .Caption = QStringLiteral("Мастер экранных форм"),
                            .MenuName = QStringLiteral("miScrMan"),
                            .MenuGroup = 0,
                            .MenuOrder = 2,
                            .AutoTypeCode = QStringLiteral("SC"),
                            .Traits = {.ObjectLevel = true,
                                       .LazyContent = true,
                                       .Stamped = true,
                                       .TrustsReplace = true,
                                       .Movable = true,
                                       .SkipsEqualObjects = true},
                            .Entry = UpgradeScr,
                            .Operations = &ScreenFormMaster(),
                            .Services = &ScreenFormMaster()}};
}
