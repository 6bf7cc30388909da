/*
 * Routes a tool button press to a handler, offers the listed buttons in a chooser, and closes the
 * windows that handlers opened. RunToolButton tries the catalogue's StdButtons, then the list of
 * the table's type, then the component's own callback, then RunStandard. Each list resolves the
 * key in TTfButList::Run, which notes the component in OwnerCom before OnClick; the closing
 * methods use that note to tell whose windows are whose. Form windows reach the dispatch through a
 * service object that has to be registered first.
 */
#include "tableforms/TfButtonRun.h"

#include "common/MessageBox.h"
#include "filters/CondGroup.h"
#include "tableforms/FormLocks.h"
#include "tableforms/TTypeMan.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfWindowServices.h"
#include "tableforms/ValList.h"
#include "tables/XTable.h"

#include <QCoreApplication>

// ---------------------------------------------------------------------------
// The entries

TTfButList::~TTfButList()
{
    // The windows stay; the entries forget them.
    for (auto& [key, item] : m_entries) {
        item->ChildForm = nullptr;
        item->OwnerCom = nullptr;
    }
}

bool TTfButList::Run(TTfCom* component, const QString& buttonId)
{
    int index = -1;
    if (component && component->TfInfo) {
        index = IndexOf(component->TfInfo->Alias + QLatin1Char('.') + buttonId);
        if (index < 0)
            index = IndexOf(component->TfInfo->TblAlias + QLatin1Char(':') + buttonId);
    }
    // The plain identifier comes last, so within one list "ORDERS.PRINT" (form alias) or
    // "STOCK:PRINT" (table alias) overrides a general "PRINT".
    if (index < 0)
        index = IndexOf(buttonId);
    if (index < 0)
        return false;
    TCustButItem* entry = Item(index);
    // An empty entry, like one with neither handler, still takes the button: true ends the
    // dispatch and nothing runs.
    if (!entry)
        return true;
    if (entry->OnClick) {
        // Set before the call because the handler may open a window, and CanCloseChildren and
        // CloseChildren match windows by this owner. An entry holds one owner, so a run for
        // another component replaces it.
        entry->OwnerCom = component;
        entry->OnClick(entry, buttonId);
    } else if (entry->OnExecute) {
        entry->OnExecute(component, entry, buttonId);
    }
    return true;
}

namespace {

ITfComWindow* ComWindowOf(QObject* window)
{
    return dynamic_cast<ITfComWindow*>(window);
}

// The window of the master the component's data set follows.
QObject* MasterWindow(const TTfCom* component)
{
    const TXTable* table = component ? component->Table : nullptr;
    if (!table || !table->Master())
        return nullptr;
    return GetTableWindow(table->Master());
}

} // namespace

void TTfButList::RunStandard(TTfCom* component, const QString& buttonId)
{
    if (buttonId == QLatin1String("GOTOMASTER")) {
        if (QObject* master = MasterWindow(component)) {
            ITfComWindow* own = component ? ComWindowOf(component->Window.data()) : nullptr;
            if (own && !own->IsMdiChild())
                own->CloseCancelled();
            else if (ITfComWindow* shown = ComWindowOf(master))
                shown->ShowInFront();
            return;
        }
    }
    // GOTOMASTER also arrives here when there is no master window. Alias and caption come from the
    // form's TTfInfo, else from the component, else stay empty.
    const TTfInfo* info = component ? component->TfInfo : nullptr;
    const QString alias = info ? info->Alias : (component ? component->TfAlias : QString());
    const QString caption = info ? info->Caption : (component ? component->Caption() : QString());
    ShowMessageBox(QStringLiteral("Для этой кнопки не предусмотрена обработка\nв табличной форме ") + alias +
                       QStringLiteral(" задачи ") + QCoreApplication::applicationName(),
                   caption, MB_ICONINFORMATION);
}

void TTfButList::CanCloseChildren(TTfCom* key, bool& canClose)
{
    canClose = true;
    for (auto& [name, entry] : m_entries) {
        // The first refusal ends the round, so later windows are not asked. A child without
        // ITfComWindow has no say and does not block.
        if (!canClose)
            break;
        if (entry->OwnerCom != key || !entry->ChildForm)
            continue;
        if (ITfComWindow* window = ComWindowOf(entry->ChildForm.data()))
            canClose = window->CanClose();
    }
}

void TTfButList::CloseChildren(TTfCom* key)
{
    for (auto& [name, entry] : m_entries) {
        // Pending events run before the tests below because they may destroy a window; ChildForm
        // is a QPointer and then reads as null.
        QCoreApplication::processEvents();
        if (entry->OwnerCom != key || !entry->ChildForm)
            continue;
        if (ITfComWindow* window = ComWindowOf(entry->ChildForm.data()))
            window->CloseCancelled();
        else
            QMetaObject::invokeMethod(entry->ChildForm.data(), "close");
    }
}

