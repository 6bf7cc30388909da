/* The wizard library's binary interfaces and the ones the program offers
 * it (conventions in ComponentAbi.h). The library is "TalvekWIZ.dll".
 *
 * The program's objects (descriptions, places, lists, ...) cross as handles:
 * opaque ids that the program maps to its objects, tagged with their class.
 * A handle the library does not hold, or one of another class, is refused
 * with E_INVALIDARG. Their contents are read and changed through the table
 * TalvekWizObjects, asked of the application object. */
#ifndef TALVEK_WIZARD_ABI_H
#define TALVEK_WIZARD_ABI_H

#include "components/ComponentAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TalvekHandleTag* TalvekHandle;

/* Classes of handles. */
enum {
    TALVEK_H_NONE = 0,
    TALVEK_H_LIST = 1,       /* texts, each with an object handle or none */
    TALVEK_H_TEXT = 2,       /* a text holder: an edit box's text */
    TALVEK_H_FONT = 3,       /* a font record */
    TALVEK_H_USERS = 4,      /* the user list: a list of USER */
    TALVEK_H_USER = 5,
    TALVEK_H_TABLE = 6,      /* a table description */
    TALVEK_H_FIELD = 7,      /* a field of a table description */
    TALVEK_H_TABLETYPE = 8,  /* a table-type description */
    TALVEK_H_TABLEFORM = 9,  /* a table-form description */
    TALVEK_H_BASE = 10,      /* a base of the common places */
    TALVEK_H_PLACE = 11,     /* a common place */
    TALVEK_H_GROUP = 12,     /* a group of common places */
    TALVEK_H_PLACENAME = 13, /* a place's name record */
    TALVEK_H_QUERY = 14,     /* a query description */
    TALVEK_H_PROCEDURE = 15  /* a business-procedure description */
};

/* Properties read and written through the table; a class answers those
 * that make sense for it, others E_INVALIDARG. */
enum {
    TALVEK_P_NAME = 1,       /* alias, login, name */
    TALVEK_P_GROUP = 2,      /* group; a user's roles joined with ";" */
    TALVEK_P_CAPTION = 3,    /* caption; a user's full name */
    TALVEK_P_DATABASE = 4,   /* a query's database alias */
    TALVEK_P_TEXT = 5,       /* SQL, procedure text, a text holder's text, a font's text form */
    TALVEK_P_CHANGED_BY = 6,
    TALVEK_P_CHANGED_AT = 7,
    TALVEK_P_FULL_NAME = 8,  /* GROUP@NAME of a place */
    TALVEK_P_VALUE = 9,      /* a place's value as text */
    TALVEK_P_BASE = 10,      /* a place name's base */
    TALVEK_P_TABLE_TYPE = 11,
    TALVEK_P_FIELD = 12,     /* the field a place is bound to; a field's column */
    TALVEK_P_KIND = 13,      /* int: a place's kind byte, a query's kind, a user's type */
    TALVEK_P_NUMBER = 14,    /* int: a place's number */
    TALVEK_P_PLACE = 15      /* the common place a table's field is bound to */
};

typedef struct TalvekWizObjects {
    /* The size of this table: an entry lies past it in an older program. */
    uint32_t Size;
    TalvekResult (*Kind)(TalvekHandle handle, int32_t* kind);
    /* LIST, TEXT, FONT or PLACENAME; the caller frees it. */
    TalvekResult (*Create)(int32_t kind, TalvekHandle* out);
    /* Frees what the caller owns; a lent handle is only forgotten. */
    TalvekResult (*Free)(TalvekHandle handle);
    TalvekResult (*GetText)(TalvekHandle handle, int32_t property, TalvekText* out);
    TalvekResult (*SetText)(TalvekHandle handle, int32_t property, const TalvekText* text);
    TalvekResult (*GetInt)(TalvekHandle handle, int32_t property, int32_t* out);
    TalvekResult (*SetInt)(TalvekHandle handle, int32_t property, int32_t value);
    /* Lists (LIST, USERS, a table's fields given by TABLE). */
    TalvekResult (*Count)(TalvekHandle list, int32_t* out);
    TalvekResult (*Item)(TalvekHandle list, int32_t index, TalvekText* text, TalvekHandle* object);
    TalvekResult (*Add)(TalvekHandle list, const TalvekText* text, TalvekHandle object);
    TalvekResult (*Clear)(TalvekHandle list);
} TalvekWizObjects;

