/*
 * Loads the new and the installed menu, flattens each into a list of items and builds tree nodes
 * whose property values are worked out on demand. PrepareMenu drives the start of a run: versions
 * first, then the rights file, then the comparison, for which MenuKey supplies the identity of an
 * item. Lists and nodes carry bare pointers into m_newMenu and m_curMenu, so the menus have to
 * outlive their use; DeleteObj empties the lists before it drops the menus and resets the master
 * for the next run.
 */
#include "masters/MenuMaster.h"
#include "masters/MasterCommon.h"
#include "masters/MasterTexts.h"

#include "masters/ObjectNodes.h"
#include "masters/DisplayTexts.h"
#include "workbench/ObjectList.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "workbench/MasterRun.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"
#include "database/DatFilePath.h"
#include "masters/MasterRegistration.h"
#include "masters/MenuRights.h"
#include "platform/Exception.h"

#include <QFileInfo>

namespace {

const QString Separator = QStringLiteral("-");
const QString NoAction = QStringLiteral("нет действий");

TCustMenuItem* ItemOfNode(TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    return o ? o->DataAs<TCustMenuItem>() : nullptr;
}

// Items calling an object pair by the object and their place; items
// without an action by their caption and place.
QString MenuKey(const TCustMenuItem& item)
{
    // An item without an action has nothing but its caption to tell it from its neighbours, so the
    // caption joins the key: "Open" under "File" gives "нет действий:Open:File". With an action
    // the caption stays out, so a renamed item still matches as long as its action and place are
    // the same.
    const QString t = MenuItemActionText(item);
    if (t == NoAction)
        return t + QLatin1Char(':') + item.Caption + QLatin1Char(':') + MenuParentPath(&item);
    return t + QLatin1Char(':') + MenuParentPath(&item);
}

QString PanelText(int panel)
{
    switch (panel) {
    case -1: return QStringLiteral("Нет кнопки");
    case 0: return QStringLiteral("Верхняя панель");
    case 1: return QStringLiteral("Нижняя панель");
    default: return QStringLiteral("Неизвестная панель");
    }
}

QString PrecedingCaption(const TCustMenuItem& item)
{
    const TCustMenuItems* level = item.Level();
    if (!level)
        return QStringLiteral("<Нет>");
    // Walks back over separators: in the level File, -, Edit the item Edit gets "File", while File
    // itself starts at -1, skips the loop and gets "<Нет>".
    for (int j = level->IndexOf(&item) - 1; j >= 0; --j)
        if (level->GetItem(j)->Caption != Separator)
            return level->GetItem(j)->Caption;
    return QStringLiteral("<Нет>");
}

QString FileNameOf(const QString& path)
{
    QString p = path;
    // QFileInfo takes the backslash for a divider only on Windows; after the replacement
    // "C:\Menu\ADMIN.DAT" gives "ADMIN.DAT" on other platforms too.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(p).fileName();
}

} // namespace

QString MenuItemActionText(const TCustMenuItem& item)
{
    TMenuActionRecord r;
    r.ActionType = static_cast<std::uint8_t>(item.ActionKind);
    r.SystemProcedure = item.SystemProcedure;
    r.SystemProcedureName = SystemProcedureCaption(item.SystemProcedure);
    r.TableForm = item.TableFormAlias;
    r.Report = item.ReportAlias;
    r.Query = AliasFromListText(item.QueryText);
    r.Procedure = AliasFromListText(item.ProcedureText);
    r.Activator = item.ActivatorName;
    r.ActivatorParam = item.ActivatorParam;
    r.AddIn = item.AddInModule;
    r.AddInFunction = item.AddInFunction;
    r.HasSubItems = item.SubItems != nullptr;
    // The cast above keeps only the low eight bits, so a kind of 256 would pass for action 0;
    // anything outside 0 to 255 is therefore set to 255.
    if (item.ActionKind < 0 || item.ActionKind > 255)
        r.ActionType = 255;
    return MenuActionText(r);
}

const QStringList& MenuLineCaptions()
{
    // The order is a contract: MenuItemLineText picks the value by the same position, and the
    // mlPrevious and mlRights constants name positions 11 and 12. The rights caption has to stay
    // last, because AddMenuItemLines leaves it out by shortening the count by one.
    static const QStringList captions{
        QStringLiteral("Заголовок"),           QStringLiteral("Родительский пункт"),
        QStringLiteral("Акселератор"),         QStringLiteral("Запрет на удаление"),
        QStringLiteral("Подменю MDI окон"),    QStringLiteral("Наличие подменю"),
        QStringLiteral("Вызываемый объект"),   QStringLiteral("Панель для кнопки"),
        QStringLiteral("Позиция в панели"),    QStringLiteral("Количество изображений"),
        QStringLiteral("Изображение на кнопке"), QStringLiteral("Предыдущий пункт меню"),
        QStringLiteral("Права доступа")};
    return captions;
}

