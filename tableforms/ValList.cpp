#include "tableforms/ValList.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "configbase/TblInfoBase.h"
#include "filters/CondGroup.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "tables/DataSetUtils.h"
#include "tables/XTable.h"

#include <QRegularExpression>

#include <algorithm>

QString ValListValue(const QString& line)
{
    const qsizetype tab = line.indexOf(u'\t');
    return tab < 0 ? line : line.left(tab);
}

QString ValListComment(const QString& line)
{
    const qsizetype tab = line.indexOf(u'\t');
    return tab < 0 ? QString() : line.mid(tab + 1);
}

TValListHeader ParseValListHeader(const QString& header)
{
    TValListHeader h;
    const QStringList lines = header.split(u'\n');
    QString* targets[] = {&h.Caption, &h.ValueTitle, &h.CommentTitle};
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 3); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!TrimText(line).isEmpty())
            *targets[i] = line;
    }
    return h;
}

int ValListPreselected(const QStringList& lines, const QString& current)
{
    const QString wanted = TrimText(current);
    int selected = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (TrimText(ValListValue(lines[i])) == wanted)
            selected = i;
    return selected;
}

TValListGeometry LayoutValList(const QStringList& lines, int widthHint, const TValListGeometry& built)
{
    TValListGeometry g = built;
    int longestValue = 10;
    int longestComment = 0;
    bool commentsEmpty = true;
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0) {
            // A line without comment is all value: a long one widens the window.
            longestValue = std::max(longestValue, int(line.size()));
            continue;
        }
        if (!TrimText(line.mid(tab + 1)).isEmpty())
            commentsEmpty = false;
        longestComment = std::max(longestComment, int(line.size() - tab - 1));
        longestValue = std::max(longestValue, int(tab));
    }

    int scroll = 0;
    const int n = int(lines.size());
    if (n > 8) {
        scroll = 3;
        g.ClientHeight += built.ListHeight * std::min(8, n - 8) / 8;
    }

    if (!(commentsEmpty || longestValue > 10 || longestComment > 29 - scroll || widthHint > 0))
        return g;
    if (commentsEmpty) {
        g.OneColumn = true;
        g.ValueWidth += g.CommentWidth;
        g.CommentWidth = 0;
        if (longestValue > 39 - scroll) {
            const int grow = g.ValueWidth * (longestValue - 39 + scroll) / 39;
            g.ValueWidth += grow;
            g.WindowWidth += grow;
        }
        return g;
    }
    int grow = g.ValueWidth * (longestValue - 10) / 10;
    if (widthHint != 0)
        grow = std::max(grow, widthHint * g.Ppi / 96 - g.ValueWidth);
    g.ValueWidth += grow;
    if (longestComment > 29 - scroll) {
        const int commentGrow = g.CommentWidth * (longestComment - 29 + scroll) / 29;
        g.CommentWidth += commentGrow;
        g.WindowWidth += grow + commentGrow;
    } else {
        g.WindowWidth += grow;
    }
    return g;
}

int ValListKeySearch(const QStringList& lines, int selected, QChar typed)
{
    const QString key(typed);
    const auto matches = [&](int i) {
        const QString& line = lines[i];
        return !line.isEmpty() && CompareTextNoCase(line.left(1), key) == 0;
    };
    const int n = int(lines.size());
    for (int i = selected + 1; i < n; ++i)
        if (matches(i))
            return i;
    for (int i = 0; i < selected && i < n; ++i)
        if (matches(i))
            return i;
    return selected;
}

void WriteValListValue(TField& field, const QString& value)
{
    TDataSet* dataSet = field.DataSet();
    if (!dataSet)
        throw Exception(QStringLiteral("Поле '%1' не связано с набором данных").arg(field.FieldName()));
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (table) {
        const TTblField* described = table->GetTblField(&field);
        if (described && described->FieldType == 1 && described->Length < value.size())
            throw Exception(QStringLiteral("Размер поля '") + described->Caption + QStringLiteral("' равен ") +
                            QString::number(described->Length) +
                            QStringLiteral(",\nчто недостаточно для выбранного значения.\n"
                                           "Размер поля следует увеличить до ") +
                            QString::number(value.size()));
    }
    if (dataSet->Bof() && dataSet->Eof() && dataSet->State() != dsInsert)
        dataSet->Append();
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    if (!table) {
        field.SetAsString(value);
        return;
    }
    if (table->SetGridEditing(true, &field)) {
        field.SetAsString(value);
        table->SetGridEditing(false, nullptr);
    }
}

int SelectFromValueList(const QStringList& lines, TField* field, TSelVals* holder, const QString& header,
                        int widthHint)
{
    if (!field && !holder)
        return -1;
    try {
        TValListRequest request;
        request.Lines = lines;
        request.Header = ParseValListHeader(header);
        request.WidthHint = widthHint;
        request.Selected = ValListPreselected(lines, holder ? holder->Text : field->AsString());
        const int chosen = TService<IValListWindow>::Get().Choose(request);
        if (chosen < 0 || chosen >= lines.size())
            return -1;
        const QString value = ValListValue(lines[chosen]);
        if (holder)
            holder->Text = value;
        else
            WriteValListValue(*field, value);
        return chosen;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return -1;
    }
}

bool SelectFieldValueFromList(const TTblField& described, TField* field, TSelVals* holder)
{
    if (!HasValueList(&described))
        return false;
    if (!field)
        return true;
    try {
        static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
        return SelectFromValueList(described.ValueList.split(lineBreak), field, holder, QString(), 0) >= 0;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
