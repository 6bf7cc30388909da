#pragma once
// Suggestions while a value is typed into a text field that refers to a
// reference book: which fields get them, and a source that reads the
// values of one reference-book column beginning with the typed text through
// the stored query "AUTO_COMPLETE" of "quercomm.dat".
#include <QString>
#include <QStringList>

#include <memory>

class TQuery;
class TTblField;
class TTblInfo;
class TTblInfoBase;

// The settings of the feature ("kfg_UseSugg", "kfg_SuggCount",
// "kfg_SuggLength"), one set for the program.
struct TSuggestSettings {
    bool On = false;
    int Count = 10;      // rows the query gives and the list shows at once
    int MinLength = 8;   // only longer text fields get suggestions
};
TSuggestSettings& SuggestSettings();
// Reads the three settings from the configuration parameters.
void ReadSuggestSettings();

// Whether a field of a table gets suggestions: a text field longer than the
// minimum (or a looked-up field) linked to a table form whose looked-up
// field is such a text field.
bool CanAutoComplete(const TTblField* field);

// The condition that leaves out archived rows: for a numeric "STATUS_KOD"
// " and (MAIN.<column> IS NULL OR MAIN.<column> = 0)", else empty.
QString ArchiveStatusCondition(const TTblInfoBase& info);

class IXAutoComplete {
public:
    virtual ~IXAutoComplete() = default;
    // The first suggestion when it begins with the text whatever its case.
    virtual QString CompleteText(const QString& text) = 0;
    virtual void FillSuggestions(const QString& text, QStringList& list) = 0;
};

class TLookupAutoComplete : public IXAutoComplete {
public:
    TLookupAutoComplete();
    ~TLookupAutoComplete() override;
    TLookupAutoComplete(const TLookupAutoComplete& other);
    TLookupAutoComplete& operator=(const TLookupAutoComplete& other) { Assign(other); return *this; }
    void Assign(const TLookupAutoComplete& other);

    QString TableName;       // physical name of the reference book
    QString FieldName;       // physical name of the suggested column
    QString DatabaseName;
    QString LastText;
    QString ExtraCondition;  // an SQL condition on the reference book, or empty
    QString SessionName = QStringLiteral("Default");
    const TTblInfo* TblInfo = nullptr;  // the reference book's description; not owned

    // Keeps the names and makes the query; the extra condition, the session
    // and the description are set before.
    TQuery* Init(const QString& databaseName, const QString& tableName, const QString& resultField);
    TQuery* Query() const { return m_query.get(); }
    const QStringList& Suggestions() const { return m_suggestions; }

    // Reads the values for the text; nothing when it is the last one read.
    void Fetch(const QString& text);
    QString CompleteText(const QString& text) override;
    void FillSuggestions(const QString& text, QStringList& list) override;

private:
    void CreateQuery();

    std::unique_ptr<TQuery> m_query;
    QStringList m_suggestions;
};
