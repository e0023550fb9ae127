#pragma once

#include "ExportApplication/Scripting/ObjectSpecifier.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace Scripting {

// What can hold scriptable objects: it names itself with an object specifier.
class ScriptingContainer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual ObjectSpecifier objectSpecifier() const = 0;
};

// The base of every scriptable object that is not a document: a unique id, a default name and an
// object specifier by unique id inside its container.
class ScriptingObject : public QObject
{
    Q_OBJECT

public:
    ScriptingObject();
    ~ScriptingObject() override;

    // "SSO-<process id>-<counter>"; documents and objects draw from one process-wide counter.
    static QString calculateNewUniqueID();
    // The next value of the process-wide name counter, from 1.
    static quint64 calculateNameCounter();

    ScriptingContainer *container() const;
    QString containerProperty() const;
    void setContainer(ScriptingContainer *container, const QString &property);

    QString uniqueID() const { return m_uniqueID; }
    void setUniqueID(const QString &uniqueID);
    QString name() const;
    void setName(const QString &name);

    // By unique id, in the container's element `containerProperty`.
    ObjectSpecifier objectSpecifier() const;

protected:
    // The name without a log line, for subclasses.
    QString storedName() const { return m_name; }

private:
    QPointer<ScriptingContainer> m_container;
    QString m_containerProperty;
    QString m_uniqueID;
    QString m_name;
};

} // namespace Scripting
