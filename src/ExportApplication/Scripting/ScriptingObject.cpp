/*
 * Gives each ScriptingObject a process-unique ID and a numbered default name. It records where the
 * object is contained, as a container and the property that holds it, and builds the object's
 * specifier from that record. Most accessors and setters also write an info line to SystemLog. The
 * counters and the cached process ID are file-scope globals shared by all objects, so IDs and name
 * numbers keep rising for the life of the process.
 */
#include "ExportApplication/Scripting/ScriptingObject.h"

#include "ExportApplication/Scripting/SystemLog.h"

#include <QCoreApplication>

namespace Scripting {

namespace {

// Process-wide, main thread only.
qint64 uniqueIDCounter = 1;
// Read from QCoreApplication when the first ID is made, then kept; processIDRead marks it as read.
qint64 processID = 0;
bool processIDRead = false;
// Kept separate from uniqueIDCounter, so the numbers in default names and in IDs advance
// independently.
quint64 nameCounter = 1;

} // namespace

// Strips any namespace qualifier: "Scripting::Document" gives "Document". A name without ':' is
// kept whole, since lastIndexOf gives -1 and mid(0) keeps everything.
QString className(const QObject *object)
{
    if (!object)
        return QStringLiteral("(null)");
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

// The log line is written before the comparison, so it appears even when the value is unchanged;
// only a changed value is assigned.
void setLogged(const QString &owner, QString &field, const QString &value)
{
    SystemLog::info(QStringLiteral("of %1 to '%2'").arg(owner, SystemLog::logged(value)));
    if (field != value)
        field = value;
}

ScriptingContainer *Containment::container(const QString &owner) const
{
    SystemLog::info(QStringLiteral("of %1 as %2").arg(owner, className(m_container)));
    return m_container;
}

QString Containment::property(const QString &owner) const
{
    SystemLog::info(QStringLiteral("return  %1 as '%2'").arg(owner, m_property));
    return m_property;
}

void Containment::set(const QString &owner, ScriptingContainer *container, const QString &property)
{
    SystemLog::info(QStringLiteral("of %1 to %2 and '%3'").arg(owner, className(container), property));
    if (m_container != container)
        m_container = container;
    if (m_property != property)
        m_property = property;
}

QString ScriptingObject::calculateNewUniqueID()
{
    if (!processIDRead) {
        processID = QCoreApplication::applicationPid();
        processIDRead = true;
    }
    // For example, in process 4321 with the counter at 3, the ID is "SSO-4321-3". The counter is
    // incremented after it is used.
    const QString uniqueID = QStringLiteral("SSO-%1-%2").arg(processID).arg(uniqueIDCounter++);
    SystemLog::info(QStringLiteral("new unique id ='%1'").arg(uniqueID));
    return uniqueID;
}

quint64 ScriptingObject::calculateNameCounter()
{
    return nameCounter++;
}

// Each construction draws a new ID and the next name number; for example, with the name counter at
// 1, the name is "Untitled 1".
ScriptingObject::ScriptingObject()
    : m_uniqueID(calculateNewUniqueID())
    , m_name(QStringLiteral("Untitled %1").arg(calculateNameCounter()))
{
    SystemLog::info(QStringLiteral("init Object ") + m_uniqueID);
}

ScriptingObject::~ScriptingObject()
{
    SystemLog::info(QStringLiteral("dealloc Object ") + m_uniqueID);
}

ScriptingContainer *ScriptingObject::container() const
{
    return m_containment.container(m_uniqueID);
}

QString ScriptingObject::containerProperty() const
{
    return m_containment.property(m_uniqueID);
}

void ScriptingObject::setContainer(ScriptingContainer *container, const QString &property)
{
    m_containment.set(m_uniqueID, container, property);
}

void ScriptingObject::setUniqueID(const QString &uniqueID)
{
    // The current ID is passed as the log owner, so the log line names the old ID.
    setLogged(m_uniqueID, m_uniqueID, uniqueID);
}

QString ScriptingObject::name() const
{
    SystemLog::info(QStringLiteral("of %1 as '%2'").arg(m_uniqueID, SystemLog::logged(m_name)));
    return m_name;
}

void ScriptingObject::setName(const QString &name)
{
    setLogged(m_uniqueID, m_name, name);
}

// Without a container, the specifier has none. With one, the container's own specifier is built
// recursively and nested, so a chain of containers nests in turn. The form is UniqueID with this
// object's ID.
ObjectSpecifier ScriptingObject::objectSpecifier() const
{
    SystemLog::info(QStringLiteral("of %1 ").arg(m_uniqueID));
    ObjectSpecifier specifier;
    if (ScriptingContainer *container = m_containment.current()) {
        specifier.containerClass = className(container);
        specifier.container = std::make_shared<const ObjectSpecifier>(container->objectSpecifier());
    }
    specifier.key = m_containment.currentProperty();
    specifier.form = ObjectSpecifier::Form::UniqueID;
    specifier.value = m_uniqueID;
    return specifier;
}

} // namespace Scripting
