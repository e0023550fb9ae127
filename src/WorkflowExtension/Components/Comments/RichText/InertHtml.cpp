/*
 * Turns HTML into formatted text without letting any load happen. The markup is parsed in a
 * throwaway InertDocument whose resource lookups all give an empty value, and image fragments are
 * cut out. Only the resulting fragment is inserted into the target, which therefore never parses
 * the markup itself.
 */
#include "InertHtml.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// A document that answers every resource request with nothing.
class InertDocument final : public QTextDocument
{
public:
    InertDocument()
    {
        setResourceProvider([](const QUrl &) { return QVariant(); });
    }

protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// The target's own document would load an image when it lays the text out.
void removeImages(QTextDocument &document)
{
    QList<std::pair<int, int>> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                images.append({fragment.position(), fragment.length()});
        }
    }
    QTextCursor cursor(&document);
    // From last to first, so the positions collected for earlier images stay valid.
    for (auto image = images.crbegin(); image != images.crend(); ++image) {
        cursor.setPosition(image->first);
        cursor.setPosition(image->first + image->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

} // namespace

void setInertHtml(QTextDocument *target, const QString &html)
{
    InertDocument parsed;
    parsed.setUndoRedoEnabled(false);
    parsed.setHtml(html);
    removeImages(parsed);

    // The clear and insert below are kept out of the target's undo history.
    target->setUndoRedoEnabled(false);
    target->clear();
    QTextCursor(target).insertFragment(QTextDocumentFragment(&parsed));
}
