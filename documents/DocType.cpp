/*
 * Turns a row of the document type table into a TReeInfo and answers two questions about types:
 * what one code means, and which codes a register keeps. Reading by code looks up the table's
 * description under "SPR_DOK", queries the one row, copies it column by column through tables of
 * member pointers and then applies the caller's register demand. A code of 0 takes the record from
 * the user's choice instead of the query, but ends in the same check. Failures caught here are
 * shown to the user and come back as false.
 */
#include "documents/DocType.h"

#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "database/KQuery.h"
#include "documents/SqlNames.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <utility>

namespace {

using TIntMember = int32_t TReeInfo::*;
using TTextMember = QString TReeInfo::*;
using TDateMember = TNullDate TReeInfo::*;

// Column names paired with the members that receive them, split by value type because a pointer to
// member has one fixed type. A new integer column needs both a member and an entry here, otherwise
// its value is dropped without notice.
const std::pair<const char*, TIntMember> kIntColumns[] = {
    {"TIP", &TReeInfo::TIP},           {"SROK_XR", &TReeInfo::SROK_XR},   {"N_POS", &TReeInfo::N_POS},
    {"COPIES", &TReeInfo::COPIES},     {"WHERE_OPL", &TReeInfo::WHERE_OPL}, {"WHERE_BOOK", &TReeInfo::WHERE_BOOK},
    {"SKL_OTN", &TReeInfo::SKL_OTN},   {"USA_OTN", &TReeInfo::USA_OTN},   {"TYP_OSN", &TReeInfo::TYP_OSN},
    {"VOZM_GUR", &TReeInfo::VOZM_GUR}, {"S_VKURS", &TReeInfo::S_VKURS},   {"AVANSES", &TReeInfo::AVANSES},
    {"FILL_NPP", &TReeInfo::FILL_NPP}, {"RESTRICT_MASTER", &TReeInfo::RESTRICT_MASTER},
    {"RESTRICT_SLAVE", &TReeInfo::RESTRICT_SLAVE},
};

const std::pair<const char*, TDateMember> kDateColumns[] = {
    {"N_DATE", &TReeInfo::N_DATE},
    {"BANEDITDATE", &TReeInfo::BANEDITDATE},
};

// Builds the column name and the member pointer from one identifier, so the two cannot drift
// apart; a text member must therefore be spelled exactly like its column.
#define TEXT_COLUMN(name) {#name, &TReeInfo::name}
const std::pair<const char*, TTextMember> kTextColumns[] = {
    TEXT_COLUMN(NAME_D),     TEXT_COLUMN(NAME_R),      TEXT_COLUMN(NAME_SD),     TEXT_COLUMN(N_START),
    TEXT_COLUMN(D_LEVEL),    TEXT_COLUMN(AUTO_OPL),    TEXT_COLUMN(AUTO_BOOK),   TEXT_COLUMN(N_GRUP),
    TEXT_COLUMN(N_TIME),     TEXT_COLUMN(PRINUD),      TEXT_COLUMN(ISTEXT),      TEXT_COLUMN(FORMAT),
    TEXT_COLUMN(AUTO_G_X),   TEXT_COLUMN(WHERE_KAS),   TEXT_COLUMN(WHERE_CH71),  TEXT_COLUMN(NAME_T),
    TEXT_COLUMN(NAME_F),     TEXT_COLUMN(N_XOZ),       TEXT_COLUMN(CONTROL),     TEXT_COLUMN(TFPERIOD),
    TEXT_COLUMN(NAME_REP),   TEXT_COLUMN(TFCHILDS),    TEXT_COLUMN(SUMMESTO),    TEXT_COLUMN(OTDMESTO),
    TEXT_COLUMN(TABMESTO),   TEXT_COLUMN(NEWDATE),     TEXT_COLUMN(AUTO_PRINT),  TEXT_COLUMN(TFORMS),
    TEXT_COLUMN(REETABLES),  TEXT_COLUMN(EDITREG),     TEXT_COLUMN(VIEWREG),     TEXT_COLUMN(REEPERIOD),
    TEXT_COLUMN(EMAILTEXT),  TEXT_COLUMN(RECIPIENT),   TEXT_COLUMN(CHECKSEND),   TEXT_COLUMN(MAILSEND),
    TEXT_COLUMN(AUTOSAVEPF), TEXT_COLUMN(AUTO_G_X_B),  TEXT_COLUMN(SUMMESTO_B),  TEXT_COLUMN(NO_OPLATA),
    TEXT_COLUMN(OTD_FIELD),  TEXT_COLUMN(OTD_FIELD2),  TEXT_COLUMN(BOOK_DATA_P), TEXT_COLUMN(BPADDPROV),
    TEXT_COLUMN(BPDELPROV),  TEXT_COLUMN(HELP_ID_TF),  TEXT_COLUMN(HELP_ID_SF),  TEXT_COLUMN(DATMESTO),
    TEXT_COLUMN(BPSFACTIVE), TEXT_COLUMN(BPTBFILLED),  TEXT_COLUMN(BPSFBSAVE),   TEXT_COLUMN(VALBOOK),
    TEXT_COLUMN(DATE_FIELD), TEXT_COLUMN(BPAFTERCRE),  TEXT_COLUMN(BPAFTERCHA),
};
#undef TEXT_COLUMN

// Bit 1 of the flags silences only these warnings; exceptions caught in ReadDocType are shown
// regardless.
void TypeWarning(const QString& text, int flags)
{
    if (!(flags & 1))
        ShowMessageBox(text, QStringLiteral(" "), MB_ICONEXCLAMATION);
}

// The register demand of the flags.
bool FinishDocType(const TReeInfo& info, int flags)
{
    // A NAME_R of nothing but blanks counts as no register. With flags 3 such a type is refused
    // without a message, with flags 2 the user is told, and with flags 0 it is accepted.
    if ((flags & 2) && info.NAME_R.trimmed().isEmpty()) {
        TypeWarning(info.NAME_D.trimmed() + QStringLiteral(" в реестрах не хранится"), flags);
        return false;
    }
    return true;
}

}  // namespace