/* IWizObjects {6B1F0C52-47A1-4F0E-9C43-0D2E8A5B7C11}, answered by the
 * application object: slot 3. */
typedef TalvekResult (*TalvekWizObjectsGetTable)(TalvekObject* self, const TalvekWizObjects** out);

/* ---- offered: Common::IAdmUser */
typedef TalvekResult (*TalvekAdmUserGetUsers)(TalvekObject* self, TalvekHandle* out);   /* 3 */
typedef TalvekResult (*TalvekNoArgs)(TalvekObject* self);                               /* IAdmUser 4 */
/* Common::IEventLog */
typedef TalvekResult (*TalvekEventLogWrite)(TalvekObject* self, const TalvekText* message); /* 3 */
/* MasOb::ITblMan */
typedef TalvekResult (*TalvekTblManSelectField)(TalvekObject* self, TalvekHandle table, TalvekHandle* out); /* 3 */
typedef TalvekResult (*TalvekTextToHandle)(TalvekObject* self, const TalvekText* text, TalvekHandle* out);
/* MasOb::ITTypeMan */
typedef TalvekResult (*TalvekGetInt)(TalvekObject* self, int32_t* out);
typedef TalvekResult (*TalvekIndexToHandle)(TalvekObject* self, int32_t index, TalvekHandle* out);
/* TableForm::ITfManager */
typedef TalvekResult (*TalvekTfSelect)(TalvekObject* self, void* owner, const TalvekText* selection,
                                       int32_t lookupOnly, const TalvekText* current, TalvekHandle* out); /* 3 */

/* Shapes shared by many slots below. */
typedef TalvekResult (*TalvekInText)(TalvekObject* self, const TalvekText* text);
typedef TalvekResult (*TalvekInHandle)(TalvekObject* self, TalvekHandle handle);
typedef TalvekResult (*TalvekOutHandle)(TalvekObject* self, TalvekHandle* out);
typedef TalvekResult (*TalvekOutText)(TalvekObject* self, TalvekText* out);
typedef TalvekResult (*TalvekOutFlag)(TalvekObject* self, uint8_t* out);
typedef TalvekResult (*TalvekInFlag)(TalvekObject* self, int32_t flag);
typedef TalvekResult (*TalvekOutObject)(TalvekObject* self, TalvekObject** out);
typedef TalvekResult (*TalvekTextOutFlag)(TalvekObject* self, const TalvekText* text, uint8_t* out);
typedef TalvekResult (*TalvekTextOutText)(TalvekObject* self, const TalvekText* text, TalvekText* out);
typedef TalvekResult (*TalvekHandleOutFlag)(TalvekObject* self, TalvekHandle handle, uint8_t* out);
typedef TalvekResult (*TalvekHandleOutHandle)(TalvekObject* self, TalvekHandle handle, TalvekHandle* out);
typedef TalvekResult (*TalvekHandleOutText)(TalvekObject* self, TalvekHandle handle, TalvekText* out);
typedef TalvekResult (*TalvekHandleOutInt)(TalvekObject* self, TalvekHandle handle, int32_t* out);
typedef TalvekResult (*TalvekHandleText)(TalvekObject* self, TalvekHandle handle, const TalvekText* text);

/* MasOb::IMBases: 3 FindBase TextToHandle, 4 GetTableTypeCount GetInt,
 * 6 FirstBase NoArgs, 7 NextBase OutHandle, 8 AddBase HandleOutFlag,
 * 9 DeleteBase TextOutFlag. */
