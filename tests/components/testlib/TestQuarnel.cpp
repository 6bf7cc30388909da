// A stand-in for the external core module: it answers from settings the
// tests give it (TestSet) and writes down every call (TestLog). Built whole
// and bare (QUARNEL_BARE: version functions only).
#include "components/QuarnelAbi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

// C linkage keeps each name unmangled, so the function can be looked up by its plain name; default
// visibility keeps it exported even in a build that hides symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Neither the settings nor the log has a lock, so calls that touch them must not overlap in time.
std::map<std::string, std::string> g_settings;
std::string g_log;

// A key set to an empty text counts as found and gives that empty text, not the fallback.
std::string Get(const char* key, const char* fallback = "")
{
    auto it = g_settings.find(key);
    return it == g_settings.end() ? fallback : it->second;
}
int GetInt(const char* key, int fallback)
{
    // The fallback serves missing keys only. A value without a leading number gives 0 through
    // atoi, and "12x" gives 12.
    auto it = g_settings.find(key);
    return it == g_settings.end() ? fallback : std::atoi(it->second.c_str());
}
// Only presence counts: a switch set to "0" or to an empty text is still on, and TestSet with a
// null value turns it off.
bool Has(const char* key) { return g_settings.count(key) != 0; }
void Log(const std::string& line) { g_log += line + "\n"; }
// A std::string cannot be built from null, and the marker lets a test tell a null argument from an
// empty one.
std::string Text(const char* text) { return text ? text : "<null>"; }

// A buffer as the module hands it out: malloc'ed, one byte more than the
// text, freed only by FreeMallocedInGo.
char* Buffer(const std::string& text)
{
    char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
    // The extra byte carries the terminator along: "abc" takes four bytes.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

void WriteFile(const std::string& path, const std::string& content)
{
    // A path that cannot be opened is passed over silently, so the scan functions still answer
    // their configured code. An existing file is replaced.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
}
}  // namespace

// A null value removes the key, which brings back the reader's fallback.
EXPORT void TestSet(const char* key, const char* value)
{
    if (value)
        g_settings[key] = value;
    else
        g_settings.erase(key);
}
// The pointer reaches into g_log itself, so the caller must copy the text before the next logged
// call or TestClearLog.
EXPORT const char* TestLog() { return g_log.c_str(); }
EXPORT void TestClearLog() { g_log.clear(); }

// Each part has its own key: setting "v3" to "15" changes the third number and leaves the other
// six at their defaults. All seven pointers are written unchecked and must be valid.
EXPORT void GetVersion(int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* e, int32_t* f, int32_t* g)
{
    *a = GetInt("v1", 2);
    *b = GetInt("v2", 1);
    *c = GetInt("v3", 14);
    *d = GetInt("v4", 2023);
    *e = GetInt("v5", 5);
    *f = GetInt("v6", 7);
    *g = GetInt("v7", 65);
}

EXPORT void GetServerVersion(const char* address, int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* e,
                             int32_t* f)
{
    Log("server " + Text(address));
    const std::string key = Text(address);
    // Any other address, null included, leaves the six outputs untouched, so the caller keeps
    // whatever it had put there.
    if (key == "cfs:1") {
        *a = 3, *b = 2, *c = 1, *d = 2024, *e = 1, *f = 12;
    } else if (key == "acs:2") {
        *a = 1, *b = 0, *c = 5, *d = 2023, *e = 11, *f = 3;
    }
}

#ifndef QUARNEL_BARE

EXPORT int32_t CheckIEVersion() { return GetInt("ie", 0); }

namespace {
QuarnelAsyncCallback g_async = nullptr;
QuarnelWebCloseCallback g_webClose = nullptr;
QuarnelWebCommandCallback g_webCommand = nullptr;
}  // namespace

EXPORT int32_t StartAsyncClient(const char* address, const char* login, QuarnelAsyncCallback callback)
{
    Log("start " + Text(address) + " " + Text(login));
    // A later start replaces the callback, and StopAsyncClient leaves it in place, so an event
    // fired after a stop still arrives.
    g_async = callback;
    return 0;
}
EXPORT int32_t StopAsyncClient()
{
    Log("stop");
    return 0;
}
EXPORT int32_t SendAsyncClientMessage(const char* first, const char* second)
{
    Log("send " + Text(first) + " " + Text(second));
    return 0;
}
// The client's event, on the caller's thread or (thread set) on one of the
// module's own.
EXPORT void TestFireAsync(const char* kind, const char* payload, int32_t thread)
{
    if (!g_async)
        return;
    if (thread) {
        std::string k = kind, p = payload;
        // The thread works on its own copies of the texts. The join means the callback has
        // finished when this returns, so a callback that waits for the calling thread would hang
        // both.
        std::thread([k, p] { g_async(k.c_str(), p.c_str()); }).join();
    } else {
        g_async(kind, payload);
    }
}

