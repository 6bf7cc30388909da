#include "tableswin/TblFieldChooser.h"

#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QCheckBox>

namespace {

// The shown fields of the description, the current name preselected
// (else the first line).
std::vector<TTblField*> FillFields(const TTblInfo& info, TSelFieldForm& form, const QString& current,
                                   const std::vector<TSortFieldEntry>& further)
{
    form.setWindowTitle(QStringLiteral("Выбор поля таблицы: ") + info.Alias);
    TFieldLines lines;
    info.FillFieldList(lines, false);
    int preselected = -1;
    for (int i = 0; i < lines.Count(); ++i) {
        form.AddLine(static_cast<const TTblField*>(lines.Objects[size_t(i)]));
        if (preselected < 0 && lines.Lines[i].compare(current, Qt::CaseInsensitive) == 0)
            preselected = i;
    }
    for (size_t i = 0; i < further.size(); ++i) {
        form.AddLine(further[i].second);
        if (preselected < 0 && further[i].first.compare(current, Qt::CaseInsensitive) == 0)
            preselected = lines.Count() + int(i);
    }
    if (preselected < 0 && form.LineCount() > 0)
        preselected = 0;
    form.SetCurrentLine(preselected);
    return lines.Objects;
}

}  // namespace

TTblField* SelectTableField(const TTblInfo& info, QWidget* owner, const QString& currentName)
{
    TSelFieldForm form(owner);
    const std::vector<TTblField*> fields = FillFields(info, form, currentName, {});
    if (form.exec() != QDialog::Accepted)
        return nullptr;
    const int line = form.CurrentLine();
    return line >= 0 && size_t(line) < fields.size() ? fields[size_t(line)] : nullptr;
}

QString SelectSortField(const TTblInfo& info, QWidget* owner, const QString& current,
                        const std::vector<TSortFieldEntry>& further)
{
    TSelFieldForm form(owner);
    form.cbSortDesc->show();
    const bool oracle = info.ServerType == 7;
    form.cbNullsFirst->setVisible(oracle);
    const std::vector<TTblField*> fields = FillFields(info, form, current, further);
    if (form.exec() != QDialog::Accepted)
        return QString();
    const int line = form.CurrentLine();
    QString result;
    if (line >= 0 && size_t(line) < fields.size())
        result = fields[size_t(line)]->FieldName;
    else if (line >= 0 && size_t(line) - fields.size() < further.size())
        result = further[size_t(line) - fields.size()].first;
    if (result.isEmpty())
        return result;
    if (form.cbSortDesc->isChecked())
        result += QStringLiteral(" DESC");
    if (oracle && form.cbNullsFirst->isChecked())
        result += QStringLiteral(" NULLS FIRST");
    return result;
}

namespace {

QString ChosenName(const TTblInfo& table, const QString& currentName, QWidget* owner, QString* caption)
{
    const TTblField* field = SelectTableField(table, owner, currentName);
    if (!field)
        return QString();
    if (caption)
        *caption = field->Caption;
    return field->FieldName;
}

}  // namespace

QString SelectTfField(const std::shared_ptr<TTfItem>& item, const QString& currentName, bool withLookup,
                      QWidget* owner, QString* caption, TTfMan* man)
{
    TTblInfo table;
    BuildTfFieldTable(item, table, withLookup, man);
    return ChosenName(table, currentName, owner, caption);
}

QString SelectTfInfoField(const TTfInfoBase& info, const QString& currentName, bool withLookup, QWidget* owner,
                          QString* caption, TTblMan* tables)
{
    TTblInfo own;
    (tables ? *tables : GlobalTblMan()).FillTblInfo(info.TblAlias, own, 0);
    TTblInfo table;
    BuildTfFieldTable(own, info, table, withLookup);
    return ChosenName(table, currentName, owner, caption);
}
