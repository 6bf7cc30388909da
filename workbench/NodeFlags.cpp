/*
 * Packs the properties of a tree leaf into one data word, answers questions about that word, and
 * works out the priority of the object a node belongs to. The loaders' helpers write the word when
 * a leaf is added, and the Is... tests read it back bit by bit. The priority comes from the
 * settings when the object's node is the selected one, and otherwise from the master operations of
 * the run's kind.
 */
#include "workbench/NodeFlags.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/MasterDispatch.h"
#include "workbench/UpgradeTree.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"

#include <cstdio>
#include <exception>

// The flags are or-ed together, so a compared and replaceable leaf gets 2 | 4 = 6. Without a
// parent that sits in a tree nothing is added.
void AddFlaggedNode(TUpgradeNode* parent, const QString& text, bool textBody, bool compared, bool replaceable,
                    bool externalText)
{
    if (!parent || !parent->Tree())
        return;
    const std::uintptr_t word = (textBody ? nfTextBody : 0) | (compared ? nfCompared : 0) |
                                (replaceable ? nfReplaceable : 0) | (externalText ? nfExternalText : 0);
    TUpgradeNode* node = parent->Tree()->AddChild(parent, text);
    node->SetDataWord(word);
}

TUpgradeNode* AddChildNode(TUpgradeNode* parent, const QString& text)
{
    if (!parent || !parent->Tree())
        return nullptr;
    return parent->Tree()->AddChild(parent, text);
}

bool IsTextBodyNode(const TUpgradeNode* node)
{
    return node && (node->DataWord() & nfTextBody) != 0;
}

// A zero word counts as compared, while a nonzero one must carry the bit: 8 answers no, 10 answers
// yes. IsReplaceableNode treats zero the same way, but the two text tests answer no for it.
bool IsComparedNode(const TUpgradeNode* node)
{
    return node && (node->DataWord() == 0 || (node->DataWord() & nfCompared) != 0);
}

bool IsReplaceableNode(const TUpgradeNode* node)
{
    return node && (node->DataWord() == 0 || (node->DataWord() & nfReplaceable) != 0);
}

bool IsExternalTextNode(const TUpgradeNode* node)
{
    return node && (node->DataWord() & nfExternalText) != 0;
}

namespace {
// The text ends with the first ".dat" it holds.
bool EndsWithFirstDat(const QString& path)
{
    const QString lower = path.toLower();
    const qsizetype i = lower.indexOf(QStringLiteral(".dat"));
    // Only the first match counts: "base.DAT" passes with 4 + 4 = 8, while "a.dat.dat" fails
    // because its first match ends at 5 of 9.
    return i >= 0 && i + 4 == lower.size();
}

QByteArray Local(const QString& s)
{
    return s.toLocal8Bit();
}
}  // namespace

std::uint8_t GetObjectPriority(IMasterContext& workbench, const TObjectHandle& object, int type, TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    // The selection is tested before the object, so a selected node gets the settings' priority
    // even when the handle is empty.
    if (o && workbench.TreeOf(false) && o == workbench.TreeOf(false)->Selected())
        return UpgradeSettings() ? UpgradeSettings()->NewPriority : 0;
    bool installedSelection = false;
    if (o && workbench.TreeOf(true) && o == workbench.TreeOf(true)->Selected()) {
        if (EndsWithFirstDat(workbench.VersionPath(true)))
            return UpgradeSettings() ? UpgradeSettings()->CurPriority : 0;
        // An installed version whose path fails the ".dat" test has its priority read from
        // storage, and the flag tells the operations that the selected node is meant.
        installedSelection = true;
    }
    if (type == potRole || !object)
        return 0;
    TMasterOperations* ops = MasterOperations(workbench.RunKind());
    auto read = [&]() -> std::uint8_t {
        if (!ops)
            return 0;
        const std::optional<int> p = ops->StoredPriority(workbench, object, type, installedSelection);
        // A missing priority reads as 0, and the cast keeps only the low eight bits.
        return p ? static_cast<std::uint8_t>(*p) : 0;
    };
    if (type != potScreenForm && type != potTable)
        return read();
    // For screen forms and tables a standard exception is printed and answered with 0; for the
    // other types it goes on to the caller.
    try {
        return read();
    } catch (const std::exception& e) {
        const QByteArray msg = Local(QString::fromUtf8(e.what()));
        const QByteArray alias = Local(o ? o->Text() : QString());
        if (type == potScreenForm)
            std::fprintf(stderr, "SCR Exception: %s. tr_i=%d Alias: %s itm=%d CurTScrMan=%d\n", msg.constData(), 1,
                         alias.constData(), 0, installedSelection ? 1 : 0);
        else
            std::fprintf(stderr, "TBL Exception: %s. tr_i=%d Alias: %s itm=%d\n", msg.constData(), 1,
                         alias.constData(), 0);
        return 0;
    }
}
