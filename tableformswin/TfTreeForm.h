#pragma once
// The table-form window of a form with group trees: the groups on the tab
// "Дерево" beside the grid limit the grid to the chosen group. A tree that
// keeps its groups in the table itself is also kept in order here: a new
// record takes the chosen group, group codes are checked when they change
// and when a group row goes, rows are made groups ("PARENT") and full paths
// are written again ("UPDATE"). The rules live in tableforms/TreeGroups.h.
#include "tableforms/TreeGroups.h"
#include "tableformswin/TfWndForm.h"

#include <functional>

class TGroupTreePane;

class TTfTreeForm : public TTfWndForm {
    Q_OBJECT
public:
    explicit TTfTreeForm(QWidget* owner = nullptr);
    ~TTfTreeForm() override;

    // After the window's own set-up: the tree tab and the record hooks.
    void SetupTree();
    TGroupTreePane* Pane() const { return m_pane; }

    void ExecuteToolButton(TTfToolItem* item) override;
    bool ShowRecordForm() override;
    // "Обновлять пути при закрытии формы": every path written first.
    bool CloseQuery() override;

    // ---- group maintenance of a tree kept in the table itself
    void RememberCodes();
    // "PARENT": the record becomes a group, or stops being one.
    void MakeGroup();
    // "UPDATE": every record's full path written again; false when stopped.
    bool UpdatePaths(const std::function<bool()>& cancelled = {});

protected:
    void FormClosing() override;

private:
    void BindRecordHooks();
    TCodeCheck CodeCheck() const;
    QString FullPath() const;
    bool IsSelfTree() const;

    TGroupTreePane* m_pane = nullptr;
    QString m_codeField, m_flagField, m_pathField;
    QString m_remembered;
    bool m_internalPost = false;
    bool m_guard = false;
    bool m_editHooked = false;
    std::function<void(TDataSet*)> m_onNewRecord, m_beforePost, m_afterPost, m_beforeDelete, m_afterDelete,
        m_beforeEdit;
};
