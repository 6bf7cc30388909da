// The change list turned into the update protocol, and the two handlers
// that show or save it.
#include "workbench/CompareServices.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <vector>

namespace {
const QString Sep = QStringLiteral("@@@");

int CountSeparators(const QString& line) { return line.count(Sep); }

// The piece after the last separator, trimmed.
QString ActionOf(const QString& line)
{
    const int i = line.lastIndexOf(Sep);
    return TrimText(i < 0 ? line : line.mid(i + 3));
}

bool IsReplaced(const QString& a)
{
    return a == QStringLiteral("заменен объект.") || a == QStringLiteral("заменено свойство.");
}
}  // namespace

QString TWorkbench::JoinChangeFields(const QString& line, int start)
{
    QStringList parts;
    int pos = std::max(start, 1) - 1;
    for (;;) {
        const int i = line.indexOf(Sep, pos);
        if (i < 0)
            break;
        const QString piece = TrimText(line.mid(pos, i - pos));
        if (piece.isEmpty())
            break;
        parts.append(piece);
        pos = i + 3;
    }
    return parts.join(QLatin1Char('/'));
}

void TWorkbench::BuildChangeReport()
{
    for (QString& line : ChangeList) {
        if (line.startsWith(Sep))
            line.remove(0, 3);
    }
    // Column widths over the fields before the action.
    std::vector<int> w;
    int m = 0;
    for (const QString& line : ChangeList) {
        const QStringList parts = line.split(Sep);
        const int n = static_cast<int>(parts.size()) - 1;
        m = std::max(m, n);
        if (static_cast<int>(w.size()) < n)
            w.resize(static_cast<std::size_t>(n), 0);
        for (int k = 0; k < n; ++k)
            w[static_cast<std::size_t>(k)] = std::max(w[static_cast<std::size_t>(k)], static_cast<int>(parts[k].size()));
    }
    for (QString& line : ChangeList) {
        QStringList parts = line.split(Sep);
        const int n = static_cast<int>(parts.size()) - 1;
        QString padded;
        for (int k = 0; k < n; ++k)
            padded += PadTextRight(parts[k], w[static_cast<std::size_t>(k)]) + Sep;
        if (n > 2 && n < m) {
            for (int k = n; k < m; ++k) {
                padded += SpaceText(w[static_cast<std::size_t>(k)]);
                if (k != m - 1)
                    padded += Sep;
            }
        }
        padded += parts.last();
        line = padded;
    }
    std::stable_sort(ChangeList.begin(), ChangeList.end(),
                     [](const QString& a, const QString& b) { return CompareTextNoCase(a, b) < 0; });

    Protocol.clear();
    Protocol << QStringLiteral("--- ") + Caption + QStringLiteral(" ---") << QString()
             << QStringLiteral("Новая версия - ") + NewPath << QStringLiteral("Обновляемая версия - ") + CurPath
             << QString(75, QLatin1Char('-')) << QStringLiteral("Перечень измененных объектов и свойств") << QString();

    const int w0 = w.empty() ? 0 : w[0];
    const QString five = SpaceText(5);
    std::vector<char> written(static_cast<std::size_t>(ChangeList.size()), 0);
    int groupStart = 0;
    bool hasReplaced = false, hasAdded = false, hasDeleted = false;
    auto flush = [&](int from, int to) {
        if (hasReplaced) {
            for (int i = from; i < to; ++i) {
                if (!written[static_cast<std::size_t>(i)] && IsReplaced(ActionOf(ChangeList[i])))
                    Protocol << five + JoinChangeFields(ChangeList[i], w0 + 4);
            }
        }
        for (const auto& [has, action] : {std::pair{hasAdded, QStringLiteral("добавлен.")},
                                          std::pair{hasDeleted, QStringLiteral("удален.")}}) {
            if (!has)
                continue;
            for (int i = from; i < to; ++i) {
                if (!written[static_cast<std::size_t>(i)] && ActionOf(ChangeList[i]) == action)
                    Protocol << five + JoinChangeFields(ChangeList[i], w0 + 4) + QStringLiteral(" - ") + action;
            }
        }
        hasReplaced = hasAdded = hasDeleted = false;
    };
    QString group;
    for (int i = 0; i < ChangeList.size(); ++i) {
        const QString& line = ChangeList[i];
        const QString name = TrimText(line.left(w0));
        if (i == 0 || name != group) {
            if (i > 0)
                flush(groupStart, i);
            groupStart = i;
            group = name;
            Protocol << QStringLiteral("- ") + name;
        }
        const QString a = ActionOf(line);
        const int n = CountSeparators(line);
        if (n == 1 || n == 2) {
            QString t = JoinChangeFields(line, n == 1 ? 1 : w0 + 4);
            if (a == QStringLiteral("добавлен.") || a == QStringLiteral("удален."))
                t += QStringLiteral(" - ") + a;
            Protocol << five + t;
            written[static_cast<std::size_t>(i)] = 1;
        } else {
            hasReplaced = hasReplaced || IsReplaced(a);
            hasAdded = hasAdded || a == QStringLiteral("добавлен.");
            hasDeleted = hasDeleted || a == QStringLiteral("удален.");
        }
    }
    if (!ChangeList.isEmpty())
        flush(groupStart, ChangeList.size());
}

void TWorkbench::buProtocolClick()
{
    if (!ChangeList.isEmpty())
        BuildChangeReport();
    ShowProtocol(Protocol, Caption, false, 0, Owner);
}

bool TWorkbench::FormCloseQuery()
{
    if (!TCompareRules::MasterProt() || (Protocol.size() <= 4 && ChangeList.isEmpty()))
        return true;
    switch (ShowMessageBox(QStringLiteral("Сохранить протокол обновления в файле?"), QString(),
                           MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        if (!ChangeList.isEmpty())
            BuildChangeReport();
        return ShowProtocol(Protocol, Caption, true, 0, Owner);
    case IDNO:
        return true;
    default:
        return false;
    }
}
