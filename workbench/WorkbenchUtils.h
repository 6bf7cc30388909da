#pragma once
// Clean-ups that make object texts (queries, procedures, report bands)
// comparable between two versions.
#include <QString>

// Splits the text at "\n" and "\r\n" (a lone "\r" stays inside its line),
// prepares each line and joins them with "\n"; a final line break is dropped.
// trimRight/trimLeft drop characters of codes 0..32 at that end of a line,
// pad puts one blank on either side, trace writes each prepared line to the
// standard error stream as ":::[line]".
QString NormalizeText(const QString& text, bool trimRight, bool trimLeft, bool pad, bool trace);
// Whether NormalizeText with padding makes the two texts alike, found
// without building either.
bool NormalizedTextsEqual(QStringView a, QStringView b, bool trimRight, bool trimLeft);

// ---- routines the masters use around the two workbench trees ----
#include <QByteArray>
#include <QStringList>

#include <cstdint>

class TUpgradeNode;
class QWidget;

// The level-0 ancestor of a node of level 0..7 (an object node is its own);
// null for a deeper node or none.
TUpgradeNode* GetObjectNode(TUpgradeNode* node);
// For a node under an item of a list: the text of the item before its
// parent, or "<Нет>" when the parent is the first item.
QString GetPrecedingItemText(TUpgradeNode* node);

// A collection whose items change places through their own position setter.
class TPositionedCollection {
public:
    virtual ~TPositionedCollection() = default;
    // The items at a and b change places: the one found at a is set to b
    // first, then the one found at b to a.
    virtual void ExchangeItems(int a, int b) = 0;
};

// A collection of items of one type, found and placed by position.
template <class Item>
class TTypedPositions : public TPositionedCollection {
public:
    void ExchangeItems(int a, int b) final
    {
        Item* first = ItemAt(a);
        Item* second = ItemAt(b);
        SetItemPosition(first, b);
        SetItemPosition(second, a);
    }

protected:
    virtual Item* ItemAt(int position) = 0;
    virtual void SetItemPosition(Item* item, int position) = 0;
};
// Moves the item at from to to, one neighbour exchange at a time.
void ShiftCollectionItem(TPositionedCollection* collection, int from, int to);

// Sum of the little-endian 32-bit words modulo 2^32 (trailing 1..3 bytes
// are not counted).
std::uint32_t ComputeStreamCrc(const QByteArray& stream);

// A packed number-and-flag value: v >= 0 is the number v, flag off;
// v < 0 the number -v-1, flag on.
std::int32_t ReplaceNumberKeepFlag(std::int32_t target, std::int32_t source);
std::int32_t ReplaceFlagKeepNumber(std::int32_t target, std::int32_t source);

// Drops blanks before each CR LF and at the end, and final line breaks.
QString TrimTrailingBlanks(const QString& text);

// The parts of a table-form column a column node shows.
struct TTfColumnTitle {
    std::uint8_t Kind = 0;  // 0 field, 1 calculated, 2 from a table, 3 decoding
    QString FieldName;
    QString Name;
    QString Caption;
};
QString TfColumnTitleText(const TTfColumnTitle& column);

QString IgnoreBlanksSuffix(std::uint8_t checkMode, std::uint8_t ignoreBlanks);

struct TLookupGroupTitle {
    std::int32_t Group = 0;
    QString Name;
    QString FieldName;
};
QString LookupGroupTitle(const TLookupGroupTitle& group);

struct TLookupKeysTitle {
    QString Fields[4];
    QString Values[4];
    std::int32_t Count = 0;
    std::uint8_t ByPrefix = 0;
    std::uint8_t HideKeyColumns = 0;
};
QString LookupKeysText(const TLookupKeysTitle& keys);

// Shows the lines in the protocol window, or with saveOnly saves them at
// once; true when they were saved to a file. fileName is the name the save
// proposes (the protocol window's own "Protocol.txt" when empty).
bool ShowProtocol(const QStringList& lines, const QString& title, bool saveOnly, int width = 0,
                  QWidget* owner = nullptr, const QString& fileName = QString());
// The name the differences report is offered to be saved under.
inline const QString DiffReportFileName = QStringLiteral("Differences.txt");
