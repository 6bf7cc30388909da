#pragma once
// The four global tables of the procedure language: functions, classes,
// constants and keywords. The procedure catalogue owns them for the life of
// the program; the built-in library registers its classes and functions here
// before the first procedure text is tokenised.
#include "procedures/BPKeyWords.h"
#include "procedures/BPObject.h"

#include <memory>
#include <vector>

struct TBPGlobalTables {
    T_StrRefHashTable<TFunction> Functions;
    T_StrRefHashTable<TClsHandle> Classes;
    TBPConstList Consts;
    TKeyWordList KeyWords;
    // The constants the program makes for itself (a data set's "@Temp"
    // storage): owned here, so that a data set closed after the catalogue
    // leaves none behind. Each lives no longer than its data set: one that
    // died without closing (or with its close handler replaced) leaves an
    // entry whose token has expired, and no later data set at that address
    // may find it.
    struct TOwnConst {
        QString Key;
        std::weak_ptr<const void> Alive;
        std::unique_ptr<TConst> Const;
    };
    std::vector<TOwnConst> OwnConsts;
};

// The tables of the program's procedure catalogue (GlobalBPMan), which is
// made on first use and takes them with it when DoneBPMan frees it.
TBPGlobalTables& BPGlobalTables();
// The same while the catalogue exists; none after DoneBPMan (a data set
// closing late must not make the catalogue again).
TBPGlobalTables* FindBPGlobalTables();
