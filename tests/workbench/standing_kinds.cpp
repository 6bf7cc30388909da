// The frame's tests run the frame as the landed masters drive it: the kinds
// they use stand registered with the traits and captions those masters give
// them (the masters are above this folder and not linked here).
#include "TestKinds.h"

#include "workbench/MasterDispatch.h"

namespace {

// What the update-object kinds answer while no update object runs: their
// objects belong to the run.
struct TIdleUpdateKind : TMasterOperations {
    // True reports the deletion as handled, so TWorkbench::DeleteObj shows no placeholder message
    // for these kinds, while Conf, which has no operations here, does show one.
    bool DeleteObj(IMasterContext&) override { return true; }
};

// Initialising this constant runs the lambda at program start-up, so the kinds are registered
// without a test having to call anything. Each add call builds a descriptor and hands it to
// AddStandingKind; the workbench then reads the traits to decide what a kind may do. The stored
// true has no other use.
const bool Registered = [] {
    // The descriptors keep a plain pointer to this object, so it is static and outlives the
    // lambda.
    static TIdleUpdateKind idle;
    auto add = [](MasterKind id, const char* caption, TKindTraits traits, TMasterOperations* ops = nullptr) {
        TKindDescriptor d;
        d.Id = id;
        d.Caption = QString::fromUtf8(caption);
        d.Traits = traits;
        d.Operations = ops;
        AddStandingKind(std::move(d));
    };
    // Designated initialisers have to follow the member order of TKindTraits, and a trait left out
    // keeps its default. DefersSave stands only here and for Tf: for other kinds AddNodeData
    // passes saveNow on as true even when the caller gave false.
    add(Tbl, "Мастер таблиц",
        {.ObjectLevel = true, .Stamped = true, .DefersSave = true, .TrustsReplace = true, .Movable = true,
         .SkipsEqualObjects = true, .ComparesDbms = true});
    // Without TrustsReplace a false answer from the kind's ReplaceNodeData reaches the caller as
    // true; KindAnswersAreHandedOnOnlyWhereTheKindDecides relies on this difference from Tbl.
    add(Tf, "Мастер табличных форм",
        {.ObjectLevel = true, .Stamped = true, .DefersSave = true, .Movable = true, .SkipsEqualObjects = true});
    add(Menu, "Администратор меню",
        {.Movable = true, .FixedOrder = true, .MenuDialog = true, .FileFilterEntry = 2, .DataFileFromMaster = true});
    add(Tt, "Менеджер типов таблиц", {.Stamped = true, .Movable = true, .ChoosesFileType = false});
    add(EMOM, "Эталонный массив ОМ",
        {.ObjectLevel = true, .Movable = true, .SkipsEqualObjects = true, .EqualObjectsFromNew = true,
         .ChoosesFileType = false, .SortableList = false, .LoadedDatName = "MASOB.DAT"});
    // Shares the data file name with EMOM, but has neither ObjectLevel nor the skipping of equal
    // objects.
    add(BMOM, "Базовый массив ОМ",
        {.Movable = true, .ChoosesFileType = false, .SortableList = false, .LoadedDatName = "MASOB.DAT"});
    add(Rep, "Мастер отчетов",
        {.ObjectLevel = true, .Stamped = true, .TrustsReplace = true, .Movable = true, .SkipsEqualObjects = true,
         .ComparerExtension = ".txt"});
    add(Qry, "Мастер запросов",
        {.ObjectLevel = true, .Stamped = true, .TrustsReplace = true, .Movable = true, .SkipsEqualObjects = true,
         .ComparerExtension = ".sql", .FileFilterEntry = 3, .ChooserGroups = true});
    add(BP, "Мастер бизнес-процедур", {.Stamped = true, .Movable = true, .ComparerExtension = ".vb"});
    add(Scr, "Мастер экранных форм",
        {.ObjectLevel = true, .LazyContent = true, .Stamped = true, .TrustsReplace = true, .Movable = true,
         .SkipsEqualObjects = true});
    add(Prn, "Мастер печатных форм", {.Stamped = true, .TrustsReplace = true, .Movable = true, .ChoosesFileType = false});
    // Not Movable, so EnableMove(true) leaves the Move command disabled; the same holds for BegAct
    // and EndAct below.
    add(Conf, "Мастер настроек рабочего места",
        {.ChoosesFileType = false, .SortableList = false, .ChooserDescribes = false});
    for (MasterKind k : {BegAct, EndAct})
        add(k, k == BegAct ? "Мастер подготовительных действий" : "Мастер заключительных действий",
            {.Stamped = true, .FileFilterEntry = 2, .ChooserDescribes = false, .PairsByAction = true});
    add(RO, "Менеджер ролей", {.Stamped = true, .Movable = true, .ChoosesFileType = false});
    for (MasterKind k : {LockOper, LockObj, LockList})
        add(k, "",
            {.ObjectLevel = true, .TableKept = true, .TrustsReplace = true, .LoaderDecides = true,
             .ReleasesHidden = k == LockOper, .KeepsObjectLists = false});
    // Both kinds share the one idle object. LoaderDecides, here and for the lock kinds, lets a
    // false from LoadTree through to the caller.
    for (MasterKind k : {Mirrors, Tabtran})
        add(k, "",
            {.ObjectLevel = true, .TableKept = true, .UpdateObject = true, .TrustsReplace = true,
             .LoaderDecides = true, .KeepsChildrenOnReplace = true, .ReleasesHidden = true,
             .KeepsObjectLists = false, .ProtocolOnShow = true},
            &idle);
    add(LFun, "",
        {.ObjectLevel = true, .TableKept = true, .TrustsReplace = true, .KeepsChildrenOnReplace = true,
         .ProtocolOnShow = true});
    add(LAct, "", {.ObjectLevel = true, .TableKept = true, .TrustsReplace = true, .ProtocolOnShow = true});
    return true;
}();

} // namespace
