#include "ExportApplication/Scripting/ScriptingObject.h"

#include "ExportApplication/Scripting/SystemLog.h"

#include <QCoreApplication>

namespace Scripting {

namespace {

// Process-wide, main thread only.
qint64 uniqueIDCounter = 1;
qint64 processID = 0;
bool processIDRead = false;
quint64 nameCounter = 1;

QString objectText(const QObject *object)
{
    if (!object)
        return QStringLiteral("(null)");
    const QString className = QString::fromLatin1(object->metaObject()->className());
    return className.mid(className.lastIndexOf(u':') + 1);
}

} // namespace

QString ScriptingObject::calculateNewUniqueID()
{
    if (!processIDRead) {
        processID = QCoreApplication::applicationPid();
        processIDRead = true;
    }
    const QString uniqueID = QStringLiteral("SSO-%1-%2").arg(processID).arg(uniqueIDCounter++);
    SystemLog::info(QStringLiteral("new unique id ='%1'").arg(uniqueID));
    return uniqueID;
}

quint64 ScriptingObject::calculateNameCounter()
{
    return nameCounter++;
}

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
    SystemLog::info(QStringLiteral("of %1 as %2").arg(m_uniqueID, objectText(m_container)));
    return m_container;
}

QString ScriptingObject::containerProperty() const
{
    SystemLog::info(QStringLiteral("return  %1 as '%2'").arg(m_uniqueID, m_containerProperty));
    return m_containerProperty;
}

void ScriptingObject::setContainer(ScriptingContainer *container, const QString &property)
{
    SystemLog::info(QStringLiteral("of %1 to %2 and '%3'").arg(m_uniqueID, objectText(container), property));
    if (m_container != container)
        m_container = container;
    if (m_containerProperty != property)
        m_containerProperty = property;
}

void ScriptingObject::setUniqueID(const QString &uniqueID)
{
    SystemLog::info(QStringLiteral("of %1 to '%2'").arg(m_uniqueID, uniqueID));
    if (m_uniqueID != uniqueID)
        m_uniqueID = uniqueID;
}

QString ScriptingObject::name() const
{
    SystemLog::info(QStringLiteral("of %1 as '%2'").arg(m_uniqueID, m_name));
    return m_name;
}

void ScriptingObject::setName(const QString &name)
{
    SystemLog::info(QStringLiteral("of %1 to '%2'").arg(m_uniqueID, name));
    if (m_name != name)
        m_name = name;
}

ObjectSpecifier ScriptingObject::objectSpecifier() const
{
    SystemLog::info(QStringLiteral("of %1 ").arg(m_uniqueID));
    ObjectSpecifier specifier;
    if (m_container) {
        specifier.containerClass = objectText(m_container);
        specifier.container = std::make_shared<const ObjectSpecifier>(m_container->objectSpecifier());
    }
    specifier.key = m_containerProperty;
    specifier.form = ObjectSpecifier::Form::UniqueID;
    specifier.value = m_uniqueID;
    return specifier;
}

} // namespace Scripting
