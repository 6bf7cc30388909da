#pragma once
// The description of one table form: the base record (settings, columns,
// tool buttons, trees) with the form's record restriction, conditions,
// totals, sort orders, row colourings and the business procedures of its
// events. Stored in a configuration base (normally "TFMAN.DAT", type "TF")
// as a part named by the alias:
//   "PROPERTY"    settings, the first tree, the restriction, the events
//   "TREES"       the further trees
//   "COLUMNS", "CONDS", "TOTALS", "ORDERS", "TOOLBAR"
//   "ROW_COLORS"  one sub-part per row colouring
#include "configbase/TfInfoBase.h"
#include "dataset/Orders.h"
#include "dataset/XTotals.h"
#include "filters/CondGroup.h"
#include "tables/RestrictInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class TTblItem;
class TTblMan;
class TTfItem;

constexpr int TfEventCount = 14;
constexpr int TfColorSlots = 16;

// The event names, one per line, in event order.
const QStringList& TfEventNames();

// The business procedure of an event: empty, a program (it holds a line
// break) or a procedure's alias; on an error it is ignored (0) or blocks
// the action (1).
struct TTfEvent {
    QString Text;
    int32_t Mode = 0;
};

// Set by a business procedure for one call: another screen form, opened
// read-only or maximised, or chosen record by record by a procedure.
struct TTfScreenFormOptions {
    bool On = false;
    bool ReadOnly = false;
    bool Maximized = false;
    QString Alias;
    QString ChooserAlias;
};

// The orders' stored keys: none empty and no two alike without regard to
// Latin letter case (the store would take one for the other). Empty when
// they are fit; first and second name the orders at fault (second -1 for an
// order without a key).
QString TfOrderKeyFault(const TOrders& orders, int* first = nullptr, int* second = nullptr);

class TTfInfo : public TTfInfoBase {
public:
    TRestrictInfo Restrict;
    TCondGroup Conds;
    TXTotals Totals;
    TOrders Orders;
    std::array<std::unique_ptr<TCondGroup>, TfColorSlots> RowColors;
    std::array<TTfEvent, TfEventCount> Events;
    // The catalogue item the description was read from or is saved into.
    std::weak_ptr<TTfItem> Item;
    TTfScreenFormOptions ScreenFormOptions;
    // The stored "PROPERTY" collection and the stored further trees
    // ("TREES", in stored order), kept when asked; the colourings' items
    // keep theirs in their RawData.
    QByteArray RawPart;
    std::vector<QByteArray> RawTrees;

    TTfInfo() = default;
    ~TTfInfo() override = default;

    // Never read or written.
    bool IsNew() const { return Modified != 0; }
    void SetNew(bool value) { Modified = value ? 1 : 0; }

    // Everything stored, the events, the fixed-columns override and the
    // colourings; not the item, the raw copies or the screen-form options.
    void Assign(const TTfInfo& other);
    void AssignEvents(const TTfInfo& other);
    void AssignCondGroups(const TTfInfo& other);
    // A new form's settings; the restriction, colourings, memo and detail
    // settings stay.
    void Clear();

    // Reads the part of the alias under the parent; false when it or its
    // "PROPERTY" is absent (then only the alias changes). withTableType
    // takes the table's logical database (for the orders' owner) from the
    // table catalogue; with mergeTypeButtons too, the table type's buttons
    // are merged in. tables: that catalogue, the program's when none.
    bool ReadParts(TCustomConfigBase& base, int parentPart, bool keepRaw, bool withTableType, bool mergeTypeButtons,
                   const QString& alias, TTblMan* tables = nullptr);
    void WriteParts(TCustomConfigBase& base, int parentPart, bool withTableType, TTblMan* tables = nullptr);
    // Refuses (EConfigBase) what the store cannot hold apart: orders
    // without a key or with keys alike. Called before anything is written.
    void CheckStorable() const;

    // Brings the buttons inherited from the table's type up to date: a new
    // one is added, an unchanged one takes the type's content, one the type
    // no longer has is removed (changed ones become the form's own).
    void MergeTypeToolBar(const TTblItem& table);
    void FreeRawCopies();

    // The screen form of one record: false and the alias, or true and the
    // message that the description names none (shown when asked).
    bool GetScreenFormAlias(QString& result, bool showMessage) const;
    // The action of the first menu button whose hot key reads as the text.
    QString FindMenuButtonAction(const QString& shortCut, QString* hint = nullptr) const;
    int GetFixedColumns() const;

protected:
    void ReadProperties(TCustomConfigBase& base, int part, TCfgProps& props, const TTfReadOptions& options) override;
    void WriteProperties(TCustomConfigBase& base, int part, TCfgProps& props) override;
    void ReadItemParts(TCustomConfigBase& base, int part, const TTfReadOptions& options) override;
    void WriteItemParts(TCustomConfigBase& base, int part) override;

private:
    // The table catalogue's entry of the form's table when asked for.
    std::shared_ptr<TTblItem> TableItem() const;
    QString OrdersOwner() const;
    void ReadRowColors(TCustomConfigBase& base, int parentPart, bool keepRaw);
    void ReadRawTrees(TCustomConfigBase& base, int parentPart);

    bool m_withTableType = false;
    TTblMan* m_tables = nullptr;
};
