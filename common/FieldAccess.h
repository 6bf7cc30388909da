#pragma once
// Null-safe readers of fields, query parameters and variants: a missing value
// reads as the empty value of its type. Writers of fields and parameters, and
// the context records of validation and reference-book actions.
#include "common/Service.h"
#include "common/MValue.h"
#include "common/NullDate.h"
#include "common/TextUtils.h"
#include "common/Variant.h"
#include "platform/db/DataSet.h"

#include <QString>

#include <functional>

class QWidget;
class TXTable;

// Variant readers: Empty, Null and blank texts read as the empty value.
QString VariantAsText(const Variant& value);
double VariantAsFloat(const Variant& value);
bool VariantAsBool(const Variant& value);
int VariantAsInteger(const Variant& value);
Currency VariantAsCurrency(const Variant& value);
// Empty gives empty bytes; Null raises EVariantError.
TBlobValue VariantAsBlob(const Variant& value);

// Field readers. With pad set the text is blank-padded and cut to the
// field's declared length.
// A field of a number type (integers, floating, BCD, currency); false for none.
bool IsNumberField(const TField* field);
QString FieldAsText(const TField* field, bool pad = false);
double FieldAsFloat(const TField* field);
bool FieldAsBool(const TField* field);
int FieldAsInteger(const TField* field);
Currency FieldAsCurrency(const TField* field);
TNullDate FieldAsDate(const TField* field);
Variant FieldAsVariant(const TField* field);
TBlobValue FieldAsBlob(const TField* field);

QString ParamAsText(const TParam* param);
double ParamAsFloat(const TParam* param);
bool ParamAsBool(const TParam* param);
TNullDate ParamAsDate(const TParam* param);
int ParamAsInteger(const TParam* param);
Currency ParamAsCurrency(const TParam* param);
Variant ParamAsVariant(const TParam* param);
TBlobValue ParamAsBlob(const TParam* param);

// By field name, without regard to case; an unknown name raises.
QString FieldByNameAsText(const TDataSet* dataSet, const QString& name, bool pad = false);
double FieldByNameAsFloat(const TDataSet* dataSet, const QString& name);
bool FieldByNameAsBool(const TDataSet* dataSet, const QString& name);
int FieldByNameAsInteger(const TDataSet* dataSet, const QString& name);
Currency FieldByNameAsCurrency(const TDataSet* dataSet, const QString& name);
TNullDate FieldByNameAsDate(const TDataSet* dataSet, const QString& name);
Variant FieldByNameAsVariant(const TDataSet* dataSet, const QString& name);
TBlobValue FieldByNameAsBlob(const TDataSet* dataSet, const QString& name);
QString FieldByNameAsText(const TDataSet* dataSet, const char* name, bool pad = false);
double FieldByNameAsFloat(const TDataSet* dataSet, const char* name);
TNullDate FieldByNameAsDate(const TDataSet* dataSet, const char* name);
int FieldByNameAsInteger(const TDataSet* dataSet, const char* name);
Currency FieldByNameAsCurrency(const TDataSet* dataSet, const char* name);
// The default when the data set has no such field.
QString FieldByNameAsTextDef(const TDataSet* dataSet, const QString& name, const QString& def, bool pad = false);
int FieldByNameAsIntegerDef(const TDataSet* dataSet, const QString& name, int def);
TMValue FieldByNameAsValue(const TDataSet* dataSet, const QString& name);

// What this module needs of the table data set, which lives in a later
// folder and registers it at start-up. Without it no data set is a table
// data set: the two questions about a data set answer for a plain one, and
// a field by alias raises EServiceMissing.
class IXTableAccess {
public:
    static QString ServiceName() { return QStringLiteral("Табличный набор данных"); }
    virtual ~IXTableAccess() = default;
    // The field of an alias; raises table error 10022 for an unknown alias.
    virtual TField* FieldByAlias(TXTable& table, const QString& alias) = 0;
    // For a field of a table data set: true, with the not-null flag of the
    // description field behind it (raises table error 10021 when the field is
    // none of the description's). False for any other data set.
    virtual bool DescriptionNotNull(const TField& field, bool& notNull) = 0;
    // The data source of the table-form control that owns the data set, or null.
    virtual TDataSource* OwnerControlSource(TDataSet& dataSet) = 0;
};

