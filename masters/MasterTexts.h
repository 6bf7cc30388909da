#pragma once
// Small texts and steps every master's trees and commands use alike.
#include "common/MessageBox.h"
#include "workbench/UpgradeTree.h"

#include <QString>

inline QString YesNo(bool value)
{
    return value ? QStringLiteral("Да") : QStringLiteral("Нет");
}

inline QString Num(qint64 value)
{
    return QString::number(value);
}

inline const QString& UndefinedText()
{
    static const QString text = QStringLiteral("<не определено>");
    return text;
}

inline const QString& ParentText(const TUpgradeNode* node)
{
    static const QString empty;
    return node && node->Parent() ? node->Parent()->Text() : empty;
}

inline const QString& GrandparentText(const TUpgradeNode* node)
{
    return ParentText(node ? node->Parent() : nullptr);
}

// A command the master cannot carry out: the reason, and nothing changes.
inline void Refuse(const QString& text)
{
    ShowMessageBox(text, QString(), MB_OK);
}
