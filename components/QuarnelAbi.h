/* The external core module's functions, looked up by these names. Plain C
   calls; texts are zero-terminated UTF-8; a length beside a text is its byte
   count; integers are 32-bit. A buffer the module hands out through an
   out-pointer goes back to its "FreeMallocedInGo". */
#ifndef TALVEK_QUARNEL_ABI_H
#define TALVEK_QUARNEL_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The seven results come back through the int32_t pointers and nothing is returned, so the call
   itself gives no sign of failure. */
typedef void (*QuarnelGetVersionFn)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);
/* Six out-fields after the address, one fewer than the local version call: the two pointer types
   must not stand in for each other, because a cast would hide the mismatch. */
typedef void (*QuarnelGetServerVersionFn)(const char* address, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                          int32_t*);
typedef int32_t (*QuarnelCheckIEVersionFn)(void);

/* The client's events: kind and payload. */
typedef void (*QuarnelAsyncCallback)(const char* kind, const char* payload);
/* The callback is a bare C function pointer and no context pointer goes with it, so the receiver
   has to find its own state, for instance through a global object. */
typedef int32_t (*QuarnelStartAsyncClientFn)(const char* address, const char* login, QuarnelAsyncCallback callback);
typedef int32_t (*QuarnelStopAsyncClientFn)(void);
typedef int32_t (*QuarnelSendAsyncClientMessageFn)(const char* first, const char* second);

/* Each of the three input texts follows its own byte count. The count is of UTF-8 bytes, not
   characters: a text of two Cyrillic letters is passed with 4. */
typedef int32_t (*QuarnelPostFileFn)(int32_t addressLength, const char* address, int32_t firstLength,
                                     const char* first, int32_t secondLength, const char* second, int32_t capacity,
                                     char** result, int32_t* resultLength);
/* Unlike the post call, the texts go without lengths and end at their zero byte; only the returned
   buffer has a length beside it. */
typedef int32_t (*QuarnelGetFileFn)(const char* address, const char* fileId, const char* documentName,
                                    const char* fileReference, char** buffer, int32_t* length);
typedef int32_t (*QuarnelPrepareFsFilePathFn)(int32_t flag, const char* text, const char* name, char** buffer,
                                              int32_t* length);
/* Module and program may use different heaps, so a buffer from the post, get-file or path call
   must not go to the program's own free or delete. */
typedef void (*QuarnelFreeMallocedInGoFn)(void* buffer);
typedef int32_t (*QuarnelRenameFileFn)(const char* first, const char* second);
/* The seven integers are passed by value here and by pointer in the matching get call, so a change
   in their number has to be made in both. */
typedef int32_t (*QuarnelSetFileDateTimeIntsFn)(const char* path, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                int32_t, int32_t);
typedef int32_t (*QuarnelGetFileDateTimeIntsFn)(const char* path, int32_t*, int32_t*, int32_t*, int32_t*,
                                                int32_t*, int32_t*, int32_t*);
typedef int32_t (*QuarnelReadJsonIntegerFn)(const char* first, const char* second);

/* The remote property store: handles are integers; "code" out-fields carry
   the store's result code. */
typedef int32_t (*QuarnelDBOpenFn)(const char* first, const char* second, int32_t* code);
typedef int32_t (*QuarnelDBOpenInFn)(int32_t handle, const char* text, int32_t* code);
typedef const char* (*QuarnelDBItemFn)(int32_t handle);
/* The value is a single byte, while flags elsewhere in this interface are 32-bit; the declared
   width must stay as the module has it. */
typedef int32_t (*QuarnelDBSetBoolFn)(int32_t handle, int32_t property, int8_t value);
typedef int32_t (*QuarnelDBSetIntFn)(int32_t handle, int32_t property, int32_t value);
/* The value is narrowed to float on the way in: 0.1 reaches the module as about 0.100000001,
   although the matching get call returns a double. */
typedef int32_t (*QuarnelDBSetFloatFn)(int32_t handle, int32_t property, float value);
typedef int32_t (*QuarnelDBSetStrFn)(int32_t handle, int32_t property, const char* value);
typedef int32_t (*QuarnelDBSetUrlFn)(const char* url);
typedef int8_t (*QuarnelDBGetBoolFn)(int32_t handle, int32_t property);
typedef int32_t (*QuarnelDBGetIntFn)(int32_t handle, int32_t property);
typedef double (*QuarnelDBGetFloatFn)(int32_t handle, int32_t property);
typedef const char* (*QuarnelDBGetStrFn)(int32_t handle, int32_t property);
typedef int32_t (*QuarnelDBCloseInFn)(int32_t handle);
typedef int32_t (*QuarnelDBCloseFn)(int32_t handle, int32_t* code);

/* Chart data: one data file open between open and close. */
typedef int32_t (*QuarnelJsDataFileOpenFn)(int32_t webviewKind);
/* Close and the line, cell and object calls take no file handle, so two writers cannot be told
   apart and must not interleave. */
typedef int32_t (*QuarnelJsDataFileCloseFn)(void);
typedef int32_t (*QuarnelJsDataFileNextLineFn)(void);
typedef int32_t (*QuarnelJsDataFileAddCellFn)(int32_t length, const char* text);
typedef int32_t (*QuarnelJsDataFileNextObjectFn)(int32_t length, const char* name);

/* The web view in a window of the program, named by its native id. */
typedef void (*QuarnelWebCloseCallback)(uint64_t window, int32_t code, const char* text);
typedef void (*QuarnelWebCommandCallback)(uint64_t window, int32_t command, const char* text);
/* The view number goes through a pointer here and by value into the resize and close calls below. */
typedef int32_t (*QuarnelDoWebWorkFn)(uint64_t window, int32_t* viewNumber, const char* page,
                                      QuarnelWebCloseCallback closeCallback, int32_t mode,
                                      QuarnelWebCommandCallback commandCallback, int32_t webviewKind);
typedef int32_t (*QuarnelResizeWindowFn)(int32_t viewNumber, int32_t width, int32_t height);
typedef int32_t (*QuarnelCloseWindowFn)(int32_t viewNumber);

/* Scanning. */
typedef int32_t (*QuarnelCheckScanNapsFn)(void);
typedef int32_t (*QuarnelDocScanNapsFn)(const char* folder, const char* fileName, const char* scanner,
                                        int32_t useFeeder);
typedef int32_t (*QuarnelScannerCountFn)(void);
typedef const char* (*QuarnelScannerGetNameFn)(int32_t index);
typedef int32_t (*QuarnelScanFn)(const char* scanner, const char* folder, const char* fileName);

#ifdef __cplusplus
}
#endif

#endif
