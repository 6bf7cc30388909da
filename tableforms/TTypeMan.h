#pragma once
// The table-type catalogue: the types of the table-type files ("TBLTYPES.DAT",
// type "TT") with the tool buttons every table form over such a table
// inherits. Several files may be registered, each with a priority; a type
// found in several files is listed once, from the file of the highest
// priority. The catalogue keeps only the texts of each type; a full
// description with its buttons is read from the type's own file on demand
// and written back into it at once.
//
// Stored form, under the part "TblTypes": for a type T the collection T
// (texts) and the part T holding "TFTOOLBAR", one collection per button.
//
// Entries are shared: an entry handed out stays valid for as long as its
// holder keeps it, whatever reloads and deletions happen meanwhile; a load
// reads every file aside and puts the result in place at the end.
#include "configbase/TfInfoBase.h"
#include "platform/Exception.h"
#include "tableforms/TfButton.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TConfigBase;
class TDataSet;
class TTfCom;
class TTfInfo;
class TXReport;
class TTTypeItem;
using TTTypeItemPtr = std::shared_ptr<TTTypeItem>;

class EXTTypeError : public Exception {
public:
    explicit EXTTypeError(const QString& message) : Exception(message) {}
    // A message of the string table, its "%s" places filled in order.
    explicit EXTTypeError(int ident);
    EXTTypeError(int ident, const QString& arg);
    EXTTypeError(const QString& format, const QStringList& args);
};

// Message 15030 of the string table.
constexpr int TTS_NoTypeInfo = 15030;

class TTTypeInfo : public TTTypeInfoBase {
public:
    TTTypeInfo() = default;
    ~TTTypeInfo() override = default;
    TTTypeInfo(const TTTypeInfo&) = delete;
    TTTypeInfo& operator=(const TTTypeInfo&) = delete;

    // Not yet stored: cleared by a successful Read or by Write.
    bool IsNew = true;
    // The texts the type keeps (the four others of the base stay unused).
    QString& Name = Texts[0];         // the designation, the key of the type
    QString& Description = Texts[1];  // the name shown to users
    QString& TmplModule = Texts[2];   // module of the document-template function; empty: the program
    QString& TmplFunc = Texts[3];
    QString& ChangedBy = Texts[8];
    QString& ChangedAt = Texts[9];
    // The catalogue entry the description belongs to; null for a free one.
    TTTypeItemPtr Item;
    TTfToolBar ToolBar;
    // Run-time handlers of the type's buttons; nothing in the catalogue fills it.
    TTfButList Buttons;

    // The six texts and IsNew, and the buttons unless told otherwise.
    void Assign(const TTTypeInfo& source, bool withoutToolBar);
    // Empties the texts and the buttons.
    void Clear();
    // Reads the type of that designation below "TblTypes": false when its
    // collection is absent (only Name changes), or, reading the buttons too,
    // when its part is absent (the buttons stay as they were).
    bool Read(TCustomConfigBase& base, int typesPart, bool textsOnly, const QString& name);
    // Writes the texts and rewrites "TFTOOLBAR" of the part; clears IsNew.
    void Write(TCustomConfigBase& base, int typesPart);
};

class TTTypeItem {
public:
    TTTypeItem() = default;
    virtual ~TTTypeItem() = default;
    TTTypeItem(const TTTypeItem&) = delete;
    TTTypeItem& operator=(const TTTypeItem&) = delete;

    // The texts as listed (its Item and buttons stay empty).
    TTTypeInfo Info;
    QString DatFile;
    int32_t Priority = 0;
    // The file could only be opened for reading.
    bool ReadOnly = false;

    // Info without its buttons, DatFile, Priority and ReadOnly.
    virtual void Assign(const TTTypeItem& source);
};

struct TTTypeListEntry {
    QString Text;
    TTTypeItemPtr Item;
};
using TTTypeList = std::vector<TTTypeListEntry>;

// The visible types (one per designation, from the file of the highest
// priority) and every entry read from every file, shadowed ones included.
class TTTypeCollect {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TTTypeItemPtr GetItem(int index) const;
    int IndexOf(const TTTypeItem* item) const;
    int AllCount() const { return static_cast<int>(m_all.size()); }
    TTTypeItemPtr GetAllItem(int index) const;

    // A new visible entry over the file (empty: MainFile), priority 0.
    TTTypeItemPtr AddItem(const QString& fileName);
    // Removes the entry from the visible types and from every entry read.
    void DeleteItem(const TTTypeItemPtr& item);
    // Appends an entry for every child of "TblTypes" to the entries read.
    void ReadDatFile(TCustomConfigBase& base, int typesPart, int priority, const QString& fileName);
    void ClearAll();
    // Builds the visible types from the entries read, in reading order: a
    // designation (letter case counts) read again from a file of higher
    // priority replaces the earlier entry and moves to the end.
    void Merge();
    // The first visible entry of the designation, whatever the letter case.
    TTTypeItemPtr Find(const QString& name) const;
    // Entries changed their designations: the index is built anew.
    void NamesChanged() { m_indexValid = false; }