QString MenuParentPath(const TCustMenuItem* item)
{
    QStringList captions;
    // Starts at the parent, so the item's own caption is not part of the path. An item in the
    // submenu Export of File gives "File\Export"; a null item gives "Нет", just like one of the
    // top level.
    for (const TCustMenuItem* p = item ? item->Parent() : nullptr; p; p = p->Parent())
        captions.prepend(p->Caption);
    return captions.isEmpty() ? QStringLiteral("Нет") : captions.join(QLatin1Char('\\'));
}

void CollectMenuItems(const TCustMenuItems& level, TObjectList& list)
{
    for (int i = 0; i < level.Count(); ++i) {
        TCustMenuItem* item = level.GetItem(i);
        // A separator is left out of the list, but a submenu hanging on it would still be visited.
        // The list receives the address of the item, not a copy.
        if (item->Caption != Separator)
            list.Add(item->Caption, item);
        if (item->SubItems)
            CollectMenuItems(*item->SubItems, list);
    }
}

TMenuMaster::TMenuMaster() = default;
TMenuMaster::~TMenuMaster() = default;

TMenuMaster& MenuMaster()
{
    static TMenuMaster master;
    return master;
}

TCustomConfigBase* TMenuMaster::RightsStore() const
{
    return m_rights.get();
}

bool TMenuMaster::PriorityMode() const
{
    return m_curMenu && m_curMenu->UsePriorities;
}

QString TMenuMaster::TargetFile() const
{
    // LoadVersion clears UsePriorities for a single file, so there the installed menu's own file
    // name is the target. With priorities on, the target is the ADMIN.DAT that belongs to the
    // user's priority. Without an installed menu the name is empty.
    if (PriorityMode()) {
        TDatFilePath* paths = GetDatFilePaths();
        return paths->GetDatFile(QStringLiteral("ADMIN.DAT"), paths->GetUserPriority());
    }
    return m_curMenu ? m_curMenu->GetFileName() : QString();
}

// ---- the run ----------------------------------------------------------------

bool TMenuMaster::PrepareMenu(IMasterRun& wb, QString newPath, QString installedPath)
{
    if (!wb.SelectKindVersions(newPath, installedPath) || !wb.LoadVersions())
        return false;
    // Has to follow the loading of the versions: OpenRightsStore reads m_configuration, which
    // LoadVersion sets, to decide which installed file name to compare. It may also end the run
    // with EAbort before the comparison starts.
    OpenRightsStore(wb);
    return wb.PrepareComparison();
}

std::optional<bool> TMenuMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                             bool configuration)
{
    auto& menu = installed ? m_curMenu : m_newMenu;
    menu = std::make_unique<TMenuAdmin>();
    // Saving must not touch the running program's rights and menu.
    menu->NoRightsSave = true;
    // The new side is read as a single file even when configuration is true; only an installed
    // configuration goes through the DAT paths.
    if (!installed || !configuration) {
        menu->SetMainFile(path, 0);
        menu->UsePriorities = false;
        // Only the installed side may write this flag; otherwise loading the new file would wipe
        // what the installed side had set.
        if (installed)
            m_configuration = false;
    } else {
        // Set before the steps that can throw, so DeleteObj frees the DAT paths even after a
        // registration that failed halfway.
        m_configuration = true;
        TDatFilePath* paths = GetDatFilePaths();
        if (!paths)
            throw EDatPathsUnread();
        if (!paths->RegisterDatFiles(OwnCatalogue(menu.get())))
            throw EDatPathsUnread();
    }
    if (installed) {
        // An EVersionNotLoaded already carries its own text and passes unchanged; its handler must
        // stay ahead of the general one, which replaces other errors with a message naming the
        // configuration's master file. Errors of the new side are passed on as they are.
        try {
            menu->Load(false);
        } catch (const EVersionNotLoaded&) {
            throw;
        } catch (const Exception&) {
            throw EVersionNotLoaded(QStringLiteral("Не удалось обновить мастер \"") + wb.ConfigurationMasterFile() +
                                    QStringLiteral("\"."));
        }
    } else {
        menu->Load(false);
    }
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    list.Clear();
    CollectMenuItems(*menu->GetItems(), list);
    list.SetSorted(true);
    return true;
}

