#pragma once
// The component through which a window or module takes part in the table
// forms of an alias or a table type: it registers with the table-form
// catalogue, which finds it when such a form opens and binds it to the
// form's window.
#include <QObject>
#include <QPointer>
#include <QString>

class TTfCom {
public:
    virtual ~TTfCom() = default;

    QString TfAlias;  // the alias served; a "*" ends a prefix ("DOC*")
    QString TblType;  // the table type served when no component serves the alias
    bool MultiForm = false;    // every opening works on a copy
    bool NoLookupMode = false; // passed over by reference-book windows
    QPointer<QObject> Window;  // the window the component is bound to

    bool IsBound() const { return !Window.isNull(); }
    bool IsRegistered() const { return m_registered; }

private:
    friend class TTfMan;
    bool m_registered = false;
};
