/*
 * Tests the file models: decoding QVFile and SpecialUser, id-only equality of QVFile, and the
 * display name and extension FileItem derives from a file name. It also covers the equality and
 * hashing of AttachmentToUpload and MentionedUser. DecodeTable rows break one key of goodFile or
 * goodUser at a time. The other tests build values directly or go through fromJSONString and
 * toJSONString, and the raw-value helpers of FileStatus and FileAssignee are checked last.
 */
#include "DecodeTable.h"

#include "Halvane/Models/CommentFiles.h"

#include <QSet>

#include <memory>

using namespace Halvane;

namespace {

QJsonObject goodFile()
{
    // A file with every key set; status uses a raw value other than "OK".
    return QJsonObject{{"id", "f1"},           {"assignedTo", "c1"},  {"assignedType", "attachment"},
                       {"downloadable", true}, {"importUrl", "u"},    {"message", "m"},
                       {"name", "clip.mov"},   {"size", 1048576},     {"status", "Ripping"}};
}

QJsonObject goodUser()
{
    return QJsonObject{{"id", "u1"},           {"name", "Ana"},     {"hasActivated", true}, {"hasAvatar", false},
                       {"hasRegistered", true}, {"teamId", "t1"}, {"email", "ana@example.com"}};
}

// Builds a file with only an id and a name, for the FileItem tests.
QVFile named(std::optional<QString> name)
{
    return QVFile{.id = "f1", .name = std::move(name)};
}

} // namespace

class TestCommentFiles : public QObject
{
    Q_OBJECT

private slots:
    void decodeFile_data()
    {
        DecodeTable::addColumns();
        // Only id, assignedType and status are marked required, matching
        // fileWithOnlyTheRequiredKeys below.
        DecodeTable::addFieldRows({
            {"id", true, 1},
            {"assignedTo", false, 1},
            {"assignedType", true, 0},
            {"downloadable", false, "true"},
            {"importUrl", false, false},
            {"message", false, QJsonObject{}},
            {"name", false, 3},
            {"size", false, "10"},
            {"status", true, true},
        });
        using DecodeTable::addRow;
        // FileStatus raw values are case-sensitive: "ok" fails where "OK" decodes.
        addRow("status in lower case", "status", "ok", false, "status");
        addRow("status in neither table", "status", "Deleted", false, "status");
        // assignedType and status each have their own raw table, and "OK" belongs only to
        // FileStatus.
        addRow("assignedType from the other table", "assignedType", "OK", false, "assignedType");
        addRow("size with a fraction", "size", 1.5, false, "size");
        // 1e20 exceeds the largest 64-bit integer, so it fails rather than being clamped.
        addRow("size beyond 64 bits", "size", 1e20, false, "size");
    }

    void decodeFile() { DecodeTable::check<QVFile>(goodFile()); }

    // Null optional fields decode as absent and are left out on encoding, which writes the keys in
    // alphabetical order.
    void fileWithOnlyTheRequiredKeys()
    {
        const auto file = fromJSONString<QVFile>(R"({"id":"f1","assignedType":"snapshot","status":"OK","name":null,"size":null})");
        QVERIFY(file);
        QCOMPARE(file->assignedType, FileAssignee::snapshot);
        QCOMPARE(file->status, FileStatus::ok);
        QVERIFY(!file->assignedTo && !file->downloadable && !file->importUrl && !file->message && !file->name
                && !file->size);
        QCOMPARE(toJSONString(*file), QString(R"({"assignedType":"snapshot","id":"f1","status":"OK"})"));
    }

    // Equality and hash look at the id alone, so changes to name, size and status go unseen, also
    // when lists are compared.
    void filesCompareByIdAlone()
    {
        const QVFile a = *fromJSONString<QVFile>(QJsonDocument(goodFile()).toJson());
        QVFile b = a;
        b.name = QString("other.mov");
        b.size = 1;
        b.status = FileStatus::error;
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(QList<QVFile>{a}, QList<QVFile>{b});
        b.id = "f2";
        QVERIFY(a != b);
    }