int TTfButList::FindFormEntry(const TTfInfo& info) const
{
    for (int i = 0; i < Count(); ++i) {
        const qsizetype dot = Key(i).indexOf(u'.');
        if (dot > 0 && Key(i).left(dot) == info.Alias && !Item(i)->Text1.isEmpty())
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The dispatch

bool TTTypeMan::RunToolButton(TTfCom* component, const QString& buttonId)
{
    // The leading :: is needed: inside the member the plain name would find the member itself, not
    // the free function.
    return ::RunToolButton(*this, component, buttonId);
}

bool RunToolButton(TTTypeMan& man, TTfCom* component, const QString& buttonId)
{
    QString typeName;
    if (component && component->Table)
        if (const TTblInfoBase* table = component->Table->GetTblInfo())
            typeName = table->TableType;
    // Built-in entries win whatever the form of the key: a plain built-in "PRINT" runs even if the
    // type lists "ORDERS.PRINT".
    if (man.StdButtons.Run(component, buttonId))
        return true;
    if (!typeName.isEmpty())
        if (const TTTypeItemPtr item = man.FindItem(typeName))
            if (item->Info.Buttons.Run(component, buttonId))
                return true;
    if (component && component->OnCustButtonClick)
        component->OnCustButtonClick(component, buttonId);
    else
        TTfButList::RunStandard(component, buttonId);
    // False says only that no list took the button; the callback or the standard action has
    // already run.
    return false;
}

namespace {

void CollectLines(const TTfButList& list, const QString& tfAlias, std::vector<TStdButtonLine>& lines)
{
    for (int i = 0; i < list.Count(); ++i) {
        const QString& key = list.Key(i);
        const qsizetype dot = key.indexOf(u'.');
        // Only a prefix before a dot is checked against the form. "STOCK:PRINT" has no dot, so it
        // is listed whole, whichever form asks.
        if (dot >= 1 && key.left(dot).compare(tfAlias, Qt::CaseInsensitive) != 0)
            continue;
        const QString id = dot >= 0 ? key.mid(dot + 1) : key;
        const TCustButItem* entry = list.Item(i);
        lines.push_back({id + QLatin1Char('\t') + (entry ? entry->Hint : QString()),
                         entry ? entry->BitmapName : QString()});
    }
}

} // namespace

std::vector<TStdButtonLine> StandardButtonLines(TTTypeMan& man, const QString& tfAlias, const QString& typeName)
{
    std::vector<TStdButtonLine> lines;
    CollectLines(man.StdButtons, tfAlias, lines);
    if (!typeName.isEmpty())
        if (const TTTypeItemPtr item = man.FindItem(typeName))
            CollectLines(item->Info.Buttons, tfAlias, lines);
    return lines;
}

bool SelectStandardButton(TTTypeMan& man, const QString& tfAlias, const QString& typeName,
                          TStdButtonChoice& choice)
{
    try {
        // lines and texts must keep the same order, since the chosen index reads the identifier
        // from one and the picture from the other.
        const std::vector<TStdButtonLine> lines = StandardButtonLines(man, tfAlias, typeName);
        QStringList texts;
        for (const TStdButtonLine& line : lines)
            texts << line.Line;
        TSelVals holder;
        holder.Text = choice.Id;
        const int chosen = SelectFromValueList(texts, nullptr, &holder, QStringLiteral("Стандартные кнопки\nИдентификатор\nПодсказка"),
                                               104);
        if (chosen < 0)
            return false;
        const QString& line = texts[chosen];
        const qsizetype tab = line.indexOf(u'\t');
        choice.Id = tab >= 0 ? line.left(tab) : line;
        if (tab >= 0)
            choice.Hint = line.mid(tab + 1);
        const QString& bitmap = lines[size_t(chosen)].BitmapName;
        const qsizetype dot = bitmap.indexOf(u'.');
        // A dot marks a type's button: "STOCK.PRINT" loads type STOCK and copies the Glyph of its
        // toolbar item PRINT. An unknown type or button leaves Glyph alone. At most one of Glyph
        // and PictureName is written; the other keeps the caller's value.
        if (dot >= 1) {
            const QString type = bitmap.left(dot);
            const QString button = bitmap.mid(dot + 1);
            if (man.FindItem(type)) {
                TTTypeInfo info;
                man.LoadTTypeInfo(type, info);
                if (const TTfToolItem* tool = info.ToolBar.FindItem(button))
                    choice.Glyph = tool->Glyph;
            }
        } else if (!bitmap.isEmpty()) {
            choice.PictureName = bitmap;
        }
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

// ---------------------------------------------------------------------------

namespace {

class TTypeButtonRun : public ITfTypeButtonRun {
public:
    void Call(TTfCom* component, const QString& buttonId) override
    {
        RunToolButton(GlobalTTypeMan(), component, buttonId);
    }
};
TTypeButtonRun g_typeButtonRun;

} // namespace

void RegisterTypeButtonRun()
{
    TService<ITfTypeButtonRun>::Register(&g_typeButtonRun);
}

void ReleaseTypeButtonRun()
{
    // Has to name the same object that RegisterTypeButtonRun passed.
    TService<ITfTypeButtonRun>::Unregister(&g_typeButtonRun);
}