TField* AliasField(TXTable* table, const QString& alias);
QString AliasFieldAsText(TXTable* table, const QString& alias, bool pad = false);
double AliasFieldAsFloat(TXTable* table, const QString& alias);
bool AliasFieldAsBool(TXTable* table, const QString& alias);
TNullDate AliasFieldAsDate(TXTable* table, const QString& alias);
int AliasFieldAsInteger(TXTable* table, const QString& alias);
Currency AliasFieldAsCurrency(TXTable* table, const QString& alias);
TBlobValue AliasFieldAsBlob(TXTable* table, const QString& alias);
QString AliasFieldAsText(TXTable* table, const char* alias, bool pad = false);
double AliasFieldAsFloat(TXTable* table, const char* alias);
bool AliasFieldAsBool(TXTable* table, const char* alias);
TNullDate AliasFieldAsDate(TXTable* table, const char* alias);
int AliasFieldAsInteger(TXTable* table, const char* alias);
Currency AliasFieldAsCurrency(TXTable* table, const char* alias);

// Characters a field holds: a text field without its terminating zero.
int FieldTextWidth(const TField* field);
int FieldByNameTextWidth(const TDataSet* dataSet, const QString& name);
// The field at a 0-based index; raises outside the range.
TField* GetDataSetField(const TDataSet* dataSet, int index);

void SetParamText(TParam* param, const QString& value);
void SetParamFloat(TParam* param, double value);
void SetParamBool(TParam* param, bool value);
void SetParamInteger(TParam* param, int value);
void SetParamCurrency(TParam* param, Currency value);
void SetParamVariant(TParam* param, const Variant& value);
// An empty date clears the parameter; otherwise the time is rounded to the
// whole second.
void SetParamDate(TParam* param, const TNullDate& value);

// Writes the value, or clears the field for an empty null value (in a
// not-null column the empty value of its type is written instead). With
// silent set the field's handlers and read-only flag are set aside.
void SetFieldValue(TField* field, const TMValue& value, bool silent = false);
void SetFieldValueByName(TDataSet* dataSet, const QString& name, const TMValue& value, bool silent = false);
void SetAliasFieldValue(TXTable* table, const QString& alias, const TMValue& value, bool silent = false);
void SetAliasFieldValue(TXTable* table, const char* alias, const TMValue& value, bool silent = false);

bool IsEmptyValue(const TField& field);

// Modal results carried by the action contexts.
constexpr qint16 mrNone = 0;
constexpr qint16 mrOk = 1;
constexpr qint16 mrCancel = 2;
constexpr qint16 mrIgnore = 5;
constexpr qint16 mrYes = 6;
constexpr qint16 mrNo = 7;

// The context of a validation action.
class TValidInfo {
public:
    TValidInfo() = default;
    explicit TValidInfo(const TMValue& oldValue) : OldValue(oldValue) {}
    virtual ~TValidInfo() = default;

    TMValue Value;
    TMValue OldValue;
    bool Apply = true;
    QWidget* FocusControl = nullptr;
    qint16 EditOpen = mrOk;
    bool FromLookup = false;
};

// "mrOk", "mrCancel", "mrYes", "mrNo", "mrNone" for the procedure language.
QString EditOpenText(qint16 editOpen);
bool EditOpenFromText(const QString& text, qint16& editOpen);

// The context of a reference-book action (the F7 key).
class TF7Info {
public:
    TF7Info() = default;
    virtual ~TF7Info() = default;

    TMValue Value;
    TMValue SpareValue;
    bool Apply = false;
    qint16 ModalResult = mrOk;
    quint8 Keys = 0;  // 0 F7, 1 Shift+F7, 2 Alt+F7, 3 Ctrl+F7

    bool F7Only() const { return Keys == 0; }
    bool F7Shift() const { return Keys == 1; }
    bool F7Alt() const { return Keys == 2; }
    bool F7Ctrl() const { return Keys == 3; }
};

// Asks for one value in a small modal dialog; true when confirmed, the value
// unchanged otherwise. The window library installs the dialog at start-up
// (commonwin/InputValueDlg.h); without it nothing is asked and the value
// stays as it was.
bool InputValue(const QString& prompt, TMValue& value, const QString& caption, bool multiLine = false);
class IValueInputPresenter
    : public IHook<bool, const QString& /*prompt*/, TMValue& /*value*/, const QString& /*caption*/, bool /*multiLine*/> {
public:
    static QString ServiceName() { return QStringLiteral("Окно ввода значения"); }
};