typedef TalvekResult (*TalvekIndexOutText)(TalvekObject* self, int32_t index, TalvekText* out); /* 5 */

/* MasOb::IMasOb: 3 DeleteMesto InText, 4 AddMesto InHandle, 5 SeekGroup InText,
 * 6 FirstGroup and 7 NextGroup OutHandle, 8 FindGroup TextToHandle,
 * 9 SaveMesto and 10 SaveGroup InHandle, 12 RemoveMesto, 13 DeleteGroup and
 * 14 StartEnum InText, 15 NextMesto TextToHandle, 18 ReadMesto TextToHandle,
 * 20 CreateMasOb OutObject. */
typedef TalvekResult (*TalvekMasObFindMesto)(TalvekObject* self, const TalvekText* name, int32_t second,
                                             TalvekHandle* out);                                     /* 11 */
typedef TalvekResult (*TalvekMasObCreateMesto)(TalvekObject* self, TalvekHandle name, int32_t kind, int32_t number,
                                               TalvekHandle* out);                                   /* 16 */
typedef TalvekResult (*TalvekMasObCopyMesto)(TalvekObject* self, TalvekHandle place, int32_t kind,
                                             TalvekHandle* out);                                     /* 17 */
typedef TalvekResult (*TalvekMasObCreateGroup)(TalvekObject* self, const TalvekText* name, const TalvekText* caption,
                                               TalvekHandle* out);                                   /* 19 */

/* Query::IQueryManager {3F962858-9527-45EA-9E31-7159691CE2CF}; an in/out
 * text: the callee frees the caller's text through its Release before it
 * puts its own in place.
 * 3 GetState GetInt, 4 GetGroups OutHandle, 5 GetUsePriorities OutFlag,
 * 6 SetUsePriorities InFlag, 7 GetFileName OutText, 8 SetFileName InText,
 * 9 GetQueryList OutHandle, 10 Reload NoArgs, 11 GetDefaultFileName OutText,
 * 12 IsReadOnly HandleOutFlag, 13 AddQuery InHandle, 16 Contains HandleOutFlag,
 * 17 MoveToGroup HandleText, 19 DeleteGroup InText, 20 RemoveQuery, 22
 * SyncFields and 24 SyncParams and 25 CheckQuery InHandle, 27
 * AliasFromListText TextOutText, 32 ShowAllQueries NoArgs, 33 HasGroup
 * TextOutFlag, 34 CreateQueryInfo OutHandle, 35 CopyQueryInfo
 * HandleOutHandle, 36 GetFileOf HandleOutText, 37 GetPriorityOf
 * HandleOutInt, 39 GetTableFormCaption TextOutText, 40 CreateStandAlone
 * OutObject, 41 IsServerObjectCatalogue OutFlag. */
typedef TalvekResult (*TalvekReplace)(TalvekObject* self, int32_t newItem, TalvekHandle old, TalvekHandle info); /* 14 */
typedef TalvekResult (*TalvekStore)(TalvekObject* self, int32_t newItem, TalvekHandle info, TalvekHandle* out); /* 15 */
typedef TalvekResult (*TalvekFillGroupList)(TalvekObject* self, TalvekHandle list, const TalvekText* group,
                                            int32_t mode);                                          /* 18 */
typedef TalvekResult (*TalvekFillAliasList)(TalvekObject* self, TalvekHandle list, int32_t captions,
                                            int32_t markedOnly);                                    /* 21 */
typedef TalvekResult (*TalvekCreateServerObject)(TalvekObject* self, const TalvekText* database,
                                                 const TalvekText* text, const TalvekText* name, uint8_t* out); /* 23 */
typedef TalvekResult (*TalvekFillFieldList)(TalvekObject* self, const TalvekText* alias, TalvekHandle list,
                                            int32_t captions);                                      /* 26 */
