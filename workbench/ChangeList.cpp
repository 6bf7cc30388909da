/*
 * Keeps the changes as captions and turns them into text, either one line per record or the
 * grouped list of the protocol. Add copies the captions from the node up to its root, so a record
 * stays readable after the node is moved or deleted. ReportLines pads the captions into columns,
 * sorts by the padded lines and walks the result once, starting a group whenever the name in the
 * first column changes.
 */
#include "workbench/ChangeList.h"

#include "common/TextUtils.h"
#include "workbench/UpgradeTree.h"

#include <algorithm>
#include <vector>

QString ChangeActionText(TChangeAction action)
{
    switch (action) {
    case TChangeAction::Added: return QStringLiteral("добавлен.");
    case TChangeAction::ObjectReplaced: return QStringLiteral("заменен объект.");
    case TChangeAction::PropertyReplaced: return QStringLiteral("заменено свойство.");
    case TChangeAction::Deleted: return QStringLiteral("удален.");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QString TChangeRecord::Describe() const
{
    QStringList parts = Path;
    parts << Text;
    return parts.join(QLatin1Char('/')) + QStringLiteral(": ") + ChangeActionText(What);
}

void TChangeList::Add(TChangeAction what, const TUpgradeNode* node)
{
    TChangeRecord r;
    r.What = what;
    r.Text = node->Text();
    // The walk goes upwards, so each caption is put in front and the object ends up first.
    for (const TUpgradeNode* a = node->Parent(); a; a = a->Parent())
        r.Path.prepend(a->Text());
    m_records.append(r);
}

void TChangeList::TruncateTo(int count)
{
    // A count at or above the present one changes nothing. The count must not be negative.
    while (Count() > count)
        m_records.removeLast();
}

QStringList TChangeList::Describe() const
{
    QStringList lines;
    for (const TChangeRecord& r : m_records)
        lines << r.Describe();
    return lines;
}

namespace {

// A record with its fields (path and text) and the line that orders the
// report: the fields padded to the width of their column, as the protocol
// has always sorted them.
struct TReportItem {
    // Points into the change list, so an item is valid only while that list is left unchanged.
    const TChangeRecord* Record;
    QStringList Fields;
    QString SortLine;
};

// The fields from position first on, up to the first blank one, joined by "/".
QString JoinFields(const QStringList& fields, int first)
{
    QStringList parts;
    // A blank field ends the path even if more follow: "T", "Fields", "A" from 1 gives "Fields/A",
    // but "T", " ", "A" gives an empty text.
    for (int k = first; k < fields.size(); ++k) {
        const QString piece = TrimText(fields[k]);
        if (piece.isEmpty())
            break;
        parts << piece;
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace

QStringList TChangeList::ReportLines() const
{
    const QString sep = QStringLiteral("@@@");
    std::vector<TReportItem> items;
    items.reserve(std::size_t(m_records.size()));
    std::vector<int> width;
    int columns = 0;
    for (const TChangeRecord& r : m_records) {
        TReportItem item{&r, r.Path, QString()};
        item.Fields << r.Text;
        const int n = int(item.Fields.size());
        columns = std::max(columns, n);
        if (int(width.size()) < n)
            width.resize(std::size_t(n), 0);
        // Each column is as wide as its longest caption. The records T and Tab/Fields/A give the
        // widths 3, 6 and 1.
        for (int k = 0; k < n; ++k)
            width[std::size_t(k)] = std::max(width[std::size_t(k)], int(item.Fields[k].size()));
        items.push_back(std::move(item));
    }
    for (TReportItem& item : items) {
        const int n = int(item.Fields.size());
        QString line;
        for (int k = 0; k < n; ++k)
            line += PadTextRight(item.Fields[k], width[std::size_t(k)]) + sep;
        // Records of three or more fields are filled up with blank columns, the last one without a
        // separator. Those of one or two fields stay short, and their action word follows their
        // last separator directly, which affects where they sort.
        if (n > 2 && n < columns) {
            for (int k = n; k < columns; ++k) {
                line += SpaceText(width[std::size_t(k)]);
                if (k != columns - 1)
                    line += sep;
            }
        }
        item.SortLine = line + ChangeActionText(item.Record->What);
    }
    // The sort is stable, so records with equal lines keep the order in which the changes were
    // made.
    std::stable_sort(items.begin(), items.end(), [](const TReportItem& a, const TReportItem& b) {
        return CompareTextNoCase(a.SortLine, b.SortLine) < 0;
    });

    QStringList out;
    const int w0 = width.empty() ? 0 : width[0];
    const QString five = SpaceText(5);
    std::vector<char> written(items.size(), 0);
    // Writes the records of one group that were not listed on the way, in three passes over the
    // same range; within a pass the sorted order holds.
    auto flush = [&](std::size_t from, std::size_t to) {
        // Within an object: replaced properties, then added, then deleted.
        for (TChangeAction action : {TChangeAction::ObjectReplaced, TChangeAction::Added, TChangeAction::Deleted}) {
            for (std::size_t i = from; i < to; ++i) {
                if (written[i])
                    continue;
                const TChangeAction what = items[i].Record->What;
                const bool replaced = what == TChangeAction::ObjectReplaced || what == TChangeAction::PropertyReplaced;
                // The first pass takes both kinds of replacement, because PropertyReplaced has no
                // pass of its own.
                if (action == TChangeAction::ObjectReplaced ? !replaced : what != action)
                    continue;
                // The object's name is left out here, as it already stands in the group's heading.
                QString text = five + JoinFields(items[i].Fields, 1);
                if (!replaced)
                    text += QStringLiteral(" - ") + ChangeActionText(what);
                out << text;
            }
        }
    };
    QString group;
    std::size_t groupStart = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TReportItem& item = items[i];
        // The first w0 characters are the padded first column, so trimming them gives the object's
        // name.
        const QString name = TrimText(item.SortLine.left(w0));
        if (i == 0 || name != group) {
            // The previous group is finished before the new heading goes out, or its deeper
            // records would land under the wrong object.
            if (i > 0)
                flush(groupStart, i);
            groupStart = i;
            group = name;
            out << QStringLiteral("- ") + name;
        }
        // An object and its own properties are listed where they come.
        const int n = int(item.Fields.size());
        if (n == 1 || n == 2) {
            // A lone field is the object itself and is printed by name; with two fields only the
            // second is printed. Setting written keeps flush from listing the record again.
            QString text = JoinFields(item.Fields, n == 1 ? 0 : 1);
            const TChangeAction what = item.Record->What;
            if (what == TChangeAction::Added || what == TChangeAction::Deleted)
                text += QStringLiteral(" - ") + ChangeActionText(what);
            out << five + text;
            written[i] = 1;
        }
    }
    // No further name change follows the last group, so it is finished here.
    if (!items.empty())
        flush(groupStart, items.size());
    return out;
}
