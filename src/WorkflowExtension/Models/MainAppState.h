#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Whether the panel has settled after the split view appeared; the upload buttons wait for it.
class MainAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the split view")
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged FINAL)

public:
    using QObject::QObject;

    bool isReady() const { return m_isReady; }
    void setIsReady(bool isReady)
    {
        if (isReady == m_isReady)
            return;
        m_isReady = isReady;
        emit isReadyChanged();
    }

signals:
    void isReadyChanged();

private:
    bool m_isReady = false;
};
