#pragma once
// The external core module "quarnelcore": a shared library in the folder
// "quarnelcore" beside the program's folder. It is loaded on first use and
// every function is looked up by name when it is needed, so that a missing
// module or function disables only the service that needs it.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QObject;
class TXTable;

// The module's file on this platform.
inline const QString QuarnelModuleFile = QStringLiteral("libquarnelcore.so");

// 28 texts by a scanner result code, the last empty.
extern const QStringList ScannerMessages;
// 9 texts by a property-store result code.
extern const QStringList DbServerMessages;

// "0" before a text shorter than two characters.
QString PadTwoDigits(const QString& text);
// Replaces each occurrence, searching on behind the inserted text so that a
// replacement holding the search text still ends.
QString ReplaceTextRepeatedly(const QString& text, const QString& search, const QString& replacement);
// The module's path for a program file: the folder's parent, "quarnelcore".
QString QuarnelModulePathFor(const QString& programFile);

// Identifiers registered by a host; the framework registers none.
class TRegisteredIdentifiers {
public:
    void Add(int id) { m_ids.push_back(id); }
    bool IsRegistered(int id) const;

private:
    std::vector<int> m_ids;
};
TRegisteredIdentifiers& RegisteredIdentifiers();

// Callbacks of the host program that embeds the framework.
using THostNotify = void (*)(int8_t kind, const QString& text);
using THostAddFile = void (*)(TXTable* table, const QString& first, const QString& component, const QString& second,
                              int value);
using THostGetFile = void (*)(QString& result, const QString& first, const QString& second);
using THostGetFilesList = void (*)(TXTable* table, QStringList& list, const QString& component);
using THostConvertValue = int64_t (*)(int64_t value);

class Quarnel {
public:
    Quarnel() = default;
    // Frees nothing: a loaded module stays loaded until the process ends.
    virtual ~Quarnel() = default;
    Quarnel(const Quarnel&) = delete;
    Quarnel& operator=(const Quarnel&) = delete;

    // The program file the module path is taken from; the running program
    // when empty.
    QString ProgramFile;

    QString ModulePath() const;
    // Loads the module from its absolute path when none is held. A failure
    // raises "Не могу загрузить ..." when asked, else yields null and the next
    // call tries again.
    void* GetModule(bool raise);
    void UnloadModule();
    bool IsModulePresent() const;
    // The function the loaded module exports under the name, or null; a miss
    // keeps the loader's reason for HasFunction.
    void* Lookup(const char* name);
    bool HasFunction(void* function, QString& why) const;
    // A missing function unloads the module and raises message, ".\n", why.
    void RequireFunction(void* function, const QString& message);
    // A missing function raises the message alone; the module stays.
    static void CheckFunction(void* function, const QString& message);
    // Codes 2 to 6 raise their text; every other passes.
    static void RaiseDbError(int code);

    bool CheckIEVersion();
    QString GetVersionText();
    QString GetServerVersionText(const QString& address);
    QString GetServersVersionText();

    // The asynchronous client and its status control (any object with a
    // "text" property).
    void SetStatusControl(QObject* control) { m_statusControl = control; }
    QObject* GetStatusControl() const { return m_statusControl; }
    QString GetAcsAddress(bool silent);
    void StartAsyncClient();
    void StopAsyncClient();
    void SendAsyncClientMessage(const QString& first, const QString& second);
    static bool NotiMeToMe();
    // The client's event, on the window thread.
    void AsyncClientEvent(const QString& kind, const QString& payload);

    void RegisterHostCallbacks(THostNotify notify, THostAddFile addFile, THostConvertValue convert,
                               THostGetFile getFile, THostGetFilesList getFilesList);
    void NotifyHost(int8_t kind, const QString& text);
    void HostAddFile(TXTable* table, const QString& first, const QString& component, const QString& second,
                     int value);
    QString HostGetFile(const QString& first, const QString& second);
    void HostGetFilesList(TXTable* table, QStringList& list, const QString& component);
    int64_t HostConvertValue(int64_t value);

    // The file service.
    QString PostFile(const QString& first, const QString& second);
    QString GetFile(const QString& fileId, int& code);
    QString PrepareFsFilePath(int documentType, const QString& name, int8_t flag, const QString& text);
    bool RenameFile(const QString& first, const QString& second);
    bool SetFileDateTimeInts(const QString& path, const int32_t (&parts)[7]);
    bool GetFileDateTimeInts(const QString& path, int32_t (&parts)[7]);
    int ReadJsonInteger(const QString& first, const QString& second);

    // The remote property store: one wrapper per module function.
    int DBServerOpen(const QString& first, const QString& second);
    int DBServerOpenPath(int handle, const QString& text);
    int DBServerOpenCollect(int handle, const QString& text);
    int DBServerOpenPart(int handle, const QString& text);
    QString DBFirstItemPart(int handle);
    QString DBNextItemPart(int handle);
    int DBServerSetPropBool(int handle, int property, bool value);
    int DBServerSetPropInt(int handle, int property, int value);
    void DBServerSetPropFloat(int handle, int property, float value);
    void DBServerSetPropStr(int handle, int property, const QString& value);
    int DBServerSetUrl(const QString& url);
    bool DBServerGetPropBool(int handle, int property);
    int DBServerGetPropInt(int handle, int property);
    double DBServerGetPropFloat(int handle, int property);
    QString DBServerGetPropStr(int handle, int property);
    void DBServerClosePart(int handle);
    void DBServerCloseCollect(int handle);
    int DBServerClose(int handle);

    // Looks the function up in the loaded module (loading it, raising) and
    // applies CheckFunction with the message.
    template <class F>
    F Checked(const char* name, const QString& message)
    {
        GetModule(true);
        void* function = Lookup(name);
        CheckFunction(function, message);
        return reinterpret_cast<F>(function);
    }

private:
    void* m_module = nullptr;
    QPointer<QObject> m_statusControl;
    THostNotify m_notify = nullptr;
    THostAddFile m_addFile = nullptr;
    THostGetFile m_getFile = nullptr;
    THostGetFilesList m_getFilesList = nullptr;
    THostConvertValue m_convert = nullptr;
    QString m_lookupError;
};

// The one bridge of the program.
Quarnel& TheQuarnel();

// The client's status control (any object with a "text" property) and its
// caption; nothing without a control.
void SetAsyncStatusControl(QObject* control);
void SetAsyncStatusCaption(const QString& text);

// The module's client callback: copies both texts and hands them to the
// window thread.
extern "C" void AsyncClientCallback(const char* kind, const char* payload);

// A document's file by its identity on the file server, from its newest
// "DESCRIPT" row.
struct TFsDocument {
    bool Found = false;
    QString TypeName;
    QString FileReference;
    QString DocumentName;
};
TFsDocument FindDocumentByFsUid(const QString& fileId);
// The type name and file name part of a document type.
bool FindDocumentTypeNames(int documentType, QString& typeName, QString& fileNamePart);
