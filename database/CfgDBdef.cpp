/*
 * Holds parameter declarations as text lines, takes single ones apart and rebuilds the editing
 * template from them. SetDescripts stores the lines and, while Designing is set, uses
 * ParseDeclaration to derive a new template that keeps the old groups. Loaded hands the component
 * to ConfigDB, and the destructor withdraws it.
 */
#include "database/CfgDBdef.h"

#include "database/ConfigDB.h"

namespace {

// The value of the first line whose text before "=" equals the name without
// regard to case; empty when none.
QString ValueOf(const QStringList& list, const QString& name)
{
    for (const QString& line : list) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

// Sets the value of the name in the list; an empty value adds no line.
void SetValueOf(QStringList& list, const QString& name, const QString& value)
{
    // The first match alone is changed; an empty value removes its line.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qsizetype eq = list[i].indexOf(u'=');
        if (eq >= 0 && list[i].left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            if (value.isEmpty())
                list.removeAt(i);
            else
                list[i] = name + u'=' + value;
            return;
        }
    }
    if (!value.isEmpty())
        list << name + u'=' + value;
}

}  // namespace

TCfgDBdef::TCfgDBdef(QObject* owner) : QObject(owner) {}

TCfgDBdef::~TCfgDBdef()
{
    ConfigDB().UnregisterDef(this);
}

// The line P1=Path&31C:\& gives the name Path, type 3, the operator flag on and the default C:\.
// Without the closing "&" the default runs to the end of the line.
bool TCfgDBdef::ParseDeclaration(const QString& designation, TDescript& descript) const
{
    descript.Designation = designation;
    const QString line = ValueOf(m_descripts, designation);
    if (line.isEmpty())
        return false;
    // The name, "&", the type digit and the operator flag at least.
    const qsizetype amp = line.indexOf(u'&');
    if (amp < 0 || amp + 2 >= line.size() || !line[amp + 1].isDigit())
        return false;
    const QChar type = line[amp + 1];
    descript.Name = line.left(amp);
    descript.ValueType = type.digitValue();
    descript.PerOperator = line[amp + 2] == u'1';
    const qsizetype start = amp + 3;
    const qsizetype end = line.indexOf(u'&', start);
    descript.DefaultText = end < 0 ? line.mid(start) : line.mid(start, end - start);
    return true;
}

void TCfgDBdef::SetDescripts(const QStringList& list)
{
    m_descripts = list;
    if (!Designing)
        return;
    m_workList.clear();
    m_workList << QString::number(m_descripts.size());
    for (const QString& line : m_descripts) {
        const QString designation = line.section(u'=', 0, 0);
        TDescript scratch;
        ParseDeclaration(designation, scratch);
        SetValueOf(m_workList, designation, scratch.Name);
    }
    if (!m_templEdit.isEmpty()) {
        bool ok = false;
        const int oldCount = m_templEdit[0].toInt(&ok);
        for (qsizetype i = oldCount + 1; ok && i < m_templEdit.size(); ++i)
            m_workList << m_templEdit[i];
    }
    SetTemplEdit(m_workList);
}

void TCfgDBdef::Loaded()
{
    if (!Designing)
        ConfigDB().RegisterDef(this, true);
}
