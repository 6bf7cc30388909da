/*
 * Leads a master's run from the choice of two versions to two compared trees. SelectVersions
 * obtains the paths, or for table kinds the aliases, and fills the captions and headers;
 * LoadVersions reads both sides into object lists; PrepareComparison narrows the lists, loads the
 * trees, compares them and sets the counters. The steps share the workbench's state, mainly the
 * paths, version bytes, object lists and captions, so they must run in the order PrepareRun gives
 * them. A false result ends the run at that step. Pairing walks both lists once, side by side, and
 * relies on their common order.
 */
#include "workbench/VersionSelection.h"

#include "workbench/KindRegistry.h"
#include "workbench/MasterRun.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/MasterDispatch.h"
#include "commonwin/ModalRun.h"
#include "workbench/ObjectChooser.h"
#include "common/Version.h"
#include "workbench/VersionDialog.h"
#include "workbench/Workbench.h"
#include "common/MessageBox.h"
#include "commonwin/Progress.h"
#include "commonwin/WaitBox.h"
#include "configbase/ConfigBase.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {
const QString Dashes35(35, QLatin1Char('-'));

bool IsTableKind(int kind)
{
    return KindTraits(kind).TableKept;
}

// The kinds compared object by object, whose full comparison is remembered.
bool IsObjectLevelKind(int kind)
{
    return KindTraits(kind).ObjectLevel;
}

// The text ends with the first occurrence of the suffix.
bool EndsWithFirst(const QString& lower, const QString& suffix)
{
    // Only the first occurrence counts: "menu.dat" passes, while "old.dat/menu.dat" does not,
    // since ".dat" is first found at 3, and 3 + 4 is not the length 16.
    const qsizetype i = lower.indexOf(suffix);
    return i >= 0 && i + suffix.size() == lower.size();
}

QWidget* MainWindow()
{
    // This is null while no window of the program is active, so callers must be able to pass on a
    // missing parent.
    return QApplication::activeWindow();
}

// A kind may show the database type of its catalogue beside the version.
QString VersionCaption(const QString& base, std::uint8_t version, const std::optional<QString>& type)
{
    // A version of 0 means there is none to show. Version 3 with type T gives "base (версия - 3,
    // T)", version 0 with type T gives "base (T)", and with neither the base text stays alone.
    if (type) {
        if (version != 0)
            return base + QStringLiteral(" (версия - ") + QString::number(version) + QStringLiteral(", ") + *type +
                   QLatin1Char(')');
        return base + QStringLiteral(" (") + *type + QLatin1Char(')');
    }
    if (version != 0)
        return base + QStringLiteral(" (версия - ") + QString::number(version) + QLatin1Char(')');
    return base;
}

// Reads the priority kept in the DAT file itself. If the file does not open or holds no priority,
// the result is false and the caller's value stays untouched, so it must be set beforehand where
// it matters. The value is read into a local first, and the base is closed before returning.
bool ReadOwnPriority(const QString& path, std::uint8_t& priority)
{
    TConfigBase base;
    if (!base.OpenReadOnly(true, path, false, QString(), 0))
        return false;
    std::uint8_t p = 0;
    const bool has = base.GetPriority(p);
    base.Close();
    if (has)
        priority = p;
    return has;
}
}  // namespace

