/*
 * Reads and writes text markers such as "tvsql»Fml»Label»Formula»Options" and applies the table
 * kind to tables and queries. Each item type has a ParseMarker that splits the text through
 * MarkerParts and a MarkerText that joins fields again through JoinMarker. The kinds do not
 * overlap, so the parsers can be tried in any order. The restriction and parameter methods test
 * Kind, so a table item needs its fields filled first. The last two functions remove a folder tree
 * after checking its path.
 */
#include "printforms/PrintMarkers.h"

#include "evaluator/SelectionFormulas.h"
#include "platform/Exception.h"
#include "platform/WorkFolder.h"
#include "tables/XTable.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const QChar MarkerSeparator(0x00BB);  // "»"
const QChar SourceSeparator(0x00A6);  // "¦"

// The parts of a marker of the kind, or an empty list when the text is none.
QStringList MarkerParts(const QString& text, int minimum)
{
    // minimum counts "tvsql" and the kind as well, so 5 means three fields after them. Empty
    // fields are kept by the split, which holds the others at their positions.
    QStringList parts = text.split(MarkerSeparator);
    if (parts.size() < minimum || parts.at(0).compare(QLatin1String("tvsql"), Qt::CaseInsensitive) != 0)
        return {};
    return parts;
}

QString JoinMarker(const QStringList& parts)
{
    return QStringLiteral("tvsql") + MarkerSeparator + parts.join(MarkerSeparator);
}

// The kind only has to begin with the word, letter case included: for "TableReg", "TableReg¦..."
// passes and "TableSQL" raises the message.
void RequireKind(const QString& kind, const char* word, const char* message)
{
    if (!kind.startsWith(QLatin1String(word), Qt::CaseSensitive))
        throw Exception(QString::fromUtf8(message));
}

const char* const NotTableReg = "Условие отбора можно использовать только с обычной таблицей (TableReg)";

}  // namespace

// Fields are written after the tests, here and in the other ParseMarker methods, so a false result
// leaves the item as it was.
bool TPrintFmlItem::ParseMarker(const QString& text)
{
    const QStringList parts = MarkerParts(text, 5);
    if (parts.isEmpty() || parts.at(1).compare(QLatin1String("Fml"), Qt::CaseInsensitive) != 0)
        return false;
    Label = parts.at(2);
    Formula = parts.at(3);
    Options = parts.at(4);
    return true;
}

QString TPrintFmlItem::MarkerText() const
{
    return JoinMarker({QStringLiteral("Fml"), Label, Formula, Options});
}

bool TPrintTableItem::ParseMarker(const QString& text)
{
    const QStringList parts = MarkerParts(text, 5);
    if (parts.isEmpty() || parts.at(1).left(5).compare(QLatin1String("Table"), Qt::CaseInsensitive) != 0 ||
        parts.at(3).isEmpty())
        return false;
    const QString& kind = parts.at(1);
    const qsizetype open = kind.indexOf(u'(');
    const qsizetype close = kind.indexOf(u')');
    const qsizetype bar = kind.indexOf(SourceSeparator);
    // Brackets count as an option only before the first "¦"; later ones belong to the source text.
    // "TableReg(x)¦a" gives Option "x" and Kind "TableReg¦a", while "TableReg¦f(1)" has no option
    // and stays whole.
    if (open >= 0 && close > open && !(bar >= 0 && bar < close)) {
        Option = kind.mid(open + 1, close - open - 1);
        Kind = kind.left(open) + kind.mid(close + 1);
    } else {
        Option.clear();
        Kind = kind;
    }
    ListName = parts.at(2);
    SourceName = parts.at(3);
    FormText = parts.at(4);
    // A sixth part that is missing, not a number, zero or negative gives row 2.
    bool ok = false;
    const int row = parts.size() > 5 ? parts.at(5).toInt(&ok) : 0;
    TemplateRow = ok && row > 0 ? row : 2;
    return true;
}

QString TPrintTableItem::MarkerText() const
{
    return JoinMarker({Kind, ListName, SourceName, FormText, QString::number(TemplateRow)});
}

QString TPrintTableItem::ConditionSelect(const TTblInfo& table, TEvaluate& evaluator) const
{
    RequireKind(Kind, "TableReg", NotTableReg);
    // The routine quotes every value it puts into SQL and refuses anything
    // that is not a field, an operator or a value of its fixed forms.
    return BuildSelectFromCondText(SourceText(), table, evaluator);
}

void TPrintTableItem::ApplyKeyRestriction(TXTable& table, TEvaluate& evaluator) const
{
    RequireKind(Kind, "TableReg", NotTableReg);
    QString source = SourceText();
    // One leading separator is dropped so that "¦a¦b" gives two formulas, not an empty one in
    // front. Empty parts further on stay and keep the positions of the rest.
    if (source.startsWith(SourceSeparator))
        source.remove(0, 1);
    ApplyRestrictionFormulas(source.split(SourceSeparator), table.Restriction, evaluator);
    table.SetRestriction(nullptr);
}

void TPrintTableItem::ApplyQueryParams(TParams& params, TEvaluate& evaluator) const
{
    RequireKind(Kind, "TableSQL", "Параметры можно использовать только с SQL запросом (TableSQL)");
    BindParamsFromText(SourceText(), params, evaluator);
}

bool TPrintFmlTableItem::ParseMarker(const QString& text)
{
    const QStringList parts = MarkerParts(text, 4);
    if (parts.isEmpty() || parts.at(1).compare(QLatin1String("FmlTable"), Qt::CaseInsensitive) != 0)
        return false;
    Name = parts.at(2);
    Formula = parts.at(3);
    return true;
}

QString TPrintFmlTableItem::MarkerText() const
{
    return JoinMarker({QStringLiteral("FmlTable"), Name, Formula});
}

bool TPrintImageItem::ParseMarker(const QString& text)
{
    const QStringList parts = MarkerParts(text, 4);
    if (parts.isEmpty() || parts.at(1).compare(QLatin1String("Image"), Qt::CaseInsensitive) != 0)
        return false;
    // Any text but "0" counts as inside a table, an empty one too; MarkerText then writes it as
    // "1".
    InTable = parts.at(2) != QLatin1String("0");
    PlaceName = parts.at(3);
    return true;
}

QString TPrintImageItem::MarkerText() const
{
    return JoinMarker({QStringLiteral("Image"), InTable ? QStringLiteral("1") : QStringLiteral("0"), PlaceName});
}

bool FolderTreeRemovable(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QFileInfo info(folder);
    // A link is accepted before the folder tests, since it is the link itself that gets removed.
    if (info.isSymLink())
        return true;
    // The root is looked for in the path as given and in the resolved one: "/tmp/.." shows itself
    // as "/" only when resolved. A folder that does not exist fails isDir.
    return info.isDir() && !QDir(info.absoluteFilePath()).isRoot() && !QDir(info.canonicalFilePath()).isRoot();
}

// A folder refused by the check is left alone without an exception or a message.
void DeleteFolderTree(const QString& folder)
{
    // Links inside go themselves, what they point to stays, inside the tree
    // or not; nothing is changed through one.
    if (FolderTreeRemovable(folder))
        RemoveFolderTree(QFileInfo(folder).absoluteFilePath());
}
