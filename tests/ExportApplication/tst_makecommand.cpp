// The make command and the document controller: making assets in the working folder, finding and
// opening documents, and opening media and description files into the current document.
#include "ExportApplication/DocumentController/DocumentController.h"
#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/MakeCommand.h"
#include "ExportApplication/Scripting/ScriptingDictionary.h"

#include "CraftedMovies.h"
#include "Support/ChildProcesses.h"
#include "Support/StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <semaphore>
#include <mutex>
#include <thread>

using namespace Scripting;

namespace {

// Builds the argument map that MakeCommand reads: the class to make under "ObjectClass" and the
// new object's properties under "KeyDictionary". An asset is made unless another class is given.
QVariantMap makeArguments(const QVariantMap &properties, FourCharCode objectClass = Dictionary::assetClass)
{
    // The four-character code goes in as a quint32. The "no class" and "no properties" rows in
    // refusals_data leave out one of these two keys.
    return {{"ObjectClass", quint32(objectClass)}, {"KeyDictionary", properties}};
}

// The share-ID metadata key, used both in the properties handed over and in the metadata expected
// back.
const QString shareKey = kFCPXShareMetadataKeyShareID;

// Every turn of the movie readings taken by works that wait until let go, so that what is asked
// next waits its turn. The works keep what they wait on, so that they may outlive this.
class HeldTurns
{
public:
    // Queues one held turn for each reading that may run at once. m_scheduled counts only the
    // turns that schedule accepted, so taken() stays false if any of them was refused.
    HeldTurns()
    {
        for (int i = 0; i < ExportLimits::movieReadingsAtOnce; ++i)
            m_scheduled += queueAnother() ? 1 : 0;
    }
    // One more held turn, queued behind the works handed over so far.
    bool queueAnother()
    {
        // The Turn is owned by both m_turns and the scheduled lambda, so a work still blocked
        // after HeldTurns is destroyed still has a semaphore to wait on.
        auto turn = std::make_shared<Turn>();
        m_turns.push_back(turn);
        // Passes on schedule's answer. Once the work runs, it records its thread, marks itself
        // started and blocks until letGo releases its semaphore.
        return MovieReaders::schedule([turn] {
            // The thread id is stored before the atomic store to started. A test thread that has
            // seen started true through taken() therefore reads the id already set.
            turn->thread = std::this_thread::get_id();
            turn->started = true;
            turn->letGo.acquire();
        });
    }
    // Releasing every turn on destruction means no reading thread stays blocked after the test
    // ends, even when a check failed early.
    ~HeldTurns() { letGo(); }

    // Whether every turn is taken by now.
    bool taken() const
    {
        // Both must hold: each turn queued by the constructor was accepted, and every turn has
        // begun to run. Turns added later by queueAnother are not counted in m_scheduled.
        return m_scheduled == ExportLimits::movieReadingsAtOnce
               && std::all_of(m_turns.begin(), m_turns.end(), [](const auto &turn) { return turn->started.load(); });
    }
    // The thread of the first turn, once taken.
    std::thread::id firstThread() const { return m_turns.front()->thread; }
    // Lets the first turn go, or all of them.
    void letGoFirst() { letGo(1); }
    // The default of size_t(-1) means all turns; std::min clamps the count to the turns that
    // exist. letGone prevents a second release of the same binary semaphore, which would push it
    // past its maximum of 1.
    void letGo(size_t turns = size_t(-1))
    {
        // Example: letGoFirst passes 1, so only index 0 is released. The later call from the
        // destructor then skips index 0 because its letGone is already true.
        for (size_t i = 0; i < std::min(turns, m_turns.size()); ++i)
            if (!std::exchange(m_turns.at(i)->letGone, true))
                m_turns.at(i)->letGo.release();
    }

private:
    // The state shared between the test thread and one scheduled work.
    struct Turn
    {
        // It starts at 0, so the work's acquire blocks until the test releases it.
        std::binary_semaphore letGo{0};
        // This is atomic because the reading thread writes it while taken() reads it on the test
        // thread.
        std::atomic<bool> started{false};
        std::thread::id thread;
        bool letGone = false; // on the test's thread
    };
    // Turns are kept in the order they were scheduled, so front() is the first turn handed over.
    std::vector<std::shared_ptr<Turn>> m_turns;
    int m_scheduled = 0;
};

} // namespace