    // fileName drops the last dot of the last path part and what follows; fileExtention is that
    // part upper-cased, or empty when there is no such dot or no name.
    void fileItemNames_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("fileExtention");
        QTest::newRow("two dots") << std::optional<QString>("Report.final.pdf") << "Report.final" << "PDF";
        QTest::newRow("movie") << std::optional<QString>("clip.mov") << "clip" << "MOV";
        QTest::newRow("no extension") << std::optional<QString>("README") << "README" << "";
        QTest::newRow("no name") << std::optional<QString>() << "" << "";
        QTest::newRow("dot in a folder") << std::optional<QString>("v1.2/notes") << "v1.2/notes" << "";
        // Upper-casing follows Unicode, so one letter can become two, as here.
        QTest::newRow("non-ASCII extension") << std::optional<QString>("straße.ß") << "straße" << "SS";
        // What is shown is what is written: nothing reorders or hides the text.
        QTest::newRow("right-to-left override") << std::optional<QString>(QStringLiteral("invoice\u202Egnp.exe"))
                                                << "invoice_gnp" << "EXE";
        // Control characters become underscores before the name is split.
        QTest::newRow("line break") << std::optional<QString>("a\nb.txt") << "a_b" << "TXT";
        // The leading dot is replaced, so the whole name is not taken as an extension.
        QTest::newRow("hidden") << std::optional<QString>(".bash_profile") << "_bash_profile" << "";
    }

    void fileItemNames()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, fileName);
        QFETCH(QString, fileExtention);
        const FileItem item(named(name));
        QCOMPARE(item.fileName(), fileName);
        QCOMPARE(item.fileExtention(), fileExtention);
    }

    // checked lives on the item, so every shared_ptr holder sees a change, and the names are
    // derived from the current file on each call.
    void fileItemsAreSharedByReference()
    {
        const auto item = std::make_shared<FileItem>(named(QString("clip.mov")));
        QVERIFY(!item->checked);
        QCOMPARE(item->id(), QStringLiteral("f1"));

        const auto holder = item;
        holder->checked = true;
        QVERIFY(item->checked);

        const FileItem twin(named(QString("clip.mov")));
        // Equality ignores checked, since the unchecked twin still compares equal.
        QVERIFY(*item == twin);
        QVERIFY(!twin.checked);

        // Replacing file changes the id and the derived names at once, as seen through every
        // pointer.
        item->file = QVFile{.id = "f2", .name = QString("still.png")};
        QCOMPARE(holder->id(), QStringLiteral("f2"));
        QCOMPARE(holder->fileName(), QStringLiteral("still"));
        QCOMPARE(holder->fileExtention(), QStringLiteral("PNG"));
        QVERIFY(!(*item == twin));
    }

    // The URL takes part in equality but not in the hash, and the same local path built two ways
    // compares equal.
    void attachmentsToUpload()
    {
        const AttachmentToUpload a{"1", "a.png", QUrl::fromLocalFile("/tmp/a.png")};
        const AttachmentToUpload b{"1", "a.png", QUrl::fromLocalFile("/tmp/b/a.png")};
        QVERIFY(a != b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a == (AttachmentToUpload{"1", "a.png", QUrl("file:///tmp/a.png")}));
        QCOMPARE(QSet<AttachmentToUpload>({a, b}).size(), 2);
    }

    // The third member takes part in equality but not in the hash, and decoding without it fails,
    // so it is required.
    void mentionedUsers()
    {
        const MentionedUser a{"u1", "ana@example.com", "c1"}, b{"u1", "ana@example.com", "c2"};
        QVERIFY(a != b);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(QSet<MentionedUser>({a, b, a}).size(), 2);
        QCOMPARE(fromJSONString<MentionedUser>(*toJSONString(a)), a);
        QVERIFY(!fromJSONString<MentionedUser>(R"({"id":"u1","email":"e"})"));
    }

    // Every SpecialUser key is marked required.
    void decodeSpecialUser_data()
    {
        DecodeTable::addColumns();
        DecodeTable::addFieldRows({
            {"id", true, 1},
            {"name", true, 1},
            {"hasActivated", true, "true"},
            {"hasAvatar", true, 1},
            {"hasRegistered", true, QJsonObject{}},
            {"teamId", true, false},
            {"email", true, QJsonArray{}},
        });
    }

    void decodeSpecialUser() { DecodeTable::check<SpecialUser>(goodUser()); }

    void specialUserEquality()
    {
        const SpecialUser user = *fromJSONString<SpecialUser>(QJsonDocument(goodUser()).toJson());
        QCOMPARE(user, (SpecialUser{"u1", "Ana", true, false, true, "t1", "ana@example.com"}));
        SpecialUser other = user;
        other.hasAvatar = true;
        QVERIFY(other != user);
    }

    // FileAssignee raw values are lower-case and FileStatus ones are capitalised, and lookup is
    // case-sensitive.
    void rawValues()
    {
        QCOMPARE(allCases<FileStatus>().size(), 6);
        QCOMPARE(rawValue(FileStatus::ok), QStringLiteral("OK"));
        QCOMPARE(fromRawValue<FileStatus>(u"Queued"), FileStatus::queued);
        QCOMPARE(fromRawValue<FileAssignee>(u"Proof"), std::nullopt);
        QCOMPARE(fromRawValue<FileAssignee>(u"proof"), FileAssignee::proof);
    }
};

QTEST_GUILESS_MAIN(TestCommentFiles)
#include "tst_commentfiles.moc"
