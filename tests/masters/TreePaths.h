#pragma once
// Finding a workbench node by the texts of its path, "T1/Поля/F2/Длина",
// and listing the texts of a tree's top nodes.
#include "workbench/UpgradeTree.h"

#include <QStringList>

inline TUpgradeNode* FindNodeByPath(TUpgradeTree& tree, const QString& path)
{
    TUpgradeNode* node = nullptr;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        TUpgradeNode* found = nullptr;
        for (int i = 0; i < tree.ChildCount(node); ++i) {
            if (tree.ChildAt(node, i)->Text() == part) {
                found = tree.ChildAt(node, i);
                break;
            }
        }
        if (!found)
            return nullptr;
        node = found;
    }
    return node;
}

inline QStringList RootNodeTexts(TUpgradeTree& tree)
{
    QStringList texts;
    for (int i = 0; i < tree.RootCount(); ++i)
        texts << tree.Root(i)->Text();
    return texts;
}