// Each test function gets a fresh controller and temporary folder from init(), so counts of
// documents and assets start at zero.
class TestMakeCommand : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test opens a movie, so every reading finds the reader.
    void initTestCase()
    {
        qputenv("QUORVELLA_APPLICATION_PATH", MOVIE_READER_DIR); // the reader this build made
    }

    // Qt Test calls this before each test function. Assigning the unique_ptrs destroys the
    // previous controller and removes the previous temporary folder.
    void init()
    {
        m_controller = std::make_unique<DocumentController>();
        m_folder = std::make_unique<QTemporaryDir>();
        // isValid() is false when the temporary folder could not be created.
        QVERIFY(m_folder->isValid());
    }

    // A first make creates one document holding one asset. A second make with the same properties
    // returns the same specifier and adds nothing.
    void makesTheAssetInTheWorkingFolderOnce()
    {
        const QVariantMap properties{{"name", "clip"}, {"metadata", QVariantMap{{shareKey, "share-1"}}}};
        MakeCommand command(*m_controller, m_folder->path(), {}, makeArguments(properties));
        // Capture starts after construction, so the lines checked come only from performing the
        // command.
        StdoutCapture capture;
        const std::optional<ObjectSpecifier> specifier = command.performDefaultImplementation();
        // The lines are taken before the second command runs, so the messages checked below are
        // those of the first make.
        const QStringList lines = capture.lines();
        QVERIFY(specifier);
        QCOMPARE(command.scriptErrorNumber(), 0);

        QCOMPARE(m_controller->documents().size(), 1);
        Document *document = m_controller->documents().first();
        QCOMPARE(document->collection().size(), 1);
        const std::shared_ptr<Asset> asset = document->collection().first();
        QCOMPARE(*specifier, asset->objectSpecifier());
        QCOMPARE(specifier->form, ObjectSpecifier::Form::UniqueID);
        // The principal URL is the folder plus the name, with no extension. The media and
        // description extensions are kept separately, as "mov" and "fcpxml".
        QCOMPARE(asset->principalURL(), QUrl::fromLocalFile(m_folder->path() + "/clip"));
        QCOMPARE(asset->mediaExtension(), std::optional<QString>("mov"));
        QCOMPARE(asset->descExtension(), std::optional<QString>("fcpxml"));
        // The given share ID is kept, and the managed-asset key is added with the value "1".
        QCOMPARE(asset->metadata(), QVariantMap({{shareKey, "share-1"}, {kMetadataKeyManagedAsset, "1"}}));
        QCOMPARE(asset->dataOptions(), QVariantMap());
        // Making an asset reads no media.
        QVERIFY(!asset->mediaLoaded());

        // Only presence is checked, not the order of the lines.
        for (const QString &line : {
                 QStringLiteral("[Quorvella] INFO - MakeCommand performDefaultImplementation"),
                 QStringLiteral("[Quorvella] INFO - The direct parameter is: '(null)'"),
                 QStringLiteral("[Quorvella] INFO - classes match"),
                 QStringLiteral("[Quorvella] INFO - Creating a new document..."),
                 QStringLiteral("[Quorvella] INFO - properties aren't nil"),
                 QStringLiteral("[Quorvella] INFO - nameParameter: clip"),
                 QStringLiteral("[Quorvella] INFO - dataOptionsParameter: (null)"),
                 QStringLiteral("[Quorvella] INFO - appleEventUserInteractionLevel triggered"),
                 QStringLiteral("[Quorvella] INFO - Writing files to current directory: ") + m_folder->path(),
             })
            QVERIFY2(lines.contains(line), qPrintable(line));

        MakeCommand again(*m_controller, m_folder->path(), {}, makeArguments(properties));
        // The optionals themselves are compared, so an empty result from the second make also
        // fails this check.
        QCOMPARE(again.performDefaultImplementation(), specifier);
        QCOMPARE(m_controller->documents().size(), 1);
        QCOMPARE(document->collection().size(), 1);
    }

    void usesTheCurrentThenTheFirstDocument()
    {
        std::optional<DocumentError> error;
        // Passing false leaves no current document, as checked below. The make then has to fall
        // back to the first document.
        Document *first = m_controller->openUntitledDocumentAndDisplay(false, error);
        Document *second = m_controller->openUntitledDocumentAndDisplay(false, error);
        // The second untitled document gets the suffix " 2".
        QCOMPARE(first->collectionName(), QStringLiteral("Untitled"));
        QCOMPARE(second->collectionName(), QStringLiteral("Untitled 2"));
        QVERIFY(!m_controller->currentDocument());

        StdoutCapture capture;
        // The temporary command is performed and destroyed in one statement.
        MakeCommand(*m_controller, m_folder->path(), {}, makeArguments({{"name", "a"}})).performDefaultImplementation();
        QVERIFY(capture.lines().contains("[Quorvella] INFO - Picking the first document..."));
        QCOMPARE(first->collection().size(), 1);

        // Passing true makes this document current, so the next make goes to it rather than to the
        // first.
        Document *third = m_controller->openUntitledDocumentAndDisplay(true, error);
        MakeCommand(*m_controller, m_folder->path(), {}, makeArguments({{"name", "b"}})).performDefaultImplementation();
        QCOMPARE(third->collection().size(), 1);
        QCOMPARE(first->collection().size(), 1);
        // Making assets adds no documents.
        QCOMPARE(m_controller->documents().size(), 3);
    }

    // Each row gives arguments, the expected script error number and a log line that must appear.
    void refusals_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("no class") << QVariantMap{{"KeyDictionary", QVariantMap{{"name", "clip"}}}}
                                  << ScriptError::parameterMissing
                                  << "[Quorvella] INFO - No object class specified, so aborting!";
        QTest::newRow("no name") << makeArguments({{"metadata", QVariantMap{{"k", "v"}}}})
                                 << ScriptError::parameterMissing << "[Quorvella] INFO - No name specified, so aborting!";
        // An empty name counts as a missing name (parameterMissing), not as a wrong type.
        QTest::newRow("empty name") << makeArguments({{"name", ""}}) << ScriptError::parameterMissing
                                    << "[Quorvella] INFO - No name specified, so aborting!";
        // A name with a separator, and ".." with none, are both refused as wrongDataType.
        QTest::newRow("name with a folder") << makeArguments({{"name", "../clip"}}) << ScriptError::wrongDataType
                                            << "[Quorvella] INFO - The name is no file name, so aborting!";
        QTest::newRow("name of the parent") << makeArguments({{"name", ".."}}) << ScriptError::wrongDataType
                                            << "[Quorvella] INFO - The name is no file name, so aborting!";
        // With no property map at all, the refusal is still the missing-name one.
        QTest::newRow("no properties") << QVariantMap{{"ObjectClass", quint32(Dictionary::assetClass)}}
                                       << ScriptError::parameterMissing
                                       << "[Quorvella] INFO - No name specified, so aborting!";
        // A class that is neither an asset nor a document goes to the super class's path and fails
        // with cannotMakeClass.
        QTest::newRow("a class the program cannot make")
            << makeArguments({{"name", "clip"}}, fourCharCode("cwin")) << ScriptError::cannotMakeClass
            << "[Quorvella] INFO - Invoke the standard implementation by the super class";
    }

    // Each refusal returns no specifier, sets an error number and a non-empty message, and adds no
    // asset.
    void refusals()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(int, error);
        QFETCH(QString, line);
        MakeCommand command(*m_controller, m_folder->path(), {}, arguments);
        StdoutCapture capture;
        QVERIFY(!command.performDefaultImplementation());
        QVERIFY2(capture.lines().contains(line), qPrintable(line));
        QCOMPARE(command.scriptErrorNumber(), error);
        QVERIFY(!command.scriptErrorString().isEmpty());
        // If the refusal left no document, this loop checks nothing.
        for (Document *document : m_controller->documents())
            QVERIFY(document->collection().isEmpty());
    }

    // With the document class and no properties, the make opens a document and returns that
    // document's specifier.
    void theStandardMakeMakesDocuments()
    {
        MakeCommand command(*m_controller, m_folder->path(), {}, makeArguments({}, Dictionary::documentClass));
        const std::optional<ObjectSpecifier> specifier = command.performDefaultImplementation();
        QVERIFY(specifier);
        QCOMPARE(m_controller->documents().size(), 1);
        QCOMPARE(*specifier, m_controller->documents().first()->objectSpecifier());
    }

    // Documents are made by scripting and by every collection file opened: both stop at the limit,
    // naming it, and leave the open ones as they were.
    void documentsStopAtTheLimit()
    {
        // Fills the controller exactly up to the limit; every make up to it must succeed.
        for (qsizetype i = 0; i < ExportLimits::openDocuments; ++i)
            QVERIFY(MakeCommand(*m_controller, m_folder->path(), {}, makeArguments({}, Dictionary::documentClass))
                        .performDefaultImplementation());
        // The expected refusal text, with the limit filled in.
        const QString limit = QStringLiteral("Quorvella Export keeps at most %1 documents open.").arg(ExportLimits::openDocuments);

        MakeCommand command(*m_controller, m_folder->path(), {}, makeArguments({}, Dictionary::documentClass));
        QVERIFY(!command.performDefaultImplementation());
        QCOMPARE(command.scriptErrorString(), limit);

        // A collection file with one URL line. Opening it would make a new document.
        const QString path = m_folder->filePath("more.assetcollection");
        QFile collection(path);
        QVERIFY(collection.open(QIODevice::WriteOnly) && collection.write("file:///a/b.mov") > 0);
        collection.close();
        const DocumentController::OpenResult result = open(path);
        QVERIFY(!result.document);
        // A missing error compares as an empty string and fails the check.
        QCOMPARE(result.error ? result.error->localizedDescription() : QString(), limit);
        // Neither refusal closed or added a document.
        QCOMPARE(m_controller->documents().size(), ExportLimits::openDocuments);
    }

    void theWorkingFolderIsMadeAndMustBeWritable()
    {
        // Two levels that do not exist yet; the make must create both.
        const QString nested = m_folder->filePath("exports/today");
        MakeCommand made(*m_controller, nested, {}, makeArguments({{"name", "clip"}}));
        QVERIFY(made.performDefaultImplementation());
        QVERIFY(QDir(nested).exists());

        // A regular file stands where a folder is needed, so "below" cannot be created inside it.
        const QString blocker = m_folder->filePath("a-file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        MakeCommand blocked(*m_controller, blocker + "/below", {}, makeArguments({{"name", "clip"}}));
        StdoutCapture capture;
        QVERIFY(!blocked.performDefaultImplementation());
        // A working folder that cannot be written fails the whole event as eventFailed.
        QCOMPARE(blocked.scriptErrorNumber(), ScriptError::eventFailed);
        QVERIFY(capture.lines().contains("[Quorvella] ERROR in performDefaultImplementation: cannot write into "
                                         + blocker + "/below"));
    }

    // The level comes from the event's interaction-level field. A record without the field, or no
    // event at all, gives 0.
    void interactionLevelComesFromTheEvent_data()
    {
        QTest::addColumn<std::optional<Descriptor>>("event");
        QTest::addColumn<qint32>("level");
        Descriptor withLevel = Descriptor::record();
        withLevel.setField(Keyword::interactionLevel, Descriptor::int32(64));
        QTest::newRow("attribute") << std::optional<Descriptor>(withLevel) << 64;
        QTest::newRow("no attribute") << std::optional<Descriptor>(Descriptor::record()) << 0;
        QTest::newRow("no event") << std::optional<Descriptor>() << 0;
    }

    void interactionLevelComesFromTheEvent()
    {
        QFETCH(std::optional<Descriptor>, event);
        QFETCH(qint32, level);
        // The arguments are empty; only the event, as the fifth parameter, matters here.
        MakeCommand command(*m_controller, m_folder->path(), {}, {}, event);
        QCOMPARE(command.appleEventUserInteractionLevel(), level);
    }

    void openingByType()
    {
        const QString movie = m_folder->filePath("clip.mov");
        QVERIFY(QFile::copy(QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov"), movie));
        // The .mp4 holds the same bytes as the .mov.
        QVERIFY(QFile::copy(movie, m_folder->filePath("other.mp4")));
        QFile description(m_folder->filePath("clip.fcpxml"));
        QVERIFY(description.open(QIODevice::WriteOnly));
        description.write("<fcpxml/>");
        description.close();

        // A movie while no document exists: one untitled document, the movie its loaded asset.
        DocumentController::OpenResult result;
        // Set by open() to the number of answers received after the open returned.
        int calls = 0;
        StdoutCapture capture;
        result = open(movie, &calls);
        // 1 means exactly one answer, and that it came only after openDocumentWithContentsOfURL
        // returned.
        QCOMPARE(calls, 1);
        QVERIFY(result.asset);
        // A media file answers with its asset and no document, even though an untitled document
        // was made for it.
        QVERIFY(!result.document);
        QVERIFY(!result.alreadyOpen);
        QVERIFY(!result.error);
        QVERIFY(result.asset->mediaLoaded());
        QCOMPARE(result.asset->duration(), QStringLiteral("600/600s"));
        QCOMPARE(m_controller->documents().size(), 1);
        const QStringList lines = capture.lines();
        // Capture began just before, so these are checked as the first two lines printed.
        QCOMPARE(lines.at(0), QStringLiteral("[Quorvella] INFO - openDocumentWithContentsOfURL triggered!"));
        QCOMPARE(lines.at(1), QStringLiteral("[Quorvella] INFO - It's an Asset Media File or Asset Description File!"));

        // Its description file joins the same asset and is loaded too.
        result = open(m_folder->filePath("clip.fcpxml"));
        // Shared pointers compare by address, so this is the same asset object.
        QCOMPARE(result.asset, m_controller->documents().first()->collection().first());
        QVERIFY(result.asset->descriptionLoaded());
        // The description joined the existing asset instead of adding a second one.
        QCOMPARE(m_controller->documents().first()->collection().size(), 1);

        // An mp4 becomes an asset whose media file is the .mov beside it, which is not there.
        result = open(m_folder->filePath("other.mp4"));
        QVERIFY(result.asset);
        QVERIFY(!result.asset->mediaLoaded());
        // No document was added for the .mp4.
        QCOMPARE(m_controller->documents().size(), 1);
    }

    // Each URL line becomes one asset, so two lines give two. The collection name is the file's
    // base name, "shared".
    void openingACollectionFile()
    {
        const QString path = m_folder->filePath("shared.assetcollection");
        QFile collection(path);
        QVERIFY(collection.open(QIODevice::WriteOnly));
        collection.write("file:///a/b.mov\nfile:///a/c.mov");
        collection.close();

        StdoutCapture capture;
        DocumentController::OpenResult result = open(path);
        // linesSoFar reads the output while the capture is still running.
        QVERIFY(capture.linesSoFar().contains(
            "[Quorvella] INFO - It's NOT an Asset Media File or Asset Description File, so calling the super method..."));
        QVERIFY(result.document);
        QVERIFY(!result.alreadyOpen);
        QCOMPARE(result.document->collectionName(), QStringLiteral("shared"));
        QCOMPARE(result.document->collection().size(), 2);
        // A collection file that is opened becomes the current document.
        QCOMPARE(m_controller->currentDocument(), result.document.data());

        Document *first = result.document;
        // Opening the same path again returns the open document, marked alreadyOpen, and makes no
        // new one.
        result = open(path);
        QCOMPARE(result.document.data(), first);
        QVERIFY(result.alreadyOpen);
        QCOMPARE(m_controller->documents().size(), 1);
    }

    // The missing file is never created; the unknown type is created as an empty file.
    void openingWhatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("create");
        QTest::newRow("missing file") << "gone.mov" << false;
        QTest::newRow("unknown type") << "notes.txt" << true;
    }

    void openingWhatCannotBeOpened()
    {
        QFETCH(QString, name);
        QFETCH(bool, create);
        const QString path = m_folder->filePath(name);
        // The QFile closes when it leaves this block, so only an empty file remains.
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        int calls = 0;
        StdoutCapture capture;
        const DocumentController::OpenResult result = open(path, &calls);
        // Even a failure is answered once, and only after the open returned.
        QCOMPARE(calls, 1);
        QVERIFY(!result.document);
        QVERIFY(!result.asset);
        QVERIFY(result.error);
        const QString errorLine = "[Quorvella] ERROR in openDocumentWithContentsOfURL: " + result.error->localizedDescription();
        QVERIFY(capture.lines().contains(errorLine));
        // A failed open leaves no document behind.
        QVERIFY(m_controller->documents().isEmpty());
    }

    // Past the readings that run at once, works wait without a thread of their own, and take the
    // first turn that comes free one after the other, in the order they were asked for.
    void readingsTakeTheirTurnsInOrder()
    {
        // Every reading slot is occupied by a blocked turn.
        HeldTurns held;
        // Without this wait, a free slot could run the new works at once, and their order would
        // show nothing.
        QTRY_VERIFY_WITH_TIMEOUT(held.taken(), 30000);
        struct Turns
        {
            std::mutex lock;
            QList<int> order;
            std::vector<std::thread::id> threads;
        };
        // Shared ownership lets the works write safely even if they run after this function has
        // returned.
        const auto turns = std::make_shared<Turns>();
        // Three works are queued while every slot is held, so none can start yet.
        for (int i = 0; i < 3; ++i)
            QVERIFY(MovieReaders::schedule([turns, i] {
                const std::lock_guard<std::mutex> locked(turns->lock);
                turns->order.append(i);
                turns->threads.push_back(std::this_thread::get_id());
            }));
        // Frees exactly one slot. The other turns stay blocked, so all three works must run one
        // after another on that slot's thread.
        held.letGoFirst();
        const auto allTaken = [&turns] {
            const std::lock_guard<std::mutex> locked(turns->lock);
            return turns->order.size() == 3;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allTaken(), 30000);
        const std::lock_guard<std::mutex> locked(turns->lock);
        QCOMPARE(turns->order, QList<int>({0, 1, 2}));
        // Each work ran on the thread the first turn released, not on a new thread. On return,
        // held's destructor releases the remaining turns.
        for (const std::thread::id thread : turns->threads)
            QVERIFY(thread == held.firstThread());
    }

    // Each reading makes a reader ready for the next one, on a thread of the readings: once the
    // reading has been answered, that reader is still there, waiting for its movie (a reader ends
    // with the thread that started it), and the next reading takes it.
    void aReaderMadeReadyWaitsForTheNextMovie()
    {
        // Of 1,000 tracks: its reading lasts until the reader made ready meanwhile has started.
        const QString movie = m_folder->filePath("tracks.mov");
        QFile file(movie);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(CraftedMovies::movie(CraftedMovies::Track(), 1000)) > 0);
        file.close();
        // The second round is served by the reader made ready during the first.
        for (int round = 0; round < 2; ++round) {
            const DocumentController::OpenResult result = open(movie);
            const QString refusal = result.error ? result.error->localizedDescription() : QString();
            QVERIFY2(!result.error, qPrintable(refusal));
            QVERIFY(result.asset && result.asset->mediaLoaded());
            const auto waiting = [] {
                // A reader counts as waiting when its entry in the list ends in " S".
                const QStringList readers = childProcesses(QStringLiteral("quorvella-movie"));
                return std::any_of(readers.begin(), readers.end(), [](const QString &reader) { return reader.endsWith(u" S"); });
            };
            // On a timeout, the failure message lists the reader processes found.
            QTRY_VERIFY2_WITH_TIMEOUT(waiting(), qPrintable(childProcesses(QStringLiteral("quorvella-movie")).join(u',')), 30000);
        }
    }

    // The open answers once the movie's facts come, later; by then its asset has left the document,
    // or the document was closed. The facts are left alone, and the open fails saying so.
    void anAssetGoneWhileItsMovieIsReadIsLeftAlone_data()
    {
        // Either the asset is removed from its document, or the document holding it is closed.
        QTest::addColumn<bool>("closeTheDocument");
        QTest::newRow("asset removed") << false;
        QTest::newRow("document closed") << true;
    }

    void anAssetGoneWhileItsMovieIsReadIsLeftAlone()
    {
        QFETCH(bool, closeTheDocument);
        const QString movie = m_folder->filePath("clip.mov");
        QVERIFY(QFile::copy(QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov"), movie));

        // The movie's look has the first turn let go; its reading waits behind the turns held then
        // until the asset is gone.
        auto held = std::make_unique<HeldTurns>();
        // All slots are held before the open, so the open's work queues behind them.
        QTRY_VERIFY_WITH_TIMEOUT(held->taken(), 30000);
        const auto answers = std::make_shared<QList<DocumentController::OpenResult>>();
        // Called directly with a callback rather than through open(), so the test can act between
        // the open and its answer.
        m_controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(movie), true,
                                                    [answers](const DocumentController::OpenResult &r) { answers->append(r); });
        // This held turn is queued behind the look. When the look finishes on the freed slot, this
        // turn takes that slot, and the movie reading scheduled after it stays queued.
        QVERIFY(held->queueAnother());
        held->letGoFirst();
        const auto madeAsset = [this] {
            return !m_controller->documents().isEmpty() && !m_controller->documents().first()->collection().isEmpty();
        };
        // Waits until either the asset appears or an answer arrives, whichever comes first.
        QTRY_VERIFY_WITH_TIMEOUT(madeAsset() || !answers->isEmpty(), 30000);
        // An answer here would mean the reading ran without waiting behind the held turn.
        QVERIFY2(answers->isEmpty(), "the open answered before the movie's reading had its turn");
        Document *document = m_controller->documents().first();
        std::shared_ptr<Asset> asset = document->collection().first();
        // The weak pointer shows afterwards whether anything still keeps the asset.
        const std::weak_ptr<Asset> weakAsset = asset;
        if (closeTheDocument) {
            // The test's own reference is dropped first, so closing the document may free the
            // asset.
            asset.reset();
            m_controller->closeDocument(document);
            QVERIFY(m_controller->documents().isEmpty());
        } else {
            document->removeAsset(asset);
        }
        // Releases every held turn, including the one queued last, so the reading can run.
        held->letGo();

        QTRY_COMPARE_WITH_TIMEOUT(answers->size(), 1, 60000);
        const DocumentController::OpenResult &result = answers->first();
        QVERIFY(!result.asset);
        QVERIFY(result.error);
        QVERIFY2(result.error->localizedDescription().endsWith(
                     QStringLiteral("clip.mov\u201d couldn\u2019t be opened: it left its document while it was read.")),
                 qPrintable(result.error->localizedDescription()));
        // If the asset is still alive, the facts read must not have been applied to it. The asset
        // may only be gone when the document was closed.
        if (const std::shared_ptr<Asset> kept = weakAsset.lock())
            QVERIFY(!kept->mediaLoaded());
        else
            QVERIFY(closeTheDocument);
        // The next open is served as usual.
        const DocumentController::OpenResult again = open(movie);
        // The failed open left the readings able to serve the next open normally.
        QVERIFY(again.asset && again.asset->mediaLoaded());
    }

private:
    // Opens `path` through the controller and waits for its answer; `calls`, when given, counts the
    // answers that came by then (one, and not before the open returned).
    DocumentController::OpenResult open(const QString &path, int *calls = nullptr)
    {
        // Shared ownership keeps the answer list valid even if the callback runs after this
        // function returns on a timeout.
        const auto answers = std::make_shared<QList<DocumentController::OpenResult>>();
        m_controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                                    [answers](const DocumentController::OpenResult &r) { answers->append(r); });
        // An answer already present means the callback ran inside openDocumentWithContentsOfURL,
        // before it returned.
        const bool answeredLater = answers->isEmpty();
        // qWaitFor processes events while waiting, for at most 60 s.
        if (!QTest::qWaitFor([&answers] { return !answers->isEmpty(); }, 60000))
            return {nullptr, nullptr, false, DocumentError{QStringLiteral("test"), 1, QStringLiteral("no answer")}};
        if (calls)
            *calls = answeredLater ? int(answers->size()) : -1;
        // Only the first answer is returned; callers that care about extra answers check calls.
        return answers->first();
    }

    // Recreated by init() before each test function.
    std::unique_ptr<DocumentController> m_controller;
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestMakeCommand)
#include "tst_makecommand.moc"
