#pragma once
// The free parameters of a print template: named, typed values the user
// fills in before a run and the template's formulas read. A list owns its
// parameters; every list of template parameters is a TStringParams.
#include "common/MValue.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TAnyParam {
public:
    virtual ~TAnyParam() = default;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
    virtual QString GetDescription() const = 0;
    virtual void SetDescription(const QString& description) = 0;
    virtual qint16 GetType() const = 0;
    // The value becomes the empty value of the type.
    virtual void SetType(qint16 type) = 0;
    virtual TMValue GetValue() const = 0;
    // A date that is not empty as "dd.mm.yyyy"; every other value as its text.
    virtual QString GetValueText() const = 0;
    virtual void SetValue(const TMValue& value) = 0;
    // Sets the type, then parses the text by it; parse errors pass on.
    virtual void SetValueText(const QString& text, qint16 type) = 0;
    // Empties the value, keeping its type.
    virtual void Clear() = 0;
    virtual bool GetAsk() const = 0;
    virtual void SetAsk(bool ask) = 0;
    // Copies name, description, value and ask flag from a TStringParam;
    // from any other kind nothing.
    virtual void Assign(const TAnyParam& source) = 0;
};

class TStringParam : public TAnyParam {
public:
    TStringParam();
    QString GetName() const override { return m_name; }
    void SetName(const QString& name) override { m_name = name; }
    QString GetDescription() const override { return m_description; }
    void SetDescription(const QString& description) override { m_description = description; }
    qint16 GetType() const override { return m_value.GetType(); }
    void SetType(qint16 type) override;
    TMValue GetValue() const override { return m_value; }
    QString GetValueText() const override;
    void SetValue(const TMValue& value) override { m_value = value; }
    void SetValueText(const QString& text, qint16 type) override;
    void Clear() override;
    bool GetAsk() const override { return m_ask; }
    void SetAsk(bool ask) override { m_ask = ask; }
    void Assign(const TAnyParam& source) override;

private:
    QString m_name;
    QString m_description;
    TMValue m_value;
    bool m_ask = true;
};

class TAnyParams {
public:
    TAnyParams() = default;
    TAnyParams(const TAnyParams&) = delete;
    TAnyParams& operator=(const TAnyParams&) = delete;
    virtual ~TAnyParams() = default;

    // A new parameter of the list's kind, not added.
    virtual std::unique_ptr<TAnyParam> NewItem() const = 0;

    int Count() const { return int(m_items.size()); }
    TAnyParam* GetItem(int index) const { return m_items.at(std::size_t(index)).get(); }
    int IndexOf(const TAnyParam* item) const;
    TAnyParam* Add(std::unique_ptr<TAnyParam> item);
    void Delete(int index);
    // Takes the item out of the list and hands it to the caller.
    std::unique_ptr<TAnyParam> Take(int index);
    void Move(int from, int to);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TAnyParam>> m_items;
};

class TStringParams : public TAnyParams {
public:
    std::unique_ptr<TAnyParam> NewItem() const override { return std::make_unique<TStringParam>(); }
};

// The type names of the parameter types: 0 and 8 "Числовой", 1 "Символьный",
// 2 "Дата", 3 "Логический", else "Неизвестный".
QString AnyParamTypeText(qint16 type);

std::unique_ptr<TAnyParam> CreateAnyParam(const TAnyParams& list, const QString& name);
TAnyParam* AddAnyParam(TAnyParams& list, const QString& name);
// Parses the text in the parameter's own type.
void SetAnyParamValueText(TAnyParam& param, const QString& text);
// The target becomes copies of the source's parameters, in order; nothing
// when both are one list.
TAnyParams& CopyAnyParamList(TAnyParams& target, const TAnyParams& source);

// The base when no name begins with it, else the base followed by one more
// than the largest number found after it (a name equal to the base counts 0).
QString MakeUniqueName(const QString& base, const QStringList& names);

// The dialogs: the values asked before a run (true on OK), and the
// definition of a template's parameters (true when something changed).
bool AskAnyParams(TAnyParams& list, const QString& title);
bool EditAnyParams(TAnyParams& list);