typedef TalvekResult (*TalvekTestQuery)(TalvekObject* self, TalvekHandle info, int32_t flag, uint8_t* out); /* 28 */
typedef TalvekResult (*TalvekGetFromTables)(TalvekObject* self, const TalvekText* sql, TalvekHandle list); /* 29 */
typedef TalvekResult (*TalvekSetOrderBy)(TalvekObject* self, TalvekHandle lines, const TalvekText* order); /* 30 */
typedef TalvekResult (*TalvekSelectReport)(TalvekObject* self, const TalvekText* first, const TalvekText* second,
                                           const TalvekText* caption, TalvekText* alias, uint8_t* out); /* 31 */
typedef TalvekResult (*TalvekSyncFont)(TalvekObject* self, TalvekHandle font, const TalvekText* key,
                                       const TalvekText* description, int32_t save);                /* 38 */

/* BP::IBPManager: 3 Exists TextOutFlag, 6 FindProcedure TextToHandle, 7
 * FillGroupList, 8 DeleteGroup InText, 9 RemoveProcedure InHandle, 11 HasGroup
 * TextOutFlag, 12 Refresh NoArgs, 13 GetFileName OutText, 14 SetFileName
 * InText, 15 Contains HandleOutFlag, 16 CreateBPInfo OutHandle, 17 CopyBPInfo
 * HandleOutHandle, 18 IsReadOnly HandleOutFlag, 19 GetGroups OutHandle, 20
 * MoveToGroup HandleText, 21 AddProcedure InHandle, 22 GetFileOf
 * HandleOutText, 23 CreateStandAlone OutObject, 24 GetUsePriorities OutFlag,
 * 25 SetUsePriorities InFlag, 26 ShowAllProcedures NoArgs, 27 GetPriorityOf
 * HandleOutInt, 28 StoreProcedure Store, 29 SyncFontSetting SyncFont, 30
 * GetProcedureList OutHandle, 31 FillList InHandle; 32 is left empty; 33 and
 * 34 are the program's own. */
typedef TalvekResult (*TalvekSelectAlias)(TalvekObject* self, TalvekText* alias, uint8_t* out);       /* 4 */
typedef TalvekResult (*TalvekSelectProcedure)(TalvekObject* self, TalvekHandle* info, uint8_t* out); /* 5 */
typedef TalvekResult (*TalvekExecuteText)(TalvekObject* self, TalvekHandle arguments, const TalvekText* text,
                                          int32_t* out);                                             /* 10 */
typedef TalvekResult (*TalvekEditInWizard)(TalvekObject* self, TalvekText* alias, uint8_t* out);     /* 33 */
typedef TalvekResult (*TalvekEditInWizardInfo)(TalvekObject* self, const TalvekText* alias, TalvekHandle* out); /* 34 */

/* ---- made by the library
 * MasOb::IMasGUI: 3 EditBaseElements, 4 EditReferenceArray (NoArgs),
 * 5 EditTablePlaces (TABLE), 6 PickPlace (TEXT: the edit box's text). */
/* Query::IQueryManGUI: 3 OpenWizard. */
typedef TalvekResult (*TalvekGuiCatalogue)(TalvekObject* self, TalvekObject* catalogue);
typedef TalvekResult (*TalvekGuiSelectQuery)(TalvekObject* self, TalvekObject* catalogue, TalvekText* alias,
                                             uint8_t* chosen);                                      /* 4 */
typedef TalvekResult (*TalvekGuiEditQuery)(TalvekObject* self, TalvekObject* catalogue, TalvekHandle info,
                                           TalvekHandle groups, int32_t flag, uint8_t* saved);       /* 5 */
/* BP::IBPManGUI */
typedef TalvekResult (*TalvekGuiEditProcedure)(TalvekObject* self, TalvekObject* catalogue, const TalvekText* alias,
                                               TalvekHandle* out);                                  /* 3 */
typedef TalvekResult (*TalvekGuiOpenBPWizard)(TalvekObject* self, TalvekObject* catalogue, uint8_t* out); /* 4 */

#ifdef __cplusplus
}
#endif

#endif
