#pragma once
// The description of one screen form as the screen-form master compares it:
// the store item with the form stream, the form element's own properties,
// one collection per control kind, and what the reader learns of the form's
// nesting (tab paths and containers), which the writer follows to put the
// form back into its stream.
#include "masters/ScrControls.h"
#include "screenforms/WMan.h"
#include "screenforms/WizRW.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>


class QBuffer;
class QIODevice;

// One element lying in a group or on a tab sheet of a page control.
class TContains {
public:
    QString Name;
    QString ClassName;  // "TWizCtlEdit" and so on
    QString TabText;    // the tab caption on a page control, else empty
};

// The elements of every container, by the container's name (case does not
// count). Each container keeps its elements in reading order.
class TScrContainers {
public:
    struct TEntry {
        QString Key;
        TContains Item;
        QString Folded;  // the key in lower case, compared by the locale
    };

    void Add(const QString& key, const TContains& item);
    // The elements of the container in reading order.
    std::vector<const TContains*> Of(const QString& key) const;
    int Count() const { return int(m_order.size()); }
    // Sorted by key; within one key the entry read last comes first.
    const TEntry& At(int index) const { return m_entries[size_t(m_order.at(size_t(index)))]; }
    void Clear();

private:
    const TEntry& Sorted(size_t place) const { return m_entries[size_t(m_order[place])]; }
    void FindGroups() const;

    // The entries in reading order, and their places in key order: an
    // entry added moves only a number along.
    std::vector<TEntry> m_entries;
    std::vector<int> m_order;
    int m_lastAdded = -1;  // the place in m_order the last Add took
    // The first place of each run of keys that compare equal, found when
    // first asked after a change; a lookup searches these and not every entry.
    mutable std::vector<int> m_groups;
    mutable bool m_groupsFound = false;
};

// Names of one kind's elements: sorted, case does not count, no repeats.
class TScrNameList {
public:
    void Add(const QString& name);
    int Count() const { return int(m_names.size()); }
    const QString& operator[](int index) const { return m_names.at(index); }
    bool Contains(const QString& name) const;
    // Lets the lower-case copies go once the form is read; they come back
    // when the list is searched or grows again.
    void Settle() { m_folded = QStringList(); }

private:
    void EnsureFolded() const;

    QStringList m_names;
    mutable QStringList m_folded;  // the names in lower case, compared by the locale
};

// The form's size limits; -1 leaves a limit unset.
struct TScrConstraints {
    qint32 MinWidth = -1;
    qint32 MinHeight = -1;
    qint32 MaxWidth = -1;
    qint32 MaxHeight = -1;
    bool operator==(const TScrConstraints&) const = default;
};

// Class names of the form stream.
namespace ScrClass {
inline const QString Form = QStringLiteral("TWizCtlForm");
inline const QString Edit = QStringLiteral("TWizCtlEdit");
inline const QString Label = QStringLiteral("TWizCtlLabel");
inline const QString Button = QStringLiteral("TWizCtlButton");
inline const QString Pages = QStringLiteral("TWizCtlPages");
inline const QString Group = QStringLiteral("TWizCtlGroup");
inline const QString Shape = QStringLiteral("TWizCtlShape");
inline const QString Grid = QStringLiteral("TWizCtlGrid");
inline const QString CheckBox = QStringLiteral("TWizCtlCheckBox");
inline const QString RadioGroup = QStringLiteral("TWizCtlRadioGroup");
inline const QString ComboBox = QStringLiteral("TWizCtlComboBox");
inline const QString Image = QStringLiteral("TWizCtlImage");
} // namespace ScrClass

// Texts repeat from control to control and from form to form (names, data
// places, fonts, containers): while a scope of this is open on the thread,
// the forms read keep each text once and share it.
class TScrTextPoolScope {
public:
    TScrTextPoolScope();
    ~TScrTextPoolScope();
    TScrTextPoolScope(const TScrTextPoolScope&) = delete;
    TScrTextPoolScope& operator=(const TScrTextPoolScope&) = delete;

    struct TPool;

private:
    std::unique_ptr<TPool> m_pool;
    TPool* m_outer;
};
// The pooled copy of a text; the text itself when no pool is open.
QString ScrPooled(const QString& text);

// Container texts.
inline const QString ScrTopLevel = QStringLiteral("Форма");

class TScrInfo {
public:
    TScrInfo() = default;
    // The item's texts and a copy of its form stream; not its DAT file.
    explicit TScrInfo(const TWMan::TItem& item);
    TScrInfo(const TScrInfo&) = delete;
    TScrInfo& operator=(const TScrInfo&) = delete;
    virtual ~TScrInfo() = default;

    QString GetDatFile() const { return m_item.DatFile; }
    void SetDatFile(const QString& v) { m_item.DatFile = v; }
    QString GetAlias() const { return m_item.Name; }
    void SetAlias(const QString& v) { m_item.Name = v; }
    QString GetCaption() const { return m_item.Caption; }
    void SetCaption(const QString& v) { m_item.Caption = v; }
    QString GetTableName() const { return m_item.TableName; }
    void SetTableName(const QString& v) { m_item.TableName = v; }
    QString GetTableForm() const { return m_item.TableForm; }
    void SetTableForm(const QString& v) { m_item.TableForm = v; }
    QString GetChangedBy() const { return m_item.Author; }
    void SetChangedBy(const QString& v) { m_item.Author = v; }
    QString GetChangedAt() const { return m_item.SaveTime; }
    void SetChangedAt(const QString& v) { m_item.SaveTime = v; }