// Turns "dd.mm.yyyy hh:mm:ss" into 14 digits that sort newest first as plain text, by subtracting
// each part from a fixed number. "05.03.2021 14:07:09" gives 0979, 09, 26, 10, 53 and 51, that is
// "09790926105351"; one second later ends in 50 and so sorts before it. Text that does not parse
// fully is returned as it came.
QString SortKeyOfDate(const QString& date)
{
    // Fourteen nines are greater than any key built from a valid date, so objects without a date
    // go to the end.
    if (date.isEmpty())
        return QString(14, QLatin1Char('9'));
    // The length is tested first because at(5) needs at least six characters.
    if (date.size() < 6 || date.at(2) != QLatin1Char('.') || date.at(5) != QLatin1Char('.'))
        return date;
    bool ok = true;
    // A part that is not a number only clears the shared flag; parsing goes on and the flag is
    // tested once, after all six parts. An empty part also fails, so a date without hours, minutes
    // and seconds is returned unchanged.
    auto num = [&ok](const QString& s) {
        bool good = false;
        const int v = s.trimmed().toInt(&good);
        if (!good)
            ok = false;
        return v;
    };
    const int day = num(date.mid(0, 2));
    const int month = num(date.mid(3, 2));
    const QString rest = date.mid(6);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    const int year = num(blank < 0 ? rest : rest.left(blank));
    const QString time = blank < 0 ? QString() : rest.mid(blank + 1);
    const qsizetype c1 = time.indexOf(QLatin1Char(':'));
    const int hour = num(c1 < 0 ? time : time.left(c1));
    const QString afterHour = c1 < 0 ? QString() : time.mid(c1 + 1);
    const qsizetype c2 = afterHour.indexOf(QLatin1Char(':'));
    const int minute = num(c2 < 0 ? afterHour : afterHour.left(c2));
    const int second = num(c2 < 0 ? QString() : afterHour.mid(c2 + 1));
    if (!ok)
        return date;
    auto pad = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    // A year below 100 is taken as one of the 2000s: 21 gives 1000 - 21 = 979, the same as 3000 -
    // 2021.
    const int y = year < 100 ? 1000 - year : 3000 - year;
    // Fixed widths keep text order equal to number order. Midnight gives 24, 60 and 60, which
    // still fit two digits, and the 31st gives 00.
    return pad(y, 4) + pad(12 - month, 2) + pad(31 - day, 2) + pad(24 - hour, 2) + pad(60 - minute, 2) +
           pad(60 - second, 2);
}

