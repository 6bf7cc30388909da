#pragma once
// The component through which a window or module takes part in the table
// forms of an alias or a table type: it registers with the table-form
// catalogue, which finds it when such a form opens and binds it to the
// form's window.
#include "common/Service.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TDataSet;
class TTfInfo;
class TXTable;

// The user's access to a table form, lent by the access rights: 0 in no
// menu item, 2 allowed, 4 read only, 6 refused; bit 0 asks for record
// authorisation. Without it every form is allowed.
class ITableFormAccess {
public:
    static QString ServiceName() { return QStringLiteral("Права на табличные формы"); }
    static constexpr bool Optional = true;
    virtual ~ITableFormAccess() = default;
    virtual int GetTableFormAccess(const QString& alias) = 0;
    // True, after its refusal message, for an access of 6 or more.
    virtual bool ShowTableFormRefused(int access, const QString& caption) = 0;
};

class TTfCom {
public:
    virtual ~TTfCom() = default;

    QString TfAlias;  // the alias served; a "*" ends a prefix ("DOC*")
    QString TblType;  // the table type served when no component serves the alias
    bool MultiForm = false;    // every opening works on a copy
    bool NoLookupMode = false; // passed over by reference-book windows
    QPointer<QObject> Window;  // the window the component is bound to

    // Set when bound to a window: the rights check and OnInit run once when
    // the form is next laid over a data set.
    bool FirstConfig = false;
    bool MadeAsCopy = false;         // made as a copy of another component
    bool ServesLookupWindow = false; // serves a reference-book window
    // The data set and the form description it configured last.
    TXTable* Table = nullptr;
    TTfInfo* TfInfo = nullptr;
    std::function<void(TTfCom*)> OnInit;
    // Set by OnInit to stop the opening; the opening clears it again.
    bool AbortOpen = false;
    // Letters of options: "L" carried into reference-book choices; "0", "3"
    // and "S" mark record-mode and tree-lookup openings.
    QString OptionText;
    // Called when the opening made the window.
    std::function<void(TTfCom*)> OnFormCreate;
    // Asked before a deletion; the answer starts at 0: 1 deletes without
    // the question, 2 stops the deletion.
    std::function<void(TTfCom*, int& answer)> OnMinusRecord;
    // Take the place of the record's screen form and of the print menu.
    std::function<bool(TTfCom*)> OnCallScrForm;
    // Computes the columns the program computes (OnCalcFields of the data set).
    std::function<void(TDataSet*)> OnCalcFields;

    // The component's events and restriction go to the data set.
    virtual void BindToTable(TXTable& table);
    // The copy a MultiForm opening works on: the settings and handlers,
    // unbound and unregistered.
    virtual std::unique_ptr<TTfCom> Copy() const;

    bool IsBound() const { return !Window.isNull(); }
    bool IsRegistered() const { return m_registered; }

private:
    friend class TTfMan;
    bool m_registered = false;
};