// A full clear assigns a fresh record, so members added later are covered by their initializers.
// The partial one resets only what is listed, and texts and dates such as NAME_D or N_DATE keep
// their values.
void TReeInfo::Clear(bool everything)
{
    if (everything) {
        *this = TReeInfo();
        return;
    }
    TIP = SROK_XR = N_POS = COPIES = WHERE_OPL = WHERE_BOOK = SKL_OTN = USA_OTN = TYP_OSN = VOZM_GUR = S_VKURS = 0;
    CounterId = CounterBranch = MaxNumberLength = 0;
    LatestCounterDate.Clear();
}

void LoadDocType(TDataSet* dataSet, TReeInfo& info, const TTblInfo& description)
{
    // Columns the data set lacks leave their members untouched in the loop below, so the full
    // clear keeps values of a previously loaded type from surviving.
    info.Clear(true);
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField* field = dataSet->Fields(i);
        // Names are compared exactly, including case, and a column found in none of the three
        // tables is ignored.
        const QString name = field->FieldName();
        bool done = false;
        for (const auto& [column, member] : kIntColumns)
            if (!done && name == QLatin1String(column)) {
                // A null integer becomes 0 and a null text the empty string, so callers cannot
                // tell null from those values.
                info.*member = field->IsNull() ? 0 : field->AsInteger();
                done = true;
            }
        for (const auto& [column, member] : kDateColumns)
            if (!done && name == QLatin1String(column)) {
                info.*member = FieldAsDate(field);
                done = true;
            }
        for (const auto& [column, member] : kTextColumns)
            if (!done && name == QLatin1String(column)) {
                info.*member = field->IsNull() ? QString() : field->AsString();
                done = true;
            }
    }
    info.TableName = description.TableName;
    info.DatabaseName = description.DbAlias;
    // Must follow the loop: it needs the TIP just read, and the REETABLES text from the row is
    // what remains when the stored query gives no rows.
    LoadRegisterTables(info.REETABLES, info.TIP);
}

// The caller's code changes only when it came in as 0 and a type was chosen. On a cancelled choice
// it stays 0, and for an unknown code the record is left as it was, since loading starts only
// after a row is found.
bool ReadDocType(int& docType, int flags, TReeInfo& info)
{
    try {
        if (docType == 0) {
            int chosen = 0;
            if (ChooseDocType(chosen, info, nullptr, QString()) != 1)
                return false;
            // Assigned before the register check, so the chosen code comes back even when that
            // check then gives false.
            docType = chosen;
            return FinishDocType(info, flags);
        }
        const std::shared_ptr<TTblInfo> description = GlobalTblMan().GetTblInfo(QStringLiteral("SPR_DOK"));
        TKQuery query;
        query.DatabaseName = description->DbAlias;
        // The table name has to go into the text because SQL parameters can stand only for values;
        // the type code is bound as one.
        query.SetSQL(QStringLiteral("SELECT * FROM %1 WHERE TIP=:tip").arg(description->TableName));
        query.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, docType);
        query.Open();
        if (query.IsEmpty()) {
            TypeWarning(QStringLiteral("Неверный тип документа: ") + QString::number(docType), flags);
            return false;
        }
        LoadDocType(&query, info, *description);
        return FinishDocType(info, flags);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

// Extends the caller's list rather than replacing it: with "5" passed in and types 7 and 9 found,
// the result is "5,7,9". No matching types still give true with the list unchanged. An error
// during the loop leaves the codes appended so far in the list.
bool GetRegisterDocTypes(QString& list, const QString& registerAlias)
{
    try {
        const std::shared_ptr<TTblInfo> description = GlobalTblMan().GetTblInfo(QStringLiteral("SPR_DOK"));
        const TSqlNames names(*description);
        TKQuery query;
        query.DatabaseName = description->DbAlias;
        query.SetSQL(QStringList{QStringLiteral("SELECT ") + names.Column("TIP"),
                                 QStringLiteral("FROM ") + description->TableName,
                                 QStringLiteral("WHERE ") + names.Column("NAME_R") + QStringLiteral("=:name_r")});
        query.ParamByName(QStringLiteral("name_r"))->SetTyped(ftString, registerAlias);
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            // Testing the list itself, not the row position, puts the comma correctly both after
            // earlier contents and at the start of an empty list.
            if (!list.isEmpty())
                list += u',';
            list += query.Fields(0)->AsString();
        }
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
