/*
 * Stores the typed values of free parameters, keeps them in owning lists, and copies, fills and
 * names them for the rest of the program. A parameter has no separate type field: its type is that
 * of its value, so SetType, SetValue and Assign can each change it. The free functions create
 * items through the list's NewItem, so they need not know which kind of parameter the list holds.
 */
#include "printforms/AnyParams.h"

#include <algorithm>

TStringParam::TStringParam()
{
    m_value.SetEmpty(vtUnknown);
}

void TStringParam::SetType(qint16 type)
{
    m_value.SetEmpty(type);
}

QString TStringParam::GetValueText() const
{
    if (m_value.GetType() == vtDate && !m_value.IsEmpty())
        return m_value.FormatText(QStringLiteral("dd.mm.yyyy"));
    return m_value.GetText();
}

void TStringParam::SetValueText(const QString& text, qint16 type)
{
    // The old value is gone before the text is parsed, so a parse error does not bring it back.
    SetType(type);
    m_value.SetAsText(text, true);
}

void TStringParam::Clear()
{
    m_value.Clear();
}

void TStringParam::Assign(const TAnyParam& source)
{
    const auto* s = dynamic_cast<const TStringParam*>(&source);
    if (!s || s == this)
        return;
    m_name = s->m_name;
    m_description = s->m_description;
    m_value = s->m_value;
    m_ask = s->m_ask;
}

int TAnyParams::IndexOf(const TAnyParam* item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

TAnyParam* TAnyParams::Add(std::unique_ptr<TAnyParam> item)
{
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void TAnyParams::Delete(int index)
{
    // The index must lie between 0 and Count() - 1, since erase does not check it. The parameter
    // is destroyed, and pointers to it from GetItem dangle.
    m_items.erase(m_items.begin() + index);
}

std::unique_ptr<TAnyParam> TAnyParams::Take(int index)
{
    // at() throws on a bad index before the list has changed. The move leaves a null slot, which
    // the erase then removes.
    auto item = std::move(m_items.at(std::size_t(index)));
    m_items.erase(m_items.begin() + index);
    return item;
}

void TAnyParams::Move(int from, int to)
{
    if (from < 0 || from >= Count() || from == to)
        return;
    // The target counts positions after the item has been taken out: in A, B, C, Move(0, 2) leaves
    // B, C, and inserting at 2 gives B, C, A. A target beyond either end is clamped to that end.
    to = std::clamp(to, 0, Count() - 1);
    auto item = std::move(m_items[std::size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
}

QString AnyParamTypeText(qint16 type)
{
    switch (type) {
    case vtNumber:
    case vtInteger: return QStringLiteral("Числовой");
    case vtText: return QStringLiteral("Символьный");
    case vtDate: return QStringLiteral("Дата");
    case vtLogical: return QStringLiteral("Логический");
    default: return QStringLiteral("Неизвестный");
    }
}

std::unique_ptr<TAnyParam> CreateAnyParam(const TAnyParams& list, const QString& name)
{
    auto item = list.NewItem();
    item->SetName(name);
    return item;
}

TAnyParam* AddAnyParam(TAnyParams& list, const QString& name)
{
    return list.Add(CreateAnyParam(list, name));
}

void SetAnyParamValueText(TAnyParam& param, const QString& text)
{
    param.SetValueText(text, param.GetType());
}

TAnyParams& CopyAnyParamList(TAnyParams& target, const TAnyParams& source)
{
    if (&target == &source)
        return target;
    // This destroys the target's old parameters, so no pointer to them may be kept across the
    // copy.
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        auto item = target.NewItem();
        item->Assign(*source.GetItem(i));
        target.Add(std::move(item));
    }
    return target;
}

QString MakeUniqueName(const QString& base, const QStringList& names)
{
    int largest = -1;
    for (const QString& n : names) {
        if (!n.startsWith(base))
            continue;
        const QString rest = n.mid(base.size());
        bool ok = rest.isEmpty();
        // With base "P", the names "P", "P3" and "Px" count as 0, 3 and 0, so the result is "P4".
        // A rest that is no number, or one too large for an int, counts as 0: it still marks the
        // base as taken.
        const int number = ok ? 0 : rest.toInt(&ok);
        if (ok)
            largest = std::max(largest, number);
        else
            largest = std::max(largest, 0);
    }
    return largest < 0 ? base : base + QString::number(largest + 1);
}