    TWMan::TItem& GetItem() { return m_item; }
    // Made empty on first use.
    QBuffer* GetStream()
    {
        EnsureStream();
        return m_item.BinData.GetStream();
    }
    qint64 GetStreamSize() const { return m_loader ? m_releasedSize : m_item.BinData.GetSize(); }

    // A read description need not hold its stream: the bytes go, and the
    // loader reads them back from the file when the whole form is copied or
    // saved as it stands. Raises when the file's part is no longer the one
    // read (another writer changed it since).
    using TStreamLoader = std::function<QByteArray()>;
    void ReleaseStream(TStreamLoader loader);
    // The stream's bytes, read back when released; the description stays released.
    QByteArray StreamBytes() const;
    // Takes the bytes back in, so that the item holds its stream again.
    void EnsureStream();

    // Copies the stream, the form's own properties and every collection;
    // with texts also the item's texts. Name lists, tab paths and containers
    // stay this description's own. A null source changes nothing.
    void Assign(const TScrInfo* source, bool withTexts);

    // Fills the description from its stream; false when the form is to be
    // left out (the error was shown). A stream without its form group raises.
    bool ReadForm(bool skipStream);
    // Replaces the stream by the description; the stream stays as it was and
    // the answer is false when writing failed (the error was shown).
    bool WriteForm();
    // Writes the description into the device from its current position.
    bool WriteFormTo(QIODevice& target);
    void DeleteDop() {}

    TFWRect Bounds;
    TScrConstraints Constraints;
    QString ExternalEvent;
    bool Centered = false;

    TScrEdits Edits;
    TScrLabels Labels;
    TScrButtons Buttons;
    TScrPages Pages;
    TScrGroups Groups;
    TScrShapes Shapes;
    TScrGrids Grids;
    TScrCheckBoxs CheckBoxes;
    TScrRadioGroups RadioGroups;
    TScrComboBoxs ComboBoxes;
    TScrImages Images;

    TScrNameList EditNames;
    TScrNameList LabelNames;
    TScrNameList ButtonNames;
    TScrNameList PageNames;
    TScrNameList GroupNames;
    TScrNameList ShapeNames;
    TScrNameList GridNames;
    TScrNameList CheckBoxNames;
    TScrNameList RadioGroupNames;
    TScrNameList ComboBoxNames;
    TScrNameList ImageNames;

    // "<pages> (страницы) / <tab name> / <tab caption>", one per tab sheet read.
    QStringList TabPaths;
    TScrContainers Containers;

private:
    // Reading.
    void ReadFormElement(TFWStreamR& reader);
    bool ReadControls(TFWStreamR& reader);
    bool ReadElement(bool topLevel, TFWStreamR& reader, bool pageParent, QString containerText,
                     const TParentsProps& parents, int depth);
    void AddTabPath(const TParentProp& parent, const QString& containerText);
    // The description of an element just read, none for an unknown class.
    TScrControl* AddElement(const TPropHeader& header, TFWObjectReader& reader);
    TScrEdit* AddEdit(const TPropHeader& header, TFWObjectReader& reader);
    TScrLabel* AddLabel(const TPropHeader& header, TFWObjectReader& reader);
    TScrButton* AddButton(const TPropHeader& header, TFWObjectReader& reader);
    TScrPage* AddPages(const TPropHeader& header, TFWObjectReader& reader);
    TScrGroup* AddGroup(const TPropHeader& header, TFWObjectReader& reader);
    TScrShape* AddShape(const TPropHeader& header, TFWObjectReader& reader);
    TScrGrid* AddGrid(const TPropHeader& header, TFWObjectReader& reader);
    TScrCheckBox* AddCheckBox(const TPropHeader& header, TFWObjectReader& reader);
    TScrRadioGroup* AddRadioGroup(const TPropHeader& header, TFWObjectReader& reader);
    TScrComboBox* AddComboBox(const TPropHeader& header, TFWObjectReader& reader);
    TScrImage* AddImage(const TPropHeader& header, TFWObjectReader& reader);
    void OrderCollections();
    void CreateTabSheets();
    void SettleNames();

    // Writing.
    struct TWriteState;
    bool WriteFormWith(TFWStreamW& writer);
    void WriteElement(TWriteState& state, const QString& className, int position, qint32 parentIndex);
    void WriteContained(TWriteState& state, const TContains& contains, qint32 parentIndex);
    void WriteContents(TWriteState& state, const QString& className, int position);
    void ReportUnwritten(const TWriteState& state);
    // The control of a class at a position; none for another class.
    const TScrControl* ControlAt(const QString& className, int position) const;
    // The position of the first control of the class with the name, -1 when none.
    int PositionOf(const QString& className, const QString& name) const;

    TWMan::TItem m_item;
    TStreamLoader m_loader;  // set while the stream is released
    qint64 m_releasedSize = 0;
    size_t m_releasedHash = 0;
};
