#pragma once
// An activator: a component a form places to offer code that menu items and
// preparatory or final actions run by name. It joins the menu
// administration's registry once loaded and leaves it when destroyed, so an
// item naming it finds it only while its form lives.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TActivator;
// The activator, the item's parameter and the user's access parameter.
using TActivateEvent = std::function<void(TActivator* activator, const QString& param, const QString& access)>;

class TActivator : public QObject {
    Q_OBJECT
public:
    explicit TActivator(QObject* owner = nullptr);
    ~TActivator() override;

    // The values an item running it may choose.
    QStringList Params;
    // The values of the access parameter the access windows offer per user.
    QStringList Access;
    QString Description;
    TActivateEvent OnActivate;

    // Its form has been read: it registers (not in the designer).
    void Loaded();
    bool InDesigner = false;
};