    // The registered file of the highest priority of the last load.
    QString MainFile;

private:
    std::vector<TTTypeItemPtr> m_items;
    std::vector<TTTypeItemPtr> m_all;
    mutable QHash<QString, TTTypeItemPtr> m_index;  // lower-case designation -> first entry
    mutable bool m_indexValid = false;
};

class TTTypeMan {
public:
    TTTypeMan();
    virtual ~TTTypeMan();
    TTTypeMan(const TTTypeMan&) = delete;
    TTTypeMan& operator=(const TTTypeMan&) = delete;

    // Registers a "TT" file; a new one reloads the catalogue at once, a
    // known one only keeps the higher priority.
    void AddDatFile(const QString& fileName, int priority);
    // Reads every registered file. The catalogue changes only when all of
    // them were read: a file that does not open raises an error naming it
    // and the catalogue stays as it was.
    void LoadCatalog();
    bool IsLoaded() const { return m_loaded; }

    TTTypeCollect& GetItems();
    // The visible entry of the designation, whatever the letter case; null
    // for an unknown or empty one.
    TTTypeItemPtr FindItem(const QString& name);
    // Designations of the visible entries (GetAllNames: of every entry
    // read), with the file as " - [file]" on request.
    void GetNames(TTTypeList* list, bool withFile);
    void GetAllNames(TTTypeList* list, bool withFile);

    // Reads the whole stored description of the designation (15030 for an
    // unknown one); the description's Item becomes the entry.
    void LoadTTypeInfo(const QString& name, TTTypeInfo& info);
    // A new entry without designation gives an empty description;
    // otherwise the one stored in the entry's own file.
    void LoadTTypeInfoFromItem(const TTTypeItemPtr& item, TTTypeInfo& info);
    // Writes the description into its entry's file (a rename removes the
    // old designation there) and puts its texts into the entry.
    void SaveTTypeInfo(TTTypeInfo& info);
    // Removes the type from its file and from the catalogue; a type of the
    // same designation in a file of lower priority shows again.
    void DeleteItem(const TTTypeItemPtr& item);

    // The list window in master mode (no result wanted), or as a chooser of
    // one type or, with a list, of several; false when a chooser was not
    // confirmed. Only the administrator changes types there.
    bool ExecuteMaster(QObject* owner, QString* resultName, QStringList* resultList, bool importing);
    // The editor over a catalogue entry, from the given description or the
    // one the entry stands for; true when it saved.
    bool EditTTypeInfo(QObject* owner, const TTTypeItemPtr& item, bool readOnly, const TTTypeInfo* info = nullptr);
    // A tool button a table-form window left unhandled; true when an entry
    // of the built-in or the type's buttons took it.
    bool RunToolButton(TTfCom* component, const QString& buttonId);

    // Error box captioned "Менеджер типов таблиц", with a beep.
    static void ShowError(const QString& text);

    // What a module that knows a type adds to the printing of its tables:
    // the caption of its document print, a print function that replaces the
    // document print (row scope 1 the current row, 2 the marked or filtered
    // ones), and a preparation of every report template printed over them.
    // Kept by designation, whatever the letter case, so a reload keeps them.
    struct TPrintHooks {
        QString Caption;
        std::function<void(TTfInfo& info, TDataSet* data, int rowScope)> Print;
        std::function<void(TXReport& report, TDataSet* data)> PrepareReport;
    };
    void SetPrintHooks(const QString& name, TPrintHooks hooks);
    // The hooks of a type the catalogue lists; null for an unknown type or
    // one without hooks.
    const TPrintHooks* FindPrintHooks(const QString& name);

    // Lines "file=priority" in registration order.
    QStringList DatFiles;
    // The main file: "TBLTYPES.DAT" of the current folder until a load.
    QString DatFileName;
    QString ImportFolder;
    // The built-in buttons "MEMO", "XFILE", "MOVE_TO" and "COND_DRAW".
    TTfButList StdButtons;
    // Whether the installation's priorities govern saving: a file below the
    // lowest writable priority is then never written.
    bool UsePriorities = true;
    // The open list window refreshes its current line after a save.
    std::function<void()> OnSaved;

private:
    void EnsureLoaded();
    TTTypeItemPtr ResolveItem(const TTTypeInfo& info);
    void ReadFromItemFile(const TTTypeItem& item, const QString& name, TTTypeInfo& info);
    void OpenForChange(TConfigBase& base, const TTTypeItem& item);

    TTTypeCollect m_items;
    bool m_loaded = false;
    QHash<QString, TPrintHooks> m_printHooks;  // lower-case designation
};

Q_DECLARE_METATYPE(TTTypeItemPtr)

// The program's catalogue: made on first use, freed at exit.
TTTypeMan& GlobalTTypeMan();
void FreeGlobalTTypeMan();
