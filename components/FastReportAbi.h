/* The report engine's binary interfaces and the ones the program offers it
 * (conventions in ComponentAbi.h). The engine library is "TalvekFR.dll". */
#ifndef TALVEK_FASTREPORT_ABI_H
#define TALVEK_FASTREPORT_ABI_H

#include "components/ComponentAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* IEngineComponent: class {268E0AB3-BBD1-4586-8C6F-B2862257F52E},
 * interface {2D742083-3E61-40C0-916D-5E25814D80B1}. */
typedef TalvekResult (*TalvekEngineInitialize)(TalvekObject* self, TalvekObject* application);

/* IEngineReport: class {DCE5C57C-7EDB-4F6B-968F-8C1452F1B7DE},
 * interface {0068716B-C2E5-4BC6-A65C-6CB7ED74FB80}. */
typedef void (*TalvekEngineDataSetCallback)(void* user, const TalvekText* name, TalvekObject* dataSet);
/* Returns nothing, so a save that fails has no way to tell the engine through this call. The user
   pointer is the only context it gets; DesignReport pairs DesignerSaved with the TFastReport
   itself. */
typedef void (*TalvekEngineSaveCallback)(void* user);
/* The numbers at the line ends are slots in the interface's function table. They start at 3
   because, as in COM, the first three belong to the base object methods. Slots 3 and 4 share this
   signature, so the compiler can't notice when a loading call is sent to the saving slot or the
   reverse. */
typedef TalvekResult (*TalvekEngineStreamSlot)(TalvekObject* self, TalvekStream* stream);           /* 3, 4 */
/* Both arguments have the same C type, so swapping them compiles. The engine would then call slot
   3 of the wrong table, with the arguments of TalvekEvaluateCalculate reaching a
   TalvekQueryManGetQuery or the reverse. */
typedef TalvekResult (*TalvekEngineSetHost)(TalvekObject* self, TalvekObject* evaluate, TalvekObject* queryMan); /* 5 */
/* The result says whether the call worked; the outcome of the preparation comes back apart from
   it, in prepared. Flags are uint8_t so that their size doesn't depend on either side's compiler
   or language. */
typedef TalvekResult (*TalvekEnginePrepare)(TalvekObject* self, TalvekEngineDataSetCallback callback, void* user,
                                            uint8_t* prepared);                                       /* 6 */
typedef TalvekResult (*TalvekEngineNoArgs)(TalvekObject* self);                                        /* 7 */
typedef TalvekResult (*TalvekEngineDesign)(TalvekObject* self, TalvekEngineSaveCallback callback, void* user,
                                           uint8_t* changed);                                         /* 8 */
/* The printer is untyped here, so both sides must agree on what it points to; nothing checks it. */
typedef TalvekResult (*TalvekEnginePreview)(TalvekObject* self, void* printer);                        /* 9 */
/* The range is text with pages counted from 1. The printout's page indexes 0 to 2 arrive as "1-3". */
typedef TalvekResult (*TalvekEnginePrintRange)(TalvekObject* self, const TalvekText* range, int32_t copies); /* 10 */
typedef TalvekResult (*TalvekEngineGetInt)(TalvekObject* self, int32_t* out);                          /* 11 */
typedef TalvekResult (*TalvekEngineGetFlag)(TalvekObject* self, uint8_t* out);                         /* 12 */
/* A flag goes in as a full int32_t but comes out as one byte in TalvekEngineGetFlag. Reading it
   back into an int32_t through that pointer would fill only one of its four bytes. */
typedef TalvekResult (*TalvekEngineSetFlag)(TalvekObject* self, int32_t flag);                         /* 13 */
typedef TalvekResult (*TalvekEngineGetText)(TalvekObject* self, TalvekText* out);                      /* 14, 16 */
typedef TalvekResult (*TalvekEngineSetText)(TalvekObject* self, const TalvekText* text);               /* 15, 17 */
/* Sets one variable per call, so PassVariables makes one SetVariable call for each entry of the
   store. */
typedef TalvekResult (*TalvekEngineSetVariable)(TalvekObject* self, const TalvekText* name,
                                                const TalvekVariant* value);                          /* 18 */

/* IEngineParameters {BCC1CC80-1755-4760-AF5A-7790649E1156}: 3 Next, 5 Reset,
 * 7 Find (S_FALSE: none); 4 and 6 unused. */
typedef TalvekResult (*TalvekParametersNext)(TalvekObject* self, int32_t count, TalvekObject** out, int32_t* fetched);
/* S_FALSE is a success code, so a plain test for failure takes a missing name for a found one. A
   caller has to tell it apart from S_OK before it uses out. */
typedef TalvekResult (*TalvekParametersFind)(TalvekObject* self, const TalvekText* name, TalvekObject** out);
/* IEngineParameter {4536E22A-2787-4253-8D17-CF617C9869B8}. */
typedef TalvekResult (*TalvekParameterSetProps)(TalvekObject* self, const TalvekText* value,
                                                const TalvekText* description, int32_t visible);
/* The name can be read here but TalvekParameterSetProps takes none, so a parameter can't be
   renamed through this interface. The ignored argument must still be passed, or visible would land
   in its place. */
typedef TalvekResult (*TalvekParameterGetProps)(TalvekObject* self, TalvekText* name, TalvekText* value,
                                                TalvekText* description, uint8_t* ignored, uint8_t* visible);

/* IField, offered by the program (QueryInterface answers E_NOTIMPL). A
 * get-text handler is a code and a context word. */
