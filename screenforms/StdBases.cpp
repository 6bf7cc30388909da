/*
 * Defines the constructors of the standard bases, each of which hands a fixed set of values to
 * TMBase and does nothing more. One macro builds all but TMBaseControl, which is written out
 * because it takes a control description from its caller. A base is thus data in constructor form:
 * to change its name, texts, table type or actions, change its entry here.
 */
#include "screenforms/StdBases.h"

namespace {
// The table type shared by the document bases. It is a global filled at start-up, so bases are to
// be constructed after this file's globals exist.
const QString Ree = QStringLiteral("REE");
}

// The class must also be declared in the header, and name, caption, description and kind must be
// string literals, as QStringLiteral requires. The valid and spr arguments are pasted into the
// constructor, so a "new" there runs for each object built and two bases do not share an action.
// The first of the three closing nullptr is the control description that TMBaseControl fills.
#define TALVEK_BASE(Class, type, name, caption, description, kind, tableType, valid, spr) \
    Class::Class() \
        : TMBase(type, QStringLiteral(name), QStringLiteral(caption), QStringLiteral(description), \
                 QStringLiteral(kind), tableType, valid, spr, nullptr, nullptr, nullptr) \
    { \
    }

// The name differs from base to base, while the kind may repeat: TYP_D and T_OSN both use
// MSTDOCTYPE, NOM_D and N_OSN both MSTDOCNUM. The kind is therefore not enough to tell two bases
// apart.
TALVEK_BASE(TMBasePlainText, vtText, "PLTEXT", "Просто Текст", "Просто текст. Никаких проверок и подбора",
            "MSTPLAINTEXT", QString(), nullptr, nullptr)
TALVEK_BASE(TMBasePlainNum, vtNumber, "PLNUM", "Просто Дробное число",
            "Просто Дробное число. Никаких проверок и подбора", "MSTPLAINNUM", QString(), nullptr, nullptr)
TALVEK_BASE(TMBasePlainInt, vtInteger, "PLINT", "Просто Целое число", "Просто Целое число. Никаких проверок и подбора",
            "MSTPLAININT", QString(), nullptr, nullptr)
TALVEK_BASE(TMBasePlainBool, vtLogical, "PLBOOL", "Просто Логическое значение",
            "Просто Логическое значение. Никаких проверок и подбора", "MSTPLAINBOOL", QString(), nullptr, nullptr)
TALVEK_BASE(TMBasePlainDate, vtDate, "PLDATE", "Просто Дата", "Просто Дата. Никаких проверок и подбора",
            "MSTPLAINDATE", QString(), nullptr, new TDateSpr)
TALVEK_BASE(TMBaseDocType, vtInteger, "TYP_D", "Тип документа",
            "Тип документа, Подбираетя свободный и проверяется по справочнику \"Виды документов\"", "MSTDOCTYPE",
            Ree, new TDocTypeValid, new TDocTypeSpr)
TALVEK_BASE(TMBaseDocNum, vtText, "NOM_D", "Номер документа",
            "Номер документа, Подбираетя свободный и проверяется по одному из реестров", "MSTDOCNUM", Ree,
            new TDocNumValid, new TDocNumSpr)
TALVEK_BASE(TMBaseOsnType, vtInteger, "T_OSN", "Тип документа-2",
            "Тип документа. Выбирается и проверяется по справочнику \"Виды документов\"", "MSTDOCTYPE", Ree,
            new TOsnTypeValid, new TOsnTypeSpr)
TALVEK_BASE(TMBaseOsnNum, vtText, "N_OSN", "Номер документа-2",
            "Номер документа, выбирается и проверяется по одному из реестров", "MSTDOCNUM", Ree, new TOsnNumValid,
            new TOsnNumSpr)
TALVEK_BASE(TMBaseDate, vtDate, "DATA_D", "Дата документа", "Дата документа", "MSTDATE", Ree, nullptr, new TDateSpr)
TALVEK_BASE(TMBaseSum_D, vtNumber, "SUM_D", "Сумма без налога", "Сумма по документу без учета налога", "", Ree,
            new TSum_DValid, nullptr)
TALVEK_BASE(TMBaseSum_DN, vtNumber, "SUM_DN", "Сумма с налогом", "Сумма по документу c учетом налога", "", Ree,
            new TSum_DNValid, nullptr)
TALVEK_BASE(TMBaseSum_NDS, vtNumber, "SUM_NDS", "Сумма налога", "Сумма налога по документу", "", Ree,
            new TSum_NDSValid, nullptr)
TALVEK_BASE(TMBaseCod1, vtInteger, "COD1", "Код партнера",
            "Код партнера. Выбирается и проверяется по \"Справочнику партнеров\"", "MSTCOD1", Ree, new TCod1Valid,
            new TCod1Spr)
TALVEK_BASE(TMBaseGrid, vtGridPlace, "GRID", "Таблица", "Таблица базы данных", "MSTGRID", QString(), nullptr, nullptr)
TALVEK_BASE(TMBaseVid_pr_d, vtInteger, "KOD_PR_D", "Вид произв. деятельности", "Вид производственной деятельности",
            "MSTVID_PR_D", QString(), new TVid_pr_dValid, new TVid_pr_dSpr)
TALVEK_BASE(TMBaseVid_rab, vtInteger, "KOD_RAB", "Вид работ", "Вид работ", "MSTVID_RAB", QString(), new TVid_rabValid,
            new TVid_rabSpr)
TALVEK_BASE(TMBaseOtdel, vtText, "OTDEL", "Подразделение", "Подразделение предприятия", "MSTOTDEL", QString(),
            new TOtdelValid, new TOtdelSpr)
#undef TALVEK_BASE

TMBaseControl::TMBaseControl(TWizCtlInfo* ctlInfo)
    : TMBase(vtInteger, QStringLiteral("CONTROL"), QStringLiteral("Направление платежа"),
             QStringLiteral("Направление платежа"), QStringLiteral("MSTCONTROL"), Ree, nullptr, nullptr, ctlInfo,
             nullptr, nullptr)
{
}