void TMenuMaster::OpenRightsStore(IMasterContext& wb)
{
    // Dropped first, so each early return below leaves no store; MenuRightsText then answers "<Не
    // назначены>" for every item.
    m_rights.reset();
    m_rightsPart = MenuRightsPartName(FileNameOf(wb.VersionPath(false)));
    m_withRightsLine = !wb.AccessRightsPath().isEmpty();
    if (wb.AccessRightsPath().isEmpty())
        return;
    const QString newName = FileNameOf(wb.VersionPath(false)).toUpper();
    QString installedName;
    // For a configuration the installed name comes from its master file or, when that is empty,
    // from the ADMIN.DAT of the user's priority.
    if (m_configuration) {
        QString file = wb.ConfigurationMasterFile();
        if (file.isEmpty()) {
            TDatFilePath* paths = GetDatFilePaths();
            file = paths->GetDatFile(QStringLiteral("ADMIN.DAT"), paths->GetUserPriority());
        }
        installedName = FileNameOf(file).toUpper();
    } else {
        installedName = FileNameOf(wb.VersionPath(true));
    }
    const QString goOn = QStringLiteral("\n\nПродолжить обновление без учета прав доступа?");
    // Both names are compared in upper case, so "admin.dat" and "ADMIN.DAT" count as the same
    // file. A Yes returns without a store and the run goes on; any other answer throws EAbort.
    if (newName != installedName.toUpper()) {
        if (ShowMessageBox(QStringLiteral("Обновление прав доступа невозможно.\nНе совпадают имена обновляемых "
                                          "файлов меню.\nНовая версия: ") +
                               newName + QStringLiteral("\nОбновляемая версия: ") + installedName + goOn,
                           wb.RunCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            throw EAbort();
        return;
    }
    auto store = std::make_unique<TConfigBaseFile>();
    try {
        // A store that opens without an error and is not usable leaves the
        // run without rights.
        if (!store->Open(wb.AccessRightsPath(), false, QString(), 0))
            return;
    } catch (const Exception& e) {
        if (ShowMessageBox(QStringLiteral("При открытии файла ") + wb.AccessRightsPath() +
                               QStringLiteral("возникла ошибка:\n") + e.Message() + goOn,
                           wb.RunCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            throw EAbort();
        return;
    }
    // The store stays local until it has opened, so m_rights never holds one whose opening failed.
    m_rights = std::move(store);
    m_rightsPath = wb.AccessRightsPath();
}

// ---- tree and texts -------------------------------------------------------------

void TMenuMaster::AddMenuItemLines(TUpgradeNode* node) const
{
    const QStringList& captions = MenuLineCaptions();
    // Thirteen lines with a rights file, twelve without. The flag follows the path given for the
    // run, not the opened store, so the rights line stays when the user chose to go on without
    // rights.
    const int count = m_withRightsLine ? captions.size() : captions.size() - 1;
    TUpgradeTree* tree = node->Tree();
    tree->ReserveChildren(node, count);
    for (int i = 0; i < count; ++i)
        tree->AddChild(node, captions[i]);
}

std::optional<bool> TMenuMaster::LoadTree(IMasterContext& wb, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    m_withRightsLine = !wb.AccessRightsPath().isEmpty();
    tree.ReserveChildren(nullptr, objects.Count());
    AddObjectNodes(tree, objects, [&](int i) {
        auto* item = objects.Object(i).As<TCustMenuItem>();
        // The node keeps the item's address; the property lines below it carry only captions and
        // reach the item through their parent.
        TUpgradeNode* node = tree.AddChild(nullptr, item->Caption, item);
        if (installed)
            node->SetState(nsNew);
        AddMenuItemLines(node);
    });
    return true;
}

std::optional<QString> TMenuMaster::GetPrimaryValue(IMasterContext&, TUpgradeNode* node)
{
    const TCustMenuItem* item = ItemOfNode(node);
    return item ? QStringLiteral("Пункт - ") + item->Caption : QString();
}

std::optional<QString> TMenuMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return QString();
    if (node->Level() == 0) {
        const TCustMenuItem* item = ItemOfNode(node);
        return item ? MenuItemActionText(*item) + QStringLiteral("\nРодитель - ") + MenuParentPath(item) : QString();
    }
    if (node->Level() == 1)
        return MenuItemLineText(node);
    return QString();
}

QString TMenuMaster::MenuItemLineText(TUpgradeNode* line)
{
    // The line stores no value of its own: it is read from the parent's item at each call, so a
    // changed item shows at once. Null, a line without a parent and a parent without an item give
    // an empty text.
    const TCustMenuItem* item = line && line->Parent() ? line->Parent()->DataAs<TCustMenuItem>() : nullptr;
    if (!item)
        return QString();
    switch (line->Index()) {
    case 0: return item->Caption;
    case 1: return MenuParentPath(item);
    case 2: return item->ShortCut;
    case 3: return YesNo(item->NoDelete);
    case 4: return YesNo(item->WindowMenu);
    case 5: return YesNo(item->SubItems != nullptr);
    case 6: return MenuItemActionText(*item);
    case 7: return PanelText(item->ToolPanel);
    case 8: return QString::number(item->ToolPosition);
    case 9: return QString::number(item->NumGlyphs);
    // The picture is represented by a checksum of its data, which lets it be shown and compared as
    // text like the other lines.
    case 10: return QStringLiteral("CRC = ") + QString::number(ComputeStreamCrc(item->GlyphData));
    case 11: return PrecedingCaption(*item);
    case 12: return MenuRightsText(line);
    default: return QString();
    }
}

QString TMenuMaster::MenuRightsText(TUpgradeNode* line)
{
    const TCustMenuItem* item = line && line->Parent() ? line->Parent()->DataAs<TCustMenuItem>() : nullptr;
    QString result = QStringLiteral("<Не назначены>");
    if (!m_rights || !item)
        return result;
    try {
        // Looking never creates anything in the rights file.
        if (HasMenuItemRights(*m_rights, m_rightsPart, item->Code))
            result = item->Code;
    } catch (const Exception& e) {
        ShowMessageBox(QStringLiteral("Ошибка при обработке dat-файла прав доступа:\n") + e.Message() +
                           QStringLiteral("\nОбновление невозможно."),
                       QString(), MB_OK | MB_ICONHAND);
        throw EAbort();
    }
    return result;
}

std::optional<bool> TMenuMaster::SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b)
{
    // Items match by MenuKey, property lines by caption alone, so a line whose value differs still
    // finds its counterpart. MatchKey builds its keys from the same parts; change the two
    // together, or they will disagree about which nodes belong together.
    if (a->Level() == 0) {
        auto* x = a->DataAs<TCustMenuItem>();
        auto* y = b->DataAs<TCustMenuItem>();
        return x && y && MenuKey(*x) == MenuKey(*y);
    }
    if (a->Level() == 1)
        return a->Text() == b->Text();
    return false;
}

std::optional<QString> TMenuMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    if (node->Level() == 0) {
        auto* x = node->DataAs<TCustMenuItem>();
        return x ? MenuKey(*x) : QString();
    }
    return node->Text();
}

QString TMenuMaster::ParentPath(IMasterContext&, TUpgradeNode* object)
{
    // A node without an item passes null on, which MenuParentPath answers with "Нет".
    return MenuParentPath(ItemOfNode(object));
}

bool TMenuMaster::DeleteObj(IMasterContext& wb)
{
    // The lists point into the menus, so they are emptied while the items still exist.
    if (wb.ObjectsOf(false))
        wb.ObjectsOf(false)->Clear();
    if (wb.ObjectsOf(true))
        wb.ObjectsOf(true)->Clear();
    // Needs m_configuration as the run left it; the flag may be cleared only after this check.
    if (m_configuration)
        FreeDatFilePaths();
    m_rights.reset();
    m_curMenu.reset();
    m_newMenu.reset();
    m_retired.clear();
    m_configuration = false;
    // The master is one static object used again by the next run, so its flags go back to their
    // starting values here.
    m_nested = true;
    return true;
}

// ---- registration and entry ------------------------------------------------------

void UpgradeMenu(const QString& newPath, const QString& installedPath)
{
    // The lambda holds both paths by reference, so it is valid only until UpgradeMenu returns.
    RunUpgradeMaster(Menu, [&](IMasterRun& wb) { return MenuMaster().PrepareMenu(wb, newPath, installedPath); });
}

TKindList MenuMasterKinds()
{
    // Operations and Services are the same object, so both see the same loaded menus. The named
    // fields must keep the order in which TKindDescriptor declares them, or the initializer does
    // not compile.
    return {TKindDescriptor{.Id = Menu, .Caption = QStringLiteral("Администратор меню"), .MenuName = QStringLiteral("miMnuAdm"), .MenuGroup = 1, .MenuOrder = 2, .AutoTypeCode = QStringLiteral("ME"), .Traits = {.Movable = true, .FixedOrder = true, .MenuDialog = true, .FileFilterEntry = 2, .DataFileFromMaster = true}, .Entry = UpgradeMenu, .Operations = &MenuMaster(), .Services = &MenuMaster()}};
}
