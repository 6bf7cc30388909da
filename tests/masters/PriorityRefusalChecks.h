#pragma once
// What every master shows over an installed version whose files the
// priority rules open read-only.
#include "TreePaths.h"
#include "platform/Exception.h"
#include "workbench/Workbench.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <vector>

// No command that carries a change over is offered on the new nodes, nor
// Delete on the installed one.
inline void ExpectNoWriteOffered(TWorkbench& wb, const QStringList& newNodes, const QString& installedNode)
{
    for (const QString& path : newNodes) {
        TUpgradeNode* node = FindNodeByPath(wb.NewTree(), path);
        ASSERT_TRUE(node) << path.toStdString();
        wb.NewTreeEntered();
        wb.NewTree().Select(node);
        for (const QString& id : {WbCmd::Add, WbCmd::Move, WbCmd::Replace, WbCmd::Merge, WbCmd::Raise, WbCmd::AddReplace})
            EXPECT_FALSE(wb.Commands.Enabled(id)) << path.toStdString() << " " << id.toStdString();
    }
    TUpgradeNode* installed = FindNodeByPath(wb.CurTree(), installedNode);
    ASSERT_TRUE(installed) << installedNode.toStdString();
    wb.CurTreeEntered();
    wb.CurTree().Select(installed);
    EXPECT_FALSE(wb.Commands.Enabled(WbCmd::Delete)) << installedNode.toStdString();
}

// A write reached past that says why by the rules' own numbers, never as a
// refusal of the system.
inline void ExpectPriorityRefusalBox(const std::vector<QString>& boxes, int filePriority, int writable)
{
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.front().contains(
        QStringLiteral("Файл доступен только для чтения по приоритетам: приоритет файла %1 ниже приоритета записи %2.")
            .arg(filePriority)
            .arg(writable)))
        << boxes.front().toStdString();
    EXPECT_FALSE(boxes.front().contains(QStringLiteral("Отказано в доступе"))) << boxes.front().toStdString();
}

// The new node added past the grey commands: refused in the rules' words.
inline void ExpectAddRefusedByPriorities(TWorkbench& wb, std::vector<QString>& boxes, const QString& newNode,
                                         int filePriority, int writable)
{
    TUpgradeNode* node = FindNodeByPath(wb.NewTree(), newNode);
    ASSERT_TRUE(node) << newNode.toStdString();
    boxes.clear();
    EXPECT_THROW(wb.AddNode(node, true, true), EAbort);
    ExpectPriorityRefusalBox(boxes, filePriority, writable);
}
