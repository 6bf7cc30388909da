#pragma once
// The form stores: screen forms in "FORMS.DAT" (type "SC") and print
// templates in "TMPLS.DAT" (type "PR"). A store lists the forms of its DAT
// files, resolving forms found in several files by priority, loads one form
// with its form stream, saves, copies and deletes forms. Every operation
// opens its files and closes them before it returns.
//
// A form part holds the collections "Form" (caption 3, table 2, author 103,
// save time 104, further text 963), "TableForm" (0: the table-form alias,
// "(нет)" for none) and "Controls" (0: the form stream); a print template
// adds the document name (1) and the goods-section flag (739) to "Form",
// "Other" (0: the Word version) and "Params" (four properties a parameter).
#include "configbase/ConfigBase.h"

#include <QBuffer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>


// SaveItem flags.
constexpr int wsStream = 1;  // writes the form stream
constexpr int wsParams = 2;  // rewrites the parameters of a print template

// A parameter of a print template.
struct TFormParam {
    qint16 Type = 0;
    QString Name;
    QString Value;  // the value as text
    QString Description;
    bool operator==(const TFormParam&) const = default;
};
using TFormParams = std::vector<TFormParam>;

class TWMan {
public:
    class TItem {
    public:
        // The form stream: at most one memory stream, made on first use.
        class TBinData {
        public:
            // The stream, made empty when there is none.
            QBuffer* GetStream();
            qint64 GetSize() const { return m_stream ? m_stream->size() : 0; }
            void Clear() { m_stream.reset(); }
            // A copy of the source's bytes (none when it has none), positioned at 0.
            void Assign(const TBinData& source);
            void SetBytes(const QByteArray& bytes);
            QByteArray Bytes() const { return m_stream ? m_stream->data() : QByteArray(); }

        private:
            std::unique_ptr<QBuffer> m_stream;
        };

        TItem() = default;
        TItem(const TItem&) = delete;
        TItem& operator=(const TItem&) = delete;
        virtual ~TItem() = default;
        // Everything but DatFile, Priority and ReadOnly.
        virtual void Assign(const TItem& source);

        QString Author;
        QString SaveTime;  // "dd.mm.yyyy hh:nn:ss"
        QString Name;      // the alias
        QString Caption;
        QString TableName;
        QString TableForm;
        QString ExtraText;
        QString DatFile;   // the file read from or to be saved to
        qint32 Priority = 0;
        bool ReadOnly = false;
        TBinData BinData;
    };
    using TItemPtr = std::shared_ptr<TItem>;
    // Entries are shared: an item handed out stays whole for its holder
    // whatever later listings do.
    using TItemList = std::vector<TItemPtr>;

    TWMan();
    TWMan(const TWMan&) = delete;
    TWMan& operator=(const TWMan&) = delete;
    virtual ~TWMan();

    // Opens the DAT file of the name (empty: the main one) in the base; the
    // name used is written back. With saving it first passes the DAT-file
    // chooser.
    virtual bool OpenBase(TConfigBase& base, QString& name, bool writable, bool saving) = 0;
    virtual TItemPtr NewItem() const = 0;
    virtual void ReadItemExtra(TConfigBase& base, int part, TItem& item);
    virtual void WriteItemExtra(TConfigBase& base, int part, TItem& item, int flags);
    // Registers a DAT file with its number (priority) and makes it current;
    // a file listed already keeps the higher number.
    virtual void AddDatFile(const QString& name, int number);
    // "FORMS.DAT" or "TMPLS.DAT".
    virtual QString GetDatName() const = 0;

    // The main DAT file as the DAT-name resolver gives it.
    QString GetDatFileName() const;
    // The file forms are saved into: of the working priority (with
    // priorities), else the first one listed.
    QString GetSaveDatFile() const;
    // Why SaveItem could not write a form read from the file with the
    // priority (a new form: none and 0), or DeleteItem delete one from the
    // file, empty when it could: the priority rules open the file read-only.
    // Known from the last LoadList.
    QString SaveRefusal(const QString& datFile, int priority) const;
    QString DeleteRefusal(const QString& file) const;

