/* The binary interface between the program and its component libraries.
 *
 * Plain C, so that a library needs nothing of ours but this header. An
 * interface pointer points to an object whose first word points to its table
 * of slots: 0 QueryInterface, 1 AddRef, 2 Release, then the interface's own
 * operations in their fixed order; each slot takes the object first.
 * Operations answer a 32-bit result code, a failure when negative.
 *
 * Texts are UTF-8 and belong to the side that made them: whoever receives an
 * out text frees it through the maker's Release (none: nothing to free). An
 * in text is lent for the call only. */
#ifndef TALVEK_COMPONENT_ABI_H
#define TALVEK_COMPONENT_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t TalvekResult;

#define TALVEK_S_OK ((TalvekResult)0)
#define TALVEK_S_FALSE ((TalvekResult)1)
#define TALVEK_E_NOTIMPL ((TalvekResult)0x80004001u)
#define TALVEK_E_NOINTERFACE ((TalvekResult)0x80004002u)
#define TALVEK_E_POINTER ((TalvekResult)0x80004003u)
#define TALVEK_E_FAIL ((TalvekResult)0x80004005u)
#define TALVEK_E_UNEXPECTED ((TalvekResult)0x8000FFFFu)
#define TALVEK_E_INVALIDARG ((TalvekResult)0x80070057u)
#define TALVEK_E_OUTOFMEMORY ((TalvekResult)0x8007000Eu)
/* A query of that name already exists in the group. */
#define TALVEK_E_QUERY_EXISTS ((TalvekResult)0x80040200u)
/* A business procedure of that name already exists in the group; a data
 * set's statement failed to execute. */
#define TALVEK_E_EXISTS_OR_EXEC ((TalvekResult)0x80040201u)

typedef struct TalvekGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} TalvekGuid;

typedef void (*TalvekSlot)(void);

typedef struct TalvekObject {
    const TalvekSlot* Slots;
} TalvekObject;

typedef struct TalvekText {
    const char* Data;
    int32_t Size;
    void (*Release)(struct TalvekText* text);
} TalvekText;

enum {
    TALVEK_VT_EMPTY = 0,
    TALVEK_VT_NULL = 1,
    TALVEK_VT_INT = 2,
    TALVEK_VT_FLOAT = 3,
    /* Float holds days since 30.12.1899, the fraction the time of day. */
    TALVEK_VT_DATE = 4,
    TALVEK_VT_BOOL = 5,
    TALVEK_VT_TEXT = 6
};

typedef struct TalvekVariant {
    int32_t Type;
    int32_t Reserved;
    int64_t Int;
    double Float;
    TalvekText Text;
} TalvekVariant;

/* A byte stream lent for one call. */
typedef struct TalvekStream {
    void* Self;
    int32_t (*Read)(void* self, void* buffer, int32_t size);
    int32_t (*Write)(void* self, const void* data, int32_t size);
} TalvekStream;

/* A list of texts lent for one call. */
typedef struct TalvekStringList {
    void* Self;
    int32_t (*Count)(void* self);
    void (*Get)(void* self, int32_t index, TalvekText* out);
    void (*Clear)(void* self);
    void (*Add)(void* self, const char* data, int32_t size);
} TalvekStringList;

typedef TalvekResult (*TalvekQueryInterfaceSlot)(TalvekObject* self, const TalvekGuid* iid, TalvekObject** out);
typedef int32_t (*TalvekAddRefSlot)(TalvekObject* self);
typedef int32_t (*TalvekReleaseSlot)(TalvekObject* self);

/* Every component library exports it as "GetClassObject". */
typedef TalvekResult (*TalvekGetClassObject)(const TalvekGuid* classId, const TalvekGuid* interfaceId,
                                             TalvekObject** out);

/* IErrorInfo {4DC32AE2-D2D5-418D-8437-FCC228640581}: slot 3. */
typedef TalvekResult (*TalvekErrorInfoGetDescription)(TalvekObject* self, TalvekText* out);
/* IApplication {78509724-D40C-45AA-9CAA-1E5E392E532C}: slots 3 and 4. */
typedef TalvekResult (*TalvekApplicationGetApplication)(TalvekObject* self, void** out);
typedef TalvekResult (*TalvekApplicationShowHelp)(TalvekObject* self, void* window, int32_t command, int32_t data,
                                                  uint8_t* shown);
/* IComponent {1201E7D4-1B11-4752-A63B-E89588FFF161}, asked of "GetClassObject"
 * with the class {FA3B932A-38B6-4CA1-9A66-9B3290813C52}: slots 3 and 4. */
typedef TalvekResult (*TalvekComponentInitialize)(TalvekObject* self, TalvekObject* application);
typedef TalvekResult (*TalvekComponentCreateObject)(TalvekObject* self, const TalvekGuid* classId,
                                                   const TalvekGuid* interfaceId, TalvekObject** out);

#ifdef __cplusplus
}
#endif

#endif
