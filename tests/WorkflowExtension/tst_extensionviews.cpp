// The Qt Quick Test runner of the extension's views (qml/tst_*.qml), on fakes.
#include "WorkflowExtension/Controllers/ContentViewModel.h"
#include "WorkflowExtension/Controllers/RootViewModel.h"

#include "Support/QmlTestSetup.h"

#include <QtQuickTest>

class Setup : public QmlTestSetup
{
    Q_OBJECT

public:
    Setup()
    {
        addFactory("ContentViewModel", [](FakeServices &fakes, QObject *parent) -> QObject * {
            // The privacy probe passes: no modal alert in the middle of a view test.
            return new ContentViewModel(fakes.services, QString(), ContentViewModel::Scheduler(
                [](int ms, QObject *context, std::function<void()> action) {
                    QTimer::singleShot(ms, context, std::move(action));
                }), nullptr, parent);
        });
        addFactory("RootViewModel", [](FakeServices &fakes, QObject *parent) -> QObject * {
            fakes.proofService.setInitialized(false);
            return new RootViewModel(fakes.services, parent);
        });
    }
};

QUORVELLA_QUICK_TEST_MAIN(tst_extensionviews, Setup)
#include "tst_extensionviews.moc"
