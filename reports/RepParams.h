#pragma once
// Report parameters as the two parameter dialogs use them, without windows:
// the definitions list of a template, and the gathering of the template's
// and its queries' parameters for asking, with the typed setting of each
// value into the template and into the queries' bound parameters.
#include "common/KList.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TQuery;
class TXRParam;
class TXRParams;
class TXReport;

// Where a gathered parameter comes from.
constexpr uint16_t cpTemplate = 0x0001;
constexpr uint16_t cpMainQuery = 0x0010;
constexpr uint16_t cpTitleQuery = 0x0100;

// "числовой", "символьный", "дата", "логический", "целый"; "неизвестный".
QString ParamTypeName(int type);
// The five type captions of the definitions dialog, by type.
QStringList ParamTypeCaptions();

class TCommonParam {
public:
    virtual ~TCommonParam() = default;
    QString Name;
    int32_t Type = 0;
    QString Value;
    QString Value2;
    QString Description;
    uint16_t Flags = 0;
    uint8_t Asked = 1;

    // Equal names without regard to case and equal types.
    bool SameAs(const TCommonParam& other) const
    {
        return Type == other.Type && Name.compare(other.Name, Qt::CaseInsensitive) == 0;
    }
};

// An owning list whose Add merges a parameter already listed: its flags
// are added and its second value replaced.
template <class T>
class TListBuffer : public TTList<T> {
public:
    void Add(const T& param)
    {
        for (int i = 0; i < this->Count(); ++i) {
            T* own = this->Items(i);
            if (own->SameAs(param)) {
                own->Flags |= param.Flags;
                own->Value2 = param.Value2;
                return;
            }
        }
        TTList<T>::Add(new T(param));
    }
};

class TObjectParam {
public:
    QString Name;
    int32_t Type = 0;
    QString Value;
    uint16_t Flags = 0;
};

// The value in its type's normal form into the template parameter; false
// after showing the type error (the parameter keeps its value).
bool SetReportParamValue(TXRParam& param, const QString& text);
// The query's parameter of the object's name, bound by the object's type;
// false after showing the type error.
bool SetQueryParamValue(TQuery& query, const TObjectParam& object);

// The definitions list of a template's parameters.
class TRepParamDefs {
public:
    TRepParamDefs(TXRParams* params, bool readOnly) : Params(params), ReadOnly(readOnly) {}

    TXRParams* Params;
    bool ReadOnly;
    TXRParam* Current = nullptr;
    int32_t Counter = 0;
    bool Modified = false;

    int Count() const;
    TXRParam* At(int row) const;
    void Select(int row);
    // A parameter "NewParam<n>" appended and made current.
    TXRParam* NewParam();
    // Destroys the parameter of the row; the row to select next, -1 when
    // none is left.
    int DeleteAt(int row);
    void SetName(const QString& name);
    void SetType(int type);
    void SetValue(const QString& value);
    void SetDescription(const QString& description);
    void SetHidden(bool hidden);
};

// The parameters of a report gathered for asking: the template's, the main
// query's and the title query's, merged by name and type. Hidden template
// parameters are applied at once; those whose value does not fit their type
// are asked after all.
class TRepParamsAsk {
public:
    struct TRow {
        QString Caption;
        std::unique_ptr<TObjectParam> Object;
        QString Value;
    };

    explicit TRepParamsAsk(TXReport& report) : m_report(report) {}

    // Nothing to ask: no template parameters, no query source with a data
    // set, no title query.
    static bool NothingToAsk(const TXReport& report);

    void Gather();
    // Each row's value applied while every one before was accepted.
    bool ApplyValues(const QStringList& values);
    // The value of the object into the template and the queries.
    bool ApplyObject(const TObjectParam& object);

    std::vector<TRow> Rows;
    bool HasParams = false;
    bool AllHidden = false;
    TXReport& Report() const { return m_report; }

private:
    TXReport& m_report;
};