typedef void (*TalvekGetTextHandler)(void* context, TalvekObject* field, TalvekText* out);
typedef TalvekResult (*TalvekFieldGetByte)(TalvekObject* self, uint8_t* out);       /* 3, 4 */
typedef TalvekResult (*TalvekFieldGetText)(TalvekObject* self, TalvekText* out);    /* 5, 8, 14, 15 */
typedef TalvekResult (*TalvekFieldGetObject)(TalvekObject* self, TalvekObject** out); /* 6 */
/* Hands out the two halves of a TalvekGetTextHandler: code is the function to cast to that type,
   context the word to pass back as its first argument. One without the other is useless. */
typedef TalvekResult (*TalvekFieldGetHandler)(TalvekObject* self, void** code, void** context); /* 7 */
typedef TalvekResult (*TalvekFieldGetVariant)(TalvekObject* self, TalvekVariant* out); /* 9 */
typedef TalvekResult (*TalvekFieldGetInt)(TalvekObject* self, int32_t* out);        /* 10, 13 */
typedef TalvekResult (*TalvekFieldSetInt)(TalvekObject* self, int32_t value);       /* 11 */
typedef TalvekResult (*TalvekFieldGetFloat)(TalvekObject* self, double* out);       /* 12 */

/* IDataSet, offered by the program (QueryInterface answers E_NOTIMPL). */
typedef void (*TalvekAfterCloseHandler)(void* context, TalvekObject* dataSet);
typedef TalvekResult (*TalvekDataSetGetFlag)(TalvekObject* self, uint8_t* out);     /* 3, 4, 5, 9 */
typedef TalvekResult (*TalvekDataSetGetField)(TalvekObject* self, int32_t index, TalvekObject** out); /* 6 */
typedef TalvekResult (*TalvekDataSetGetText)(TalvekObject* self, TalvekText* out);  /* 7, 28 */
typedef TalvekResult (*TalvekDataSetSetText)(TalvekObject* self, const TalvekText* text); /* 8 */
typedef TalvekResult (*TalvekDataSetSetFlag)(TalvekObject* self, int32_t flag);     /* 10 */
typedef TalvekResult (*TalvekDataSetFieldNames)(TalvekObject* self, TalvekStringList* list); /* 11 */
/* A bookmark is an opaque pointer made by the data set. The engine can only hand it back through
   slots 13 and 14 or have two of them compared through slot 15. */
typedef TalvekResult (*TalvekDataSetGetBookmark)(TalvekObject* self, void** out);   /* 12 */
typedef TalvekResult (*TalvekDataSetBookmark)(TalvekObject* self, void* bookmark);  /* 13, 14 */
/* The outcome of the comparison is in out; the returned result only tells whether the call itself
   worked. */
typedef TalvekResult (*TalvekDataSetCompare)(TalvekObject* self, void* a, void* b, int32_t* out); /* 15 */
typedef TalvekResult (*TalvekDataSetFindField)(TalvekObject* self, const TalvekText* name, TalvekObject** out); /* 16 */
/* Eight slots share this signature, so only the slot number decides which action runs. An entry
   inserted or moved in the table would silently change what the engine triggers. */
typedef TalvekResult (*TalvekDataSetAction)(TalvekObject* self);                    /* 17 to 24 */
typedef TalvekResult (*TalvekDataSetSetMaster)(TalvekObject* self, TalvekObject* master); /* 25 */
typedef TalvekResult (*TalvekDataSetSetParams)(TalvekObject* self, int32_t execute, TalvekStringList* lines); /* 26 */
/* Code and context together form a TalvekAfterCloseHandler. The context has to stay valid as long
   as the data set can still call the handler. */
typedef TalvekResult (*TalvekDataSetSetAfterClose)(TalvekObject* self, void* code, void* context); /* 27 */

/* IQueryMan, offered by the program. An in/out text: the callee frees the
 * caller's text through its Release before it puts its own in place. */
typedef TalvekResult (*TalvekQueryManGetQuery)(TalvekObject* self, const TalvekText* file, const TalvekText* alias,
                                               TalvekObject** out, uint8_t* resultSet);   /* 3 */
/* File and alias are const here, unlike in slot 5, where the callee may replace both and the rule
   above about freeing the caller's text applies. */
typedef TalvekResult (*TalvekQueryManEditQuery)(TalvekObject* self, const TalvekText* file, const TalvekText* alias,
                                                uint8_t* saved);                         /* 4 */
typedef TalvekResult (*TalvekQueryManEditDescription)(TalvekObject* self, TalvekText* file, TalvekText* alias,
                                                      uint8_t* saved);                   /* 5 */

/* IEvaluate, offered by the program. */
typedef TalvekResult (*TalvekEvaluateCalculate)(TalvekObject* self, const TalvekText* formula, TalvekVariant* out); /* 3 */
/* The formula goes in and out in one text, so a replacement follows the same freeing rule as the
   in/out texts of IQueryMan. */
typedef TalvekResult (*TalvekEvaluateEditFormula)(TalvekObject* self, TalvekText* formula, uint8_t* confirmed); /* 4 */
typedef TalvekResult (*TalvekEvaluateAddDataSet)(TalvekObject* self, TalvekObject* dataSet, const TalvekText* name); /* 5 */
typedef TalvekResult (*TalvekEvaluateRename)(TalvekObject* self, const TalvekText* oldName, const TalvekText* newName); /* 6 */
typedef TalvekResult (*TalvekEvaluateScope)(TalvekObject* self, const TalvekText* name); /* 7, 8 */
typedef TalvekResult (*TalvekEvaluateAddConstant)(TalvekObject* self, const TalvekText* scope, const TalvekText* name,
                                                  const TalvekVariant* value, const TalvekText* description); /* 9 */

#ifdef __cplusplus
}
#endif

#endif
