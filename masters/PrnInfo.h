#pragma once
// A print form of "TMPLS.DAT" as the print-form master compares it
// (TPrnInfo), and the catalogue that reads every form of one version and
// saves or deletes single forms (TPrnMan).
#include "printforms/AnyParams.h"
#include "screenforms/WMan.h"

#include <QBuffer>
#include <QString>

#include <memory>
#include <vector>

class TPrnInfo {
public:
    TPrnInfo() = default;
    // A copy of the item: texts, document, parameters and the form data;
    // not its DAT file and priority.
    explicit TPrnInfo(const TPWMan::TPWItem& item);
    TPrnInfo(const TPrnInfo&) = delete;
    TPrnInfo& operator=(const TPrnInfo&) = delete;

    // The same copy from another description; the DAT file stays.
    void Assign(const TPrnInfo& source);

    QString GetAlias() const { return m_item.Name; }
    void SetAlias(const QString& v) { m_item.Name = v; }
    QString GetCaption() const { return m_item.Caption; }
    void SetCaption(const QString& v) { m_item.Caption = v; }
    QString GetTableName() const { return m_item.TableName; }
    void SetTableName(const QString& v) { m_item.TableName = v; }
    QString GetTableForm() const { return m_item.TableForm; }
    void SetTableForm(const QString& v) { m_item.TableForm = v; }
    QString GetChangedBy() const { return m_item.Author; }
    void SetChangedBy(const QString& v) { m_item.Author = v; }
    QString GetChangedAt() const { return m_item.SaveTime; }
    void SetChangedAt(const QString& v) { m_item.SaveTime = v; }
    QString GetDocPath() const { return m_item.DocumentName; }
    void SetDocPath(const QString& v) { m_item.DocumentName = v; }
    qint32 GetWordVersion() const { return m_item.WordVersion; }
    void SetWordVersion(qint32 v) { m_item.WordVersion = v; }
    bool GetGoodsFlag() const { return m_item.GoodsSectionFlag; }
    void SetGoodsFlag(bool v) { m_item.GoodsSectionFlag = v; }
    QBuffer* GetStream() { return m_item.BinData.GetStream(); }
    QByteArray FormBytes() const { return m_item.BinData.Bytes(); }
    TStringParams& GetParams() { return m_params; }
    const TStringParams& GetParams() const { return m_params; }
    // The item with the parameter list put into it, as the store writes it.
    TPWMan::TPWItem& GetItem();

private:
    TPWMan::TPWItem m_item;
    TStringParams m_params;
};

// The parameters of a stored item as a parameter list (entries without a
// name are left out), and back.
void ReadFormParams(const TFormParams& stored, TAnyParams& params);
TFormParams FormParamsOf(const TAnyParams& params);

class TPrnMan {
public:
    using TFormList = std::vector<std::pair<QString, std::unique_ptr<TPrnInfo>>>;

    TPrnMan();
    QString GetDatFile() const { return m_store.CurrentFile; }
    // Registers the file with the store and makes it the one read and written.
    void SetDatFile(const QString& path);
    void LoadForms() { LoadFormList(Forms); }
    // Every print form of the current file. A form that cannot be read
    // raises EPrnListUnread: a partial list must not pass for the version.
    void LoadFormList(TFormList& list);
    void SaveForm(TPrnInfo& info);
    void DeleteForm(const TPrnInfo& info);
    TPWMan& Store() { return m_store; }

    TFormList Forms;

private:
    TPWMan m_store;
};

// "Ошибка в dat-файле ..." of a print-form list that could not be read.
class EPrnListUnread : public Exception {
public:
    using Exception::Exception;
};