    // The item of an open part; null when it has no "Form" collection.
    TItemPtr ReadItem(TConfigBase& base, int part, const QString& name);
    // The forms of every DAT file (without their streams). The list changes
    // only when every file was read; an error is shown and gives false.
    bool LoadList(TItemList& list, const QString& fileName);
    // The forms of one file; false when it does not open.
    struct TDuplicate {
        QString File;   // the later file
        TItemPtr Item;  // the item listed already
    };
    bool LoadFile(TItemList& list, const QString& file, int number, bool checkDuplicates,
                  std::vector<TDuplicate>* protocol);
    // Loads a form with its stream into the caller's item: the file of the
    // highest priority not above the working one. "Ошибка загрузки формы
    // <name>" when no file has it.
    void LoadItem(TItem& item, const QString& name);
    void ReloadItem(TItem& item) { LoadItem(item, item.Name); }
    // A form for LoadItems: the caller's item, the form's name, and whether
    // it failed on its own with what message.
    struct TLoadRequest {
        TItem* Item = nullptr;
        QString Name;
        bool Failed = false;
        QString Error;
    };
    // LoadItem for many forms: each DAT file is opened and checked once and
    // every form is read from that one image, with the results and the
    // messages LoadItem gives form by form. Errors of other kinds raise.
    void LoadItems(std::vector<TLoadRequest>& requests);
    // Writes the item under the name (empty: its own, or the next number);
    // the new content is written completely before an old part goes. An
    // empty author stamps the current user and time.
    void SaveItem(TItem& item, int flags, const QString& name, const QString& author, const QString& time);
    void SaveItemNow(int flags, TItem& item) { SaveItem(item, flags, item.Name, QString(), QString()); }
    // One more than the largest numeric name among the part's children.
    static QString NewItemName(TConfigBase& base, int part);
    bool DeleteItem(const QString& name, const QString& file);
    bool ItemExists(const QString& name, const QString& file);
    void CopyItem(const QString& targetName, const QString& sourceName);

    // "FILE=number" lines of the registered DAT files.
    QStringList DatFiles;
    QString CurrentFile;
    bool UsePriorities = true;

    // The lines of the last listing's protocol of duplicates.
    const QStringList& LoadProtocol() const { return m_loadProtocol; }

protected:
    // "экранных форм" or "печатных форм".
    QString KindText() const;
    // The name OpenBase opens: empty is the main file; a save's passes the
    // DAT-file chooser.
    QString OpenName(const QString& name, bool saving) const;
    // The priority a writer's OpenBase opens its file with.
    virtual int WriteThreshold() const { return 0; }

private:
    QStringList m_loadProtocol;
    // The listed files the priority rules open read-only, with the words.
    TPriorityRefusals m_lowFiles;
    // A save of a form of the file and priority goes to the file of the
    // working priority; SaveFile names the file it goes to.
    bool MovesToSaveFile(const QString& datFile, int priority) const;
    QString SaveFile(const QString& datFile, int priority) const;

    // Reads the form from an open part into the item when the file's
    // priority wins over the best one so far.
    void ReadPartInto(TConfigBase& base, int part, const QString& file, int number, TItem& item,
                      const QString& name, int& best);
    int FilePriority(TConfigBase& base);
    // Removes a part after a failed save, whatever state the base is in.
    void DropPart(TConfigBase& base, const QString& file, const QString& name);
};

// The index of the first item whose name equals the name exactly; -1 when none.
int FindItemIndex(const TWMan::TItemList& list, const QString& name);

class TFWMan : public TWMan {
public:
    bool OpenBase(TConfigBase& base, QString& name, bool writable, bool saving) override;
    TItemPtr NewItem() const override { return std::make_shared<TItem>(); }
    QString GetDatName() const override;

protected:
    int WriteThreshold() const override;
};

class TPWMan : public TWMan {
public:
    class TPWItem : public TItem {
    public:
        // A source of another kind raises "Ошибка: TPWItem присваивается не
        // TPWItem" after the common part was copied.
        void Assign(const TItem& source) override;

        QString DocumentName;
        qint32 WordVersion = -1;  // -1: not set
        bool GoodsSectionFlag = false;
        TFormParams Params;
    };

    TPWMan();
    bool OpenBase(TConfigBase& base, QString& name, bool writable, bool saving) override;
    TItemPtr NewItem() const override { return std::make_shared<TPWItem>(); }
    void ReadItemExtra(TConfigBase& base, int part, TItem& item) override;
    void WriteItemExtra(TConfigBase& base, int part, TItem& item, int flags) override;
    QString GetDatName() const override;
};

// The program's print-template store, or its screen-form store; made on
// first use and freed at exit.
TWMan* GetFormStore(bool printTemplates);
TFWMan* GlobalFormStore();
TPWMan* GlobalTemplateStore();
void FreeFormStores();