EXPORT void FreeMallocedInGo(void* buffer)
{
    // Logged for null too, which lets a test match the frees against the buffers handed out.
    Log("free");
    std::free(buffer);
}

EXPORT int32_t PostFile(int32_t addressLength, const char* address, int32_t firstLength, const char* first,
                        int32_t secondLength, const char* second, int32_t capacity, char** result,
                        int32_t* resultLength)
{
    // The texts are cut by the lengths passed in, so they need no terminator. The capacity is
    // written down but limits nothing.
    Log("post " + std::string(address, size_t(addressLength)) + " " + std::string(first, size_t(firstLength)) + " " +
        std::string(second, size_t(secondLength)) + " " + std::to_string(capacity));
    // Without "post_result" neither output is written. "post_len" can make the reported length
    // differ from the real one: "abcd" with "post_len" 2 fills a five-byte buffer and reports 2.
    if (Has("post_result")) {
        const std::string text = Get("post_result");
        *result = Buffer(text);
        *resultLength = GetInt("post_len", int(text.size()));
    }
    return GetInt("post_code", 0);
}

EXPORT int32_t GetFile(const char* address, const char* fileId, const char* documentName, const char* reference,
                       char** buffer, int32_t* length)
{
    Log("get " + Text(address) + "|" + Text(fileId) + "|" + Text(documentName) + "|" + Text(reference));
    // Works as in PostFile: the buffer and the return code are set independently, so a failing
    // code can come with data.
    if (Has("get_result")) {
        const std::string text = Get("get_result");
        *buffer = Buffer(text);
        *length = GetInt("get_len", int(text.size()));
    }
    return GetInt("get_code", 0);
}

EXPORT int32_t PrepareFsFilePath(int32_t flag, const char* text, const char* name, char** buffer, int32_t* length)
{
    Log("prepare " + std::to_string(flag) + "|" + Text(text) + "|" + Text(name));
    // The name "a.txt" gives "/fs/a.txt" with length 9, and a null name gives "/fs/<null>". The
    // caller frees the buffer through FreeMallocedInGo.
    const std::string result = "/fs/" + Text(name);
    *buffer = Buffer(result);
    *length = int32_t(result.size());
    return 0;
}

EXPORT int32_t RenameFile(const char* first, const char* second)
{
    Log("rename " + Text(first) + " " + Text(second));
    return GetInt("rename_code", 0);
}

namespace {
// One set of parts serves all paths: what is stored for one file is read back for any other, and
// zeros come before the first store.
int32_t g_time[7] = {};
}
EXPORT int32_t SetFileDateTimeInts(const char*, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                                   int32_t g)
{
    const int32_t parts[7] = {a, b, c, d, e, f, g};
    std::memcpy(g_time, parts, sizeof g_time);
    return 0;
}
EXPORT int32_t GetFileDateTimeInts(const char*, int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* e,
                                   int32_t* f, int32_t* g)
{
    int32_t* out[7] = {a, b, c, d, e, f, g};
    for (int i = 0; i < 7; ++i)
        *out[i] = g_time[i];
    // The parts are written even when "time_code" reports a failure.
    return GetInt("time_code", 0);
}
EXPORT int32_t ReadJsonInteger(const char*, const char*) { return 42; }

// The property store: every call written down; codes from "db_code" (left
// untouched without it).
namespace {
void Code(int32_t* code)
{
    // Leaving *code alone lets a test see the caller's own starting value; "db_code" set to "0"
    // does write a zero.
    if (Has("db_code"))
        *code = GetInt("db_code", 0);
}
}  // namespace
EXPORT int32_t DBServerOpen(const char* a, const char* b, int32_t* code)
{
    Log("open " + Text(a) + " " + Text(b));
    Code(code);
    // A fixed handle, so the log shows which one a later call used: the root is 7 and a path
    // opened from it is 8.
    return 7;
}
EXPORT int32_t DBServerOpenPath(int32_t h, const char* t, int32_t* code)
{
    Log("path " + std::to_string(h) + " " + Text(t));
    Code(code);
    return h + 1;
}
// The texts here and in DBServerGetPropStr are literals and must not be freed; "null_item" turns
// both into null.
EXPORT const char* DBFirstItemPart(int32_t) { return Has("null_item") ? nullptr : "first"; }
EXPORT int32_t DBServerSetPropInt(int32_t h, int32_t n, int32_t v)
{
    Log("setint " + std::to_string(h) + " " + std::to_string(n) + " " + std::to_string(v));
    // The code comes back as the result here, while the open and close calls deliver it through
    // their pointer.
    return GetInt("db_code", 0);
}
EXPORT const char* DBServerGetPropStr(int32_t, int32_t) { return Has("null_item") ? nullptr : "value"; }
EXPORT int32_t DBServerClose(int32_t h, int32_t* code)
{
    Log("close " + std::to_string(h));
    Code(code);
    return 0;
}