// Refuses to compare a file with itself. Paths that differ only in letter case count as the same.
// The paths to be shown are recorded only when the check passes, so a refusal leaves the earlier
// ones in place.
bool TWorkbench::CheckPathsDiffer(const QString& newPath, const QString& installedPath)
{
    if (QString::compare(newPath, installedPath, Qt::CaseInsensitive) != 0) {
        CurPathShown = installedPath;
        NewPathShown = newPath;
        return true;
    }
    ShowMessageBox(QStringLiteral("Сам с собой сравниваться не буду."), Caption, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Asks for the two versions and prepares the captions, the protocol and the paths. On entry
// newPath and installedPath may hold preset paths, used only when both are filled; on success they
// hold the chosen ones. False means the user cancelled, a new file was made instead, or a check
// refused the files.
bool TWorkbench::SelectVersions(const QString& title, const QString& defaultFileName, QString& newPath,
                                QString& installedPath)
{
    TCfgUpgrade* s = UpgradeSettings();
    // Cleared before the dialog, so that a 1 left from before cannot make PrepareComparison sort
    // by date for a kind whose dialog offers no order.
    if (s)
        s->SortTree = 0;
    Protocol.clear();
    if (IsObjectLevelKind(Kind)) {
        FullyCompared.clear();
        SkipObjects.clear();
    }
    const bool prot = s && s->MasterProt;
    if (prot)
        Protocol << QStringLiteral("--- ") + Caption + QStringLiteral(" - ") + title + QStringLiteral(" ---");

    // Table kinds have no files to choose. Their two sides are named by table and alias, and these
    // texts stand in for the paths, so this branch ends before the file dialog and the version
    // checks.
    if (IsTableKind(Kind)) {
        const QString caption = Caption + QStringLiteral(" - ") + title;
        if (!s || !TService<IAliasChooser>::Get().ChooseAliases(*this, caption)) {
            // This line is written whether or not the protocol is switched on, unlike the others,
            // which depend on prot.
            Protocol << Dashes35 << QStringLiteral("Операция прервана пользователем.");
            return false;
        }
        const QString newText = s->NewTableName + QStringLiteral(" (") + s->NewBDEAlias + QLatin1Char(')');
        const QString curText = s->CurTableName + QStringLiteral(" (") + s->CurBDEAlias + QLatin1Char(')');
        if (prot)
            Protocol << QStringLiteral("Новая версия - ") + newText << QStringLiteral("Обновляемая версия - ") + curText
                        << Dashes35;
        NewPathShown = newText;
        CurPathShown = curText;
        newPath = newText;
        installedPath = curText;
        Caption += QStringLiteral(" - ") + title;
        Commands.SetVisible(WbCmd::Move, false);
        DiffHeader << QStringLiteral("--- Сравнение описаний - ") + title + QStringLiteral(" ---");
        NewPath = newPath;
        CurPath = installedPath;
        emit Changed();
        return true;
    }

    const TKindTraits& traits = KindTraits(Kind);
    std::unique_ptr<TKGDialog> dialog;
    // The menu dialog goes before the sortable one: a kind with both traits gets the access-rights
    // path and no tree order, even for a supervisor.
    if (traits.MenuDialog)
        dialog = std::make_unique<TKGDialogMnu>(Owner);
    else if (s && s->IsSupervisor && traits.SortableList)
        dialog = std::make_unique<TKGDialogSrt>(Owner);
    else
        dialog = std::make_unique<TKGDialog>(Owner);
    dialog->setWindowTitle(Caption + QStringLiteral(" - ") + title);
    // Setup loads the remembered state, so it has to come before the preset paths below, which
    // then replace it.
    dialog->Setup(defaultFileName, Kind);
    if (!newPath.isEmpty() && !installedPath.isEmpty()) {
        // One configuration among the two paths is enough to switch the type. The whole path is
        // searched regardless of case, not just its ending.
        const bool cfg = newPath.toUpper().contains(QStringLiteral(".CFG")) ||
                         installedPath.toUpper().contains(QStringLiteral(".CFG"));
        // The type is set before the paths because changing it makes the installed path follow; in
        // the other order the given path could be replaced.
        dialog->SetFileType(cfg ? 1 : 0);
        dialog->SetPaths(newPath, installedPath);
    }
    bool ok = ExecModal(*dialog) == QDialog::Accepted;
    if (ok) {
        // The controls belong to the dialog, so their values are copied out here, before
        // dialog.reset() destroys them.
        newPath = dialog->geNewPath->Text();
        installedPath = dialog->geCurPath->Text();
        CfgPriority = dialog->GetCurrentPriority();
        MasterFromCfg = dialog->geMasterFromCfg->Text();
        if (traits.MenuDialog) {
            UserAccsPath = static_cast<TKGDialogMnu*>(dialog.get())->geUseraccsPath->Text();
            // An empty path is accepted without a question. A path to a file that does not exist
            // is cleared, and the run goes on without access rights only if the user answers yes.
            if (!UserAccsPath.isEmpty() && !QFileInfo::exists(UserAccsPath)) {
                UserAccsPath.clear();
                ok = ShowMessageBox(QStringLiteral("Неверно указан путь к dat-файлу прав доступа (useraccs.dat).\n"
                                                   "Продолжить обновление без учета прав доступа?"),
                                    Caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
            }
        }
    }
    const int fileType = dialog->GetFileType();
    dialog.reset();
    // This also covers a dialog that made a new DAT file, since it ends as rejected and no
    // comparison follows.
    if (!ok)
        return false;
    if (prot)
        Protocol << QStringLiteral("Новая версия - ") + newPath
                    << QStringLiteral("Обновляемая версия - ") + installedPath << Dashes35;
    if (!CheckPathsDiffer(newPath, installedPath))
        return false;
    if (fileType == 0) {
        // The installed path goes first here, the reverse of CheckPathsDiffer, and the two version
        // bytes follow the same order. The bytes are filled for the captions below and for
        // PrepareComparison.
        if (!CheckDatVersions(installedPath, newPath, Kind, ProgramVersionText(), CurVersionByte,
                              NewVersionByte))
            return false;
        if (NewVersionByte != 0)
            NewCaption += QStringLiteral(" (версия - ") + QString::number(NewVersionByte) + QLatin1Char(')');
        if (CurVersionByte != 0)
            CurCaption += QStringLiteral(" (версия - ") + QString::number(CurVersionByte) + QLatin1Char(')');
    } else if (IsDatMasterKind(Kind)) {
        // Beside a configuration the new version is still a DAT file of the
        // kind: a wrong one is refused here, in one box, before it is read.
        std::uint8_t newVersion = 0;
        if (!CheckNewDatFile(newPath, Kind, newVersion))
            return false;
    }

    // Placed after the last refusal, so a run stopped by a check leaves the caption, the commands
    // and the header as they were.
    Caption += QStringLiteral(" - ") + title;
    Commands.SetVisible(WbCmd::Move, false);
    DiffHeader << QStringLiteral("--- Сравнение описаний - ") + title + QStringLiteral(" ---");
    DiffHeader << QStringLiteral("Новая версия - ") + newPath << QStringLiteral("Обновляемая версия - ") + installedPath
                  << QString(75, QLatin1Char('-')) << QString();
    NewPath = newPath;
    CurPath = installedPath;
    emit Changed();
    return true;
}

// Puts the date key in front of the object's name and lets the list sort itself by the result.
// With equal dates the names decide, because the key has a fixed length for parsed and empty
// dates.
void TWorkbench::SortObjects(TObjectList* objects, bool isNewVersion)
{
    if (!objects)
        return;
    // Sorting is off while the texts are rewritten, so that index i keeps naming the same object
    // through the loop.
    objects->SetSorted(false);
    for (int i = 0; i < objects->Count(); ++i) {
        const QString s = GetValueSort(objects, i, isNewVersion);
        // The sort value is "name;date". Without a semicolon the whole text is the name, and the
        // empty date sends the object to the end.
        const qsizetype semi = s.indexOf(QLatin1Char(';'));
        const QString name = semi < 0 ? s : s.left(semi);
        const QString date = semi < 0 ? QString() : s.mid(semi + 1);
        objects->SetText(i, SortKeyOfDate(date) + name);
    }
    objects->SetSorted(true);
}

// After the user has narrowed one list, removes from the other the objects that have no partner in
// it. Here c is the list chosen from and o the one to be trimmed; SelFromNew tells which is which,
// and must be the same as when the chooser was filled.
void TWorkbench::ApplyObjectSelection()
{
    const bool fromNew = UpgradeSettings() && UpgradeSettings()->SelFromNew;
    TObjectList* c = fromNew ? NewObjects : CurObjects;
    TObjectList* o = fromNew ? CurObjects : NewObjects;
    // These kinds are paired by their action text and not by position, so neither list needs an
    // order. An object without a text counts as empty and pairs with another empty one.
    if (KindTraits(Kind).PairsByAction) {
        TMasterOperations* ops = MasterOperations(Kind);
        auto text = [&](const TObjectHandle& obj) {
            std::optional<QString> t = ops ? ops->ActionText(*this, obj) : std::nullopt;
            return t.value_or(QString());
        };
        std::vector<char> paired(static_cast<std::size_t>(o->Count()), 0);
        for (int i = 0; i < c->Count(); ++i) {
            const QString t = text(c->Object(i));
            for (int j = 0; j < o->Count(); ++j) {
                // A partner is used once: two chosen objects with the same text need two objects
                // on the other side, and a third one there is deleted.
                if (!paired[static_cast<std::size_t>(j)] && text(o->Object(j)) == t) {
                    paired[static_cast<std::size_t>(j)] = 1;
                    break;
                }
            }
        }
        // Deleting from the end keeps the remaining indexes in step with the marks in paired.
        for (int j = o->Count() - 1; j >= 0; --j) {
            if (!paired[static_cast<std::size_t>(j)])
                o->Delete(j);
        }
        return;
    }
    int pos = 0;
    for (int i = 0; i < c->Count(); ++i) {
        while (pos < o->Count()) {
            // The answer 1 means a pair: the object is kept and both sides move on. With 0 the
            // chosen object has no partner, and the same position waits for the next one.
            // Otherwise the other object is deleted. With B and D chosen against A, B, C, D, the
            // answers 2, 1, 2, 1 delete A and C and keep B and D.
            const int order = SyncObj(c->Object(i), o->Object(pos), o->Text(pos), c->Text(i));
            if (order == 0)
                break;
            if (order == 1) {
                ++pos;
                break;
            }
            o->Delete(pos);
        }
    }
    // What lies beyond the last pair was not matched by a chosen object and goes as well.
    while (o->Count() > pos)
        o->Delete(pos);
    if (TMasterOperations* ops = MasterOperations(Kind))
        ops->AfterObjectSelection(*this);
}

// Walks both lists in step and finds pairs that are equal as whole objects. With ViewDiff on, such
// pairs leave both lists before the trees are loaded; otherwise they stay and their texts are
// noted in SkipObjects. Since pos only moves forward, both lists must have the order SyncObj
// expects.
void TWorkbench::SkipEqualObjects()
{
    // SelFromNew is forced on for some kinds during this walk only. Both the normal end and the
    // catch block restore it, so the user's own choice survives an exception.
    const bool savedFromNew = UpgradeSettings() ? UpgradeSettings()->SelFromNew : false;
    if (KindTraits(Kind).EqualObjectsFromNew && UpgradeSettings())
        UpgradeSettings()->SelFromNew = true;
    try {
        const bool viewDiff = UpgradeSettings() && UpgradeSettings()->ViewDiff;
        // Equal pairs are marked and dropped together at the end: deleting
        // each one at once moved the rest of both lists every time.
        std::vector<char> dropNew, dropCur;
        if (viewDiff) {
            // The marks are indexed by the positions at the start, so nothing may be deleted from
            // either list until DeleteMarked runs.
            dropNew.assign(static_cast<std::size_t>(NewObjects->Count()), 0);
            dropCur.assign(static_cast<std::size_t>(CurObjects->Count()), 0);
        }
        int pos = 0;
        for (int n = 0; n < NewObjects->Count(); ++n) {
            while (pos < CurObjects->Count()) {
                const int r = SyncObj(NewObjects->Object(n), CurObjects->Object(pos), CurObjects->Text(pos),
                                      NewObjects->Text(n));
                if (r == 0)
                    break;
                // The installed object has no partner here, so it is passed over and the same new
                // object is tried against the next one. With 0 it is the new object that has none,
                // and pos stays.
                if (r == 2) {
                    ++pos;
                    continue;
                }
                const bool equal = ObjIsEqu(NewObjects->Object(n), CurObjects->Object(pos), CurObjects->Text(pos),
                                            NewObjects->Text(n));
                if (equal) {
                    const QString shown = AddText(NewObjects->Object(n), NewObjects->Text(n));
                    if (viewDiff) {
                        dropNew[static_cast<std::size_t>(n)] = 1;
                        dropCur[static_cast<std::size_t>(pos)] = 1;
                    } else {
                        SkipObjects << shown;
                    }
                }
                // A pair uses up both objects, equal or not, so the position moves on before the
                // next new object.
                ++pos;
                break;
            }
        }
        if (viewDiff) {
            NewObjects->DeleteMarked(dropNew);
            CurObjects->DeleteMarked(dropCur);
        }
        DeleteDopObj();
    } catch (...) {
        if (UpgradeSettings())
            UpgradeSettings()->SelFromNew = savedFromNew;
        throw;
    }
    if (UpgradeSettings())
        UpgradeSettings()->SelFromNew = savedFromNew;
}

// Expects both object lists to be loaded. Returns false when the user cancels the chooser, stops
// the work, or a tree does not load; the lists may have been narrowed by then.
bool TWorkbench::PrepareComparison()
{
    TCfgUpgrade* s = UpgradeSettings();
    const TKindTraits& traits = KindTraits(Kind);
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        const std::optional<QString> newType = ops->DatabaseTypeCaption(*this, true);
        const std::optional<QString> curType = ops->DatabaseTypeCaption(*this, false);
        // One known database type is enough to rebuild both captions from the start, replacing the
        // version text SelectVersions appended. VersionCaption adds the version again, so it is
        // not lost or shown twice.
        if (newType || curType) {
            NewCaption = VersionCaption(QStringLiteral("Новая версия"), NewVersionByte, newType);
            CurCaption = VersionCaption(QStringLiteral("Обновляемая версия"), CurVersionByte, curType);
        }
    }
    if (s && s->SelList && !traits.TableKept) {
        TSelObjComp chooser(Owner, Kind);
        if (traits.ChooserDescribes && !traits.FixedOrder)
            chooser.Choice.NaimComp = [this](const QString& alias, const TObjectHandle& object) {
                return NaimComp(alias, object);
            };
        // Must be the same list that ApplyObjectSelection takes as the chosen one, so both read
        // SelFromNew.
        chooser.Fill(s->SelFromNew ? NewObjects : CurObjects);
        const bool ok = ExecModal(chooser) == QDialog::Accepted;
        if (ok)
            ApplyObjectSelection();
        // Runs after a cancel too, and only after ApplyObjectSelection has finished with the
        // chosen objects.
        chooser.FreeItems();
        if (!ok)
            return false;
    }
    if (traits.SkipsEqualObjects)
        SkipEqualObjects();

    // Cleared before the wait message opens, since a stop left from earlier work would make the
    // following steps give up at once.
    WaitClick().Stopped = false;
    WaitClick().Question = QStringLiteral("Вы действительно хотите прервать обработку?");
    PushWaitMessage(QStringLiteral("Подготовка к обновлению..."), MainWindow(), WaitClick().GetCancelHandler(1));
    // Shows the name of the next step and answers whether to go on, so a stop by the user takes
    // effect between steps.
    auto step = [](const QString& text) {
        WaitMessage(text, WAIT_STATUS);
        return !WaitClick().Stopped;
    };

    step(QStringLiteral("загрузка файла новой версии"));
    // The same name is pointed at the new file for this tree and at the installed file for the
    // next one, so the two registrations must stay directly before their own LoadTree calls.
    if (traits.LoadedDatName)
        RegisterDatFilePath(QString::fromLatin1(traits.LoadedDatName), NewPath);
    // Sorting rewrites the objects' texts, so it comes after the pairing above, which compares
    // those texts, and before the tree is built from the list.
    if (s && s->IsSupervisor && s->SortTree == 1)
        SortObjects(NewObjects, true);
    if (!LoadTree(tvNew, NewObjects, false))
        return false;

    if (!step(QStringLiteral("загрузка файла обновляемой версии")))
        return false;
    if (traits.LoadedDatName)
        RegisterDatFilePath(QString::fromLatin1(traits.LoadedDatName), CurPath);
    if (s && s->IsSupervisor && s->SortTree == 1)
        SortObjects(CurObjects, false);
    if (!LoadTree(tvCur, CurObjects, true))
        return false;

    if (CurPath.toUpper().contains(QStringLiteral(".CFG")))
        CurPathShown += QStringLiteral("  Текущий приоритет: ") + QString::number(CfgPriority);

    if (s) {
        if (EndsWithFirst(NewPath.toLower(), QStringLiteral(".dat")))
            ReadOwnPriority(NewPath, s->NewPriority);
        // For a configuration the priority is the one from the dialog or from FindPriorityFile;
        // for a DAT file it is read from the file, and a file without one leaves the setting as it
        // was.
        const QString cur = CurPath.toLower();
        if (EndsWithFirst(cur, QStringLiteral(".dat")))
            ReadOwnPriority(CurPath, s->CurPriority);
        else if (cur.endsWith(QStringLiteral(".cfg")))
            s->CurPriority = static_cast<std::uint8_t>(CfgPriority & 0xFF);
    }

    if (!step(QStringLiteral("сравнение")))
        return false;
    CompareNodes(tvNew, nullptr, true, IsObjectLevelKind(Kind), false, nullptr, tvCur);
    // The comparison can be stopped midway, so the flag is tested again before its result is used.
    if (WaitClick().Stopped)
        return false;

    if (!step(QStringLiteral("настройка")))
        return false;
    ClearNewSubtrees(tvCur, nullptr);
    Commands.SetEnabled(WbCmd::HideIdentical, !traits.FixedOrder);

    if (s && s->ViewDiff && !traits.FixedOrder) {
        if (!step(QStringLiteral("удаление одинаковых")))
            return false;
        HideIdentical();
        // With ViewDiff the identical nodes have just been hidden, so the command would have
        // nothing left to do.
        Commands.SetEnabled(WbCmd::HideIdentical, false);
        ClearEmptySidePanes();
    }
    if (!step(QStringLiteral("установка счетчиков")))
        return false;
    // Comes after the hiding, so that the counters are set from the trees as they will be shown.
    UpdateCounters();
    WaitMessage(QString(), WAIT_MESSAGE, true);
    emit Changed();
    return true;
}

// Loads the new version, then the installed one; the third argument of LoadVersion tells them
// apart. Needs NewPath and CurPath to be set. A kind without registered operations ends with an
// exception, not with false.
bool TWorkbench::LoadVersions()
{
    TMasterOperations* ops = MasterOperations(Kind);
    if (!ops)
        throw Exception(QStringLiteral("«%1» в этой сборке программы недоступен.").arg(MasterCaption(Kind)));
    TWaitBox wait(QStringLiteral("Подготовка к обновлению..."), {}, MainWindow());
    wait.SetStatus(QStringLiteral("Инициализация"));
    ops->LoadVersion(*this, false, NewPath, false);
    // Decided before FindPriorityFile receives CurPath as its last argument, so the flag speaks of
    // the path the user chose, whatever that call leaves there.
    const bool configuration = CurPath.toUpper().contains(QStringLiteral(".CFG"));
    if (configuration)
        FindPriorityFile(CurPath, Kind, MasterFromCfg, CfgPriority, CurPath);
    try {
        ops->LoadVersion(*this, true, CurPath, configuration);
    } catch (const EVersionNotLoaded& e) {
        // The wait messages are taken down before the box opens. Only EVersionNotLoaded from the
        // installed version ends here with false; other exceptions, and those from loading the new
        // version, go to the caller.
        wait.PopAll();
        ShowMessageBox(e.Message(), QString(), MB_OK);
        return false;
    }
    return true;
}

bool TWorkbench::SelectKindVersions(QString& newPath, QString& installedPath)
{
    const TKindDescriptor* kind = FindKind(Kind);
    // A kind that is not registered, or has no run title of its own, is named by its general
    // caption.
    const QString title = kind && !kind->RunTitle.isEmpty() ? kind->RunTitle : MasterCaption(Kind);
    return SelectVersions(title, MasterDefaultDatFile(Kind), newPath, installedPath);
}

bool TWorkbench::PrepareRun(const QString& chosenNew, const QString& chosenInstalled)
{
    // Local copies, because the selection writes the user's final paths back into its arguments
    // while the given ones are constant.
    QString newPath = chosenNew;
    QString installedPath = chosenInstalled;
    if (!SelectKindVersions(newPath, installedPath))
        return false;
    NewPath = newPath;
    CurPath = installedPath;
    // The comparison is prepared only if both versions were loaded, since it reads the object
    // lists straight away.
    return LoadVersions() && PrepareComparison();
}

void RunDatMaster(MasterKind kind, const QString& newPath, const QString& installedPath)
{
    // The lambda refers to the caller's path strings, so it may be called only while RunDatMaster
    // is still running.
    RunUpgradeMaster(kind, [&](IMasterRun& run) { return run.PrepareRun(newPath, installedPath); });
}
