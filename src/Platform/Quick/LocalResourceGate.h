#pragma once

#include <QObject>
#include <QQmlAbstractUrlInterceptor>
#include <QStringList>

#include <atomic>

class QQmlEngine;

namespace Platform {

// The wall behind plain text in a program's QML engine: of the local files the engine is asked to
// read (QML and qmldir files, image sources, addresses written as text), only those in the
// program's own folders load: Qt's QML modules, the engine's import folders and the folders the
// program names (its thumbnail cache). Anything else local, and anything there that is not a
// regular file (a device, a named pipe), is turned into an address no loader serves, without
// opening it, so a view that shows a service's address never reads a device or a user's file.
// qrc: and remote addresses pass unchanged (the engine's network decides on those).
//
// Qt Quick reads the images named in rich text and styled text itself, past every engine hook:
// those are kept out by drawing outside text as plain text, which this wall does not replace.
class LocalResourceGate final : public QObject, public QQmlAbstractUrlInterceptor
{
public:
    // Allows files under `folders` (which need not exist yet) besides Qt's QML modules.
    explicit LocalResourceGate(const QStringList &folders, QObject *parent = nullptr);

    // Puts a gate on `engine`, owned by it, that also allows the engine's import folders as they are
    // now (add import paths first).
    static LocalResourceGate *install(QQmlEngine &engine, const QStringList &folders = {});

    // Whether the engine may read `url`: any address that is not a local file, or a local file in an
    // allowed folder that is a regular file or missing. Never opens the file.
    bool allows(const QUrl &url) const;
    // What a refused address becomes: a scheme no loader serves.
    static QUrl refusedUrl();
    // Addresses refused since the gate was made.
    int refusals() const { return m_refusals; }

    QUrl intercept(const QUrl &url, DataType type) override;

private:
    bool inside(const QString &cleanPath) const;

    QStringList m_folders; // clean absolute paths, each with its target's canonical form, ending in '/'
    std::atomic<int> m_refusals = 0;
};

} // namespace Platform
