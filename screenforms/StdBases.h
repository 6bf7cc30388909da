#pragma once
// The standard base kinds that "MASOB.DAT" of an installation is expected to
// hold, with their standard actions. Each adds nothing to its parent but the
// fixed values of its constructor.
#include "screenforms/MBases.h"

#define TALVEK_STD_VALID(Class, function) \
    struct Class : TMValid { \
        Class() : TMValid(QStringLiteral(function), QString(), false) {} \
    };
#define TALVEK_STD_SPR(Class, function, module, hint) \
    struct Class : TMSpr { \
        Class() : TMSpr(QStringLiteral(function), QStringLiteral(module), QStringLiteral(hint)) {} \
    };

TALVEK_STD_VALID(TDocTypeValid, "TDocTypeValidaction")
TALVEK_STD_SPR(TDocTypeSpr, "TDocTypeSpraction", "", "")
TALVEK_STD_VALID(TDocNumValid, "TDocNumValidaction")
TALVEK_STD_SPR(TDocNumSpr, "TDocNumSpraction", "", "Подбор")
TALVEK_STD_SPR(TDateSpr, "TDateSpraction", "", "")
TALVEK_STD_VALID(TSum_DValid, "TSum_DValidaction")
TALVEK_STD_VALID(TSum_DNValid, "TSum_DNValidaction")
TALVEK_STD_VALID(TSum_NDSValid, "TSum_NDSValidaction")
TALVEK_STD_VALID(TOsnTypeValid, "TOsnTypeValidaction")
TALVEK_STD_SPR(TOsnTypeSpr, "TOsnTypeSpraction", "REE.DLL", "")
TALVEK_STD_VALID(TOsnNumValid, "TOsnNumValidaction")
TALVEK_STD_SPR(TOsnNumSpr, "TOsnNumSpraction", "", "")
TALVEK_STD_VALID(TCod1Valid, "TCod1Validaction")
TALVEK_STD_SPR(TCod1Spr, "TCod1Spraction", "", "")
TALVEK_STD_VALID(TVid_pr_dValid, "TVid_pr_dValidaction")
TALVEK_STD_SPR(TVid_pr_dSpr, "TVid_pr_dSpraction", "", "")
TALVEK_STD_VALID(TVid_rabValid, "TVid_rabValidaction")
TALVEK_STD_SPR(TVid_rabSpr, "TVid_rabSpraction", "", "")
TALVEK_STD_VALID(TOtdelValid, "TOtdelValidaction")
TALVEK_STD_SPR(TOtdelSpr, "TOtdelSpraction", "", "")
#undef TALVEK_STD_VALID
#undef TALVEK_STD_SPR

// A standard base: its value type, texts and actions; no F7 or
// initialisation action.
#define TALVEK_STD_BASE(Class) \
    class Class : public TMBase { \
    public: \
        Class(); \
    };
TALVEK_STD_BASE(TMBasePlainText)
TALVEK_STD_BASE(TMBasePlainNum)
TALVEK_STD_BASE(TMBasePlainInt)
TALVEK_STD_BASE(TMBasePlainBool)
TALVEK_STD_BASE(TMBasePlainDate)
TALVEK_STD_BASE(TMBaseDocType)
TALVEK_STD_BASE(TMBaseDocNum)
TALVEK_STD_BASE(TMBaseOsnType)
TALVEK_STD_BASE(TMBaseOsnNum)
TALVEK_STD_BASE(TMBaseDate)
TALVEK_STD_BASE(TMBaseSum_D)
TALVEK_STD_BASE(TMBaseSum_DN)
TALVEK_STD_BASE(TMBaseSum_NDS)
TALVEK_STD_BASE(TMBaseCod1)
TALVEK_STD_BASE(TMBaseGrid)
TALVEK_STD_BASE(TMBaseVid_pr_d)
TALVEK_STD_BASE(TMBaseVid_rab)
TALVEK_STD_BASE(TMBaseOtdel)
#undef TALVEK_STD_BASE

// The payment direction; the only standard base with a control description.
class TMBaseControl : public TMBase {
public:
    explicit TMBaseControl(TWizCtlInfo* ctlInfo);
};
