#pragma once
// The objects through which a procedure sees the context record of a
// screen-form action: a validation ("ValidInfo"), a reference book
// ("F7Info") or an initialisation ("InitInfo"). The action runner makes one
// over its own record, hands it over as "@Arg" element 1 and reads the record
// after the run.
#include "common/FieldAccess.h"
#include "procedures/BPObject.h"

#include <memory>

class BP_ValidInfo : public TClsObject {
public:
    // Over the caller's record, or a record of its own when none is given.
    explicit BP_ValidInfo(TValidInfo* info = nullptr);
    QString GetTypeName() const override { return QStringLiteral("ValidInfo"); }
    TValidInfo& Info() const { return *m_info; }
    QString Mesto;

private:
    std::unique_ptr<TValidInfo> m_own;
    TValidInfo* m_info;
};

class BP_F7Info : public TClsObject {
public:
    explicit BP_F7Info(TF7Info* info = nullptr);
    QString GetTypeName() const override { return QStringLiteral("F7Info"); }
    TF7Info& Info() const { return *m_info; }
    QString Mesto;

private:
    std::unique_ptr<TF7Info> m_own;
    TF7Info* m_info;
};

class BP_InitInfo : public TClsObject {
public:
    // The record is the caller's and is not read here.
    BP_InitInfo(TValidInfo* info, bool readOnly);
    QString GetTypeName() const override { return QStringLiteral("InitInfo"); }
    TValidInfo* Info() const { return m_info; }
    QString Mesto;
    bool ReadOnly;

private:
    TValidInfo* m_info;
};

// A record value as a procedure value and back; the record value keeps its
// type. Types other than number, text, date, logical and integer raise
// "Неверный тип данных элемента МОМ".
void PlaceValueToVar(const TMValue& value, xVar& result);
// A procedure value as a record value of its own kind; an object, an array
// or no value gives the unknown value.
TMValue VarToMValue(const xVar& value);
void VarToPlaceValue(const xVar& value, TMValue& result);

// The classes "F7Info", "ValidInfo" and "InitInfo".
void RegisterFormActionClasses();