// Chart data: the calls as a transcript.
EXPORT int32_t JsDataFileOpen(int32_t kind)
{
    Log("open " + std::to_string(kind));
    return 0;
}
EXPORT int32_t JsDataFileClose()
{
    Log("close");
    return 0;
}
EXPORT int32_t JsDataFileNextLine()
{
    Log("line");
    return 0;
}
EXPORT int32_t JsDataFileAddCell(int32_t length, const char* text)
{
    // "quiet_cells" keeps the log short when a test writes many cells.
    if (!Has("quiet_cells"))
        Log("cell " + std::string(text, size_t(length)));
    return 0;
}
#ifndef QUARNEL_NO_OBJECT
// A build with QUARNEL_NO_OBJECT lacks this symbol, so looking it up by name fails while the other
// functions stay available.
EXPORT int32_t JsDataFileNextObject(int32_t length, const char* name)
{
    Log("object " + std::string(name, size_t(length)));
    return 0;
}
#endif

EXPORT int32_t DoWebWork(uint64_t window, int32_t* viewNumber, const char* page, QuarnelWebCloseCallback close,
                         int32_t mode, QuarnelWebCommandCallback command, int32_t kind)
{
    Log("web " + Text(page) + " " + std::to_string(mode) + " " + std::to_string(kind));
    *viewNumber = GetInt("view", 5);
    (void)window;
    // No window is opened. The callbacks wait here until TestWebClose or TestWebCommand calls
    // them, and the next DoWebWork replaces them.
    g_webClose = close;
    g_webCommand = command;
    return GetInt("web_result", 0);
}
EXPORT int32_t ResizeWindow(int32_t view, int32_t, int32_t)
{
    Log("resize " + std::to_string(view));
    return 0;
}
EXPORT int32_t CloseWindow(int32_t view)
{
    Log("closewindow " + std::to_string(view));
    return 0;
}
EXPORT void TestWebClose(uint64_t window, int32_t code, const char* text)
{
    if (g_webClose)
        g_webClose(window, code, text);
}
EXPORT void TestWebCommand(uint64_t window, int32_t command, const char* text)
{
    if (g_webCommand)
        g_webCommand(window, command, text);
}

// Scanning: "naps_ready" 0 selects the module's own; "write" makes the PDF.
EXPORT int32_t CheckScanNaps() { return GetInt("naps_ready", 1); }
EXPORT int32_t DocScanNaps(const char* folder, const char* file, const char* scanner, int32_t feeder)
{
    Log("naps " + Text(scanner) + " " + std::to_string(feeder));
    // The file is written whatever "naps_code" says, and an empty "write" makes an empty file.
    if (Has("write"))
        WriteFile(Text(folder) + "/" + Text(file), Get("write"));
    return GetInt("naps_code", 0);
}
EXPORT int32_t XWIAScannerCount() { return GetInt("scanners", 0); }
EXPORT const char* XWIAScannerGetName(int32_t index)
{
    // Static, so the returned pointer outlives the call; the next call overwrites the text. Index
    // 0 reads the key "name0", and a name not set comes back empty, even below XWIAScannerCount.
    static std::string name;
    name = Get(("name" + std::to_string(index)).c_str());
    return name.c_str();
}
namespace {
int32_t ScanWith(const char* how, const char* scanner, const char* folder, const char* file)
{
    Log(std::string(how) + " " + Text(scanner) + " " + Text(file));
    if (Has("write"))
        WriteFile(Text(folder) + "/" + Text(file), Get("write"));
    // Unlike the other codes, this one is 27, not 0, unless "scan_code" is set, so a test must set
    // it to get a zero.
    return GetInt("scan_code", 27);
}
}  // namespace
EXPORT int32_t XWIAScan(const char* scanner, const char* folder, const char* file)
{
    return ScanWith("feeder", scanner, folder, file);
}
EXPORT int32_t XWIAScanFlatbed(const char* scanner, const char* folder, const char* file)
{
    return ScanWith("flatbed", scanner, folder, file);
}

#endif
