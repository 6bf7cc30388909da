#pragma once
// Document formulas: a formula of the evaluator, an optional label under
// which its value is offered to later formulas, and output options that say
// how the value is written into the document. Errors never stop a document:
// they are written into its text.
#include "common/KList.h"
#include "evaluator/EvId.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TEvaluate;
class TEvIdConst;
class TEvIds;
class TEvIdsBF;
class TMasOb;

// One output option: its first character and the rest.
class TFmlOpt {
public:
    QString Code;
    QString Value;
};

class TFmlOpts : public TTList<TFmlOpt> {
public:
    // Every ";"-separated piece is an option; an empty text one with an
    // empty code.
    explicit TFmlOpts(const QString& options);

    // Index of the first option of the code (compared exactly), -1 when none.
    int Find(QChar code) const { return code.unicode() < 128 ? m_first[code.unicode()] : FindOther(code); }
    // Index of the first option whose code is "-" or a digit.
    int FindDecimals() const;
    // The value of the first option of the code; null when absent.
    const TFmlOpt* Get(QChar code) const
    {
        const int i = Find(code);
        return i < 0 ? nullptr : Items(i);
    }
    // Whether an option that changes the written text ("U", ".", "_", "X")
    // is there.
    bool Finishes() const { return m_finishes; }
    // The decimals the decimals option asks for: its code and value read
    // as one whole number, without sign, at most 5.
    int DecimalCount() const { return m_decimalCount; }

private:
    int FindOther(QChar code) const;
    // The first option of each ASCII code: every formula of a document asks
    // for a dozen codes.
    std::array<qint16, 128> m_first;
    int m_firstDecimals = -1;
    int m_decimalCount = 0;
    bool m_finishes = false;
};

class TPrtItem {
public:
    // An item that holds no marker.
    TPrtItem();
    TPrtItem(const QString& formula, const QString& label, const QString& options, const QString& description);
    // The description is not copied.
    TPrtItem(const TPrtItem& other);
    TPrtItem& operator=(const TPrtItem& other)
    {
        Assign(other);
        return *this;
    }
    virtual ~TPrtItem() = default;

    // Invalid, the four texts in code page 1251 each ended by a zero byte,
    // then Index in four bytes, little-endian.
    virtual bool WriteToStream(QByteArray& stream) const;
    // The whole stream; false when it is empty. Index is not read back.
    virtual bool ReadFromStream(const QByteArray& stream);

    // Formula, label, options, Invalid and Index; not the description.
    void Assign(const TPrtItem& source);
    // The rich-text marker «label:formula:options».
    QString Describe() const;
    // The next ";"-separated piece of the options, blanks kept.
    QString NextOption(int& position) const;
    void SetInvalid(bool invalid) { Invalid = invalid; }
    bool IsInvalid() const { return Invalid; }

    // The options parsed, kept while the options text stays the same.
    const TFmlOpts& ParsedOptions() const;
    // The label as a formula name, kept while the label stays the same.
    const TEvSId& LabelId() const;
    // The text the item's value is written into, emptied; its storage is
    // kept from one record to the next while no caller holds the last text.
    QString& EmptyTextBuffer() const
    {
        // A copy of the last text still held is the holder's.
        if (m_text.isDetached())
            m_text.truncate(0);
        else
            RenewTextBuffer();
        return m_text;
    }
    // The constant the label named in the scope when it was last published
    // there, while the scope has gained no identifier since; else null.
    TEvIdConst* KnownLabelConstant(const TEvIdsBF& scope) const;
    void KeepLabelConstant(const TEvIdsBF& scope, TEvIdConst* constant) const;

    bool Invalid = true;
    QString Formula;
    QString Label;
    QString Options;
    QString Description;
    int32_t Index = -1;

private:
    void RenewTextBuffer() const;

    mutable std::shared_ptr<const TFmlOpts> m_parsed;
    mutable QString m_parsedText;
    mutable TEvSId m_labelId;
    mutable QString m_labelIdText;
    mutable const TEvIdsBF* m_labelScope = nullptr;
    mutable quint64 m_labelScopeGeneration = 0;
    mutable TEvIdConst* m_labelConstant = nullptr;
    mutable QString m_text;
};

// Fixed-point amounts with four implied decimals.
int64_t ToFixed4(double value);
inline void AddFixed4(int64_t& sum, int64_t value) { sum += value; }
inline bool Fixed4EqualsInt(int64_t value, int n) { return value == int64_t(n) * 10000; }
inline bool Int64Equal(int64_t a, int64_t b) { return a == b; }
inline void ClearInt64(int64_t& value) { value = 0; }

// A running total of a table, named or keyed by an object.
class TPrtItog {
public:
    explicit TPrtItog(const QString& name) : Name(name) {}
    explicit TPrtItog(const void* key) : Key(key) {}

    QString Name;
    const void* Key = nullptr;
    int64_t Sum = 0;
};

class TPrtItogList : public TTList<TPrtItog> {
public:
    TPrtItog* FindByName(const QString& name) const;
    TPrtItog* FindByKey(const void* key) const;
};

// The item's formula evaluated and written by its options. ok becomes false
// when an error was written instead. A labelled value is published into the
// scope; a numeric result is added to the total when one is given; the
// places give the currency of "V". The text is the item's own until the
// item is evaluated again: a document writes it away at once, and a copy
// for every marker of every record would cost more than writing it.
const QString& EvaluateFormulaText(TEvaluate& evaluator, TEvIdsBF* scope, const TPrtItem& item, bool& ok,
                                   TMasOb* places = nullptr, int64_t* total = nullptr);

// A scope with one identifier per labelled item, for editing formulas: the
// first count items (all when negative). Null for no items.
std::unique_ptr<TEvIdsBF> MakeDocumentFormulaScope(const TTList<TPrtItem>& items, int count,
                                                   TEvIds* further = nullptr);

// The clipboard format "Talvek+SQL DocFml".
QString DocFmlClipboardFormat();
bool HasDocFmlOnClipboard();
void CopyDocFmlToClipboard(const TPrtItem& item);
bool PasteDocFmlFromClipboard(TPrtItem& item);

// A timer event of the program's one shared timer list: 1000 ms,
// repeating, enabled from the start.
class TGetTimer {
public:
    explicit TGetTimer(std::function<void()> handler);
    ~TGetTimer();
    TGetTimer(const TGetTimer&) = delete;
    TGetTimer& operator=(const TGetTimer&) = delete;

    bool IsEnabled() const;
    void SetEnabled(bool enabled);

private:
    int m_event;
};
