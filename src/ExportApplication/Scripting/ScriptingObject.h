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

// The class name of `object` without its namespace; "(null)" for none.
QString className(const QObject *object);

// Logs "of <owner> to '<value>'" and stores `value` in `field` when it differs: the setters of the
// unique id and the name.
void setLogged(const QString &owner, QString &field, const QString &value);

// Where a scriptable object is held (its container and the key it is held under), read and set with
// the accessors' log lines; `owner` is the holder's unique id.
class Containment
{
public:
    ScriptingContainer *container(const QString &owner) const;
    QString property(const QString &owner) const;
    void set(const QString &owner, ScriptingContainer *container, const QString &property);
    // Without a log line.
    ScriptingContainer *current() const { return m_container; }
    QString currentProperty() const { return m_property; }

private:
    QPointer<ScriptingContainer> m_container;
    QString m_property;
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
    Containment m_containment;
    QString m_uniqueID;
    QString m_name;
};

} // namespace Scripting
