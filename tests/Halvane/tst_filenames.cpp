// The names under which files from the service are written.

#include "Halvane/FileNames.h"

#include <QTest>

using namespace Halvane;

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    // safeFileName keeps only the last path part, replaces a leading dot and characters that
    // break, hide or reorder text with underscores, and drops NUL. It shortens names over 255
    // UTF-8 bytes and falls back to "download" when nothing usable is left.
    void safeFileName_data()
    {
        QTest::addColumn<QString>("serviceName");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "clip.mov" << "clip.mov";
        QTest::newRow("quotes and spaces stay") << "Voice-over script \"final\".txt" << "Voice-over script \"final\".txt";
        // Nothing in a name may hide or reorder what is shown, nor make a hidden file.
        QTest::newRow("hidden name is made visible") << ".bash_profile" << "_bash_profile";
        // Only the first dot is replaced, and later dots stay.
        QTest::newRow("only the leading dot") << "...x" << "_..x";
        // The leading-dot rule is applied after the last part is taken.
        QTest::newRow("hidden after folders") << "a/.x" << "_x";
        // "\r\n" gives two underscores, as each control character is replaced one for one.
        QTest::newRow("line breaks and tabs") << "a\nb\r\nc\td.txt" << "a_b__c_d.txt";
        QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << "a_b_c";
        QTest::newRow("DEL and a C1 control") << QStringLiteral("a\u007Fb\u0085c") << "a_b_c";
        QTest::newRow("right-to-left override") << QStringLiteral("name\u202Egnp.exe") << "name_gnp.exe";
        QTest::newRow("embeddings") << QStringLiteral("\u202Ba\u202Ab\u202Cc\u202Dd") << "_a_b_c_d";
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << "_a_b_c_";
        // Letters written right to left stay; only the formatting characters are replaced.
        QTest::newRow("right-to-left letters stay") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD.txt")
                                                    << QStringLiteral("\u05E9\u05DC\u05D5\u05DD.txt");
        // A backslash is not taken as a path separator.
        QTest::newRow("backslash is a letter here") << "a\\b" << "a\\b";
        // Parent references go with the folders, as only the last part is kept.
        QTest::newRow("parent") << "../x" << "x";
        QTest::newRow("deep parent") << "../../../../etc/cron.d/x" << "x";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd";
        QTest::newRow("folder") << "a/b" << "b";
        QTest::newRow("trailing slash") << "a/b/" << "b";
        // Names that leave nothing after the last slash, or only one or two dots, become
        // "download".
        QTest::newRow("empty") << "" << "download";
        QTest::newRow("dot") << "." << "download";
        QTest::newRow("dot dot") << ".." << "download";
        QTest::newRow("ends in dot dot") << "a/.." << "download";
        QTest::newRow("slashes only") << "//" << "download";
        // NUL characters are removed rather than replaced.
        QTest::newRow("NUL") << QStringLiteral("clip\u0000.mov/x\u0000y") << "xy";
        QTest::newRow("only NUL") << QStringLiteral("\u0000") << "download";
        // File systems take 255 bytes: long names are shortened, keeping the extension.
        QTest::newRow("long non-Latin title") << QString(100, QChar(0x65E5)) + ".mov" << QString(83, QChar(0x65E5)) + ".mov";
        // Each emoji is a surrogate pair of 4 UTF-8 bytes: 62*4+4 = 252, while 63 would make 256,
        // and the cut falls between pairs.
        QTest::newRow("long title of surrogate pairs") << QString(QStringLiteral("😀")).repeated(70) + ".mp4"
                                                       << QString(QStringLiteral("😀")).repeated(62) + ".mp4";
        // 85*3 = 255 bytes is within the limit, so the name is unchanged.
        QTest::newRow("exactly 255 bytes stays") << QString(85, QChar(0x65E5)) << QString(85, QChar(0x65E5));
        // With no room left for the stem, the extension itself is shortened: 2+253 = 255 bytes.
        QTest::newRow("long extension is cut too") << "a." + QString(300, u'x') << "a." + QString(253, u'x');
    }

    void safeFileName()
    {
        QFETCH(QString, serviceName);
        QFETCH(QString, expected);
        QCOMPARE(Halvane::safeFileName(serviceName), expected);
    }

    // The name as shown in a list keeps its folders and may be empty; only what hides or reorders
    // text, and a leading dot, change.
    void visibleFileName_data()
    {
        QTest::addColumn<QString>("serviceName");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "clip.mov" << "clip.mov";
        // Unlike safeFileName, an empty name stays empty and no fallback is used.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("folders stay") << "v1.2/notes" << "v1.2/notes";
        QTest::newRow("hidden") << ".notes" << "_notes";
        QTest::newRow("override") << QStringLiteral("a\u202Egnp.exe") << "a_gnp.exe";
        QTest::newRow("surrogate pair stays") << QStringLiteral("\U0001F600.mov") << QStringLiteral("\U0001F600.mov");
    }

    void visibleFileName()
    {
        QFETCH(QString, serviceName);
        QFETCH(QString, expected);
        QCOMPARE(Halvane::visibleFileName(serviceName), expected);
    }

    // alternativeFileName puts "(n)" before the last dot, or at the end when there is none; a
    // leading dot does not count as an extension point.
    void alternativeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first") << "clip.mov" << 1 << "clip(1).mov";
        QTest::newRow("second") << "clip.mov" << 2 << "clip(2).mov";
        QTest::newRow("last extension only") << "archive.tar.gz" << 1 << "archive.tar(1).gz";
        QTest::newRow("no extension, no point") << "notes" << 1 << "notes(1)";
        QTest::newRow("hidden name") << ".notes" << 1 << ".notes(1)";
        // A trailing dot counts as an empty extension and stays after the number.
        QTest::newRow("name ending in its point keeps it") << "clip." << 3 << "clip(3).";
        QTest::newRow("many digits") << "clip.mov" << 12 << "clip(12).mov";
        // The result stays within 255 bytes: 82*3+7 = 253, while keeping 83 characters would make
        // 256, so one stem character gives way.
        QTest::newRow("at the length limit") << QString(83, QChar(0x65E5)) + ".mov" << 1
                                             << QString(82, QChar(0x65E5)) + "(1).mov";
    }

    void alternativeFileName()
    {
        QFETCH(QString, name);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(Halvane::alternativeFileName(name, n), expected);
    }

    // thumbnailFileName percent-encodes the id and appends ".png", so the id stays a single path
    // part whatever it holds.
    void thumbnailFileName_data()
    {
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<QString>("expected");

        QTest::newRow("id") << "f-1001" << "f-1001.png";
        QTest::newRow("parent") << "../f-1001" << "..%2Ff-1001.png";
        // Dots are not encoded, but with ".png" appended the name is no longer a parent reference.
        QTest::newRow("dot dot") << ".." << "...png";
        QTest::newRow("absolute") << "/tmp/x" << "%2Ftmp%2Fx.png";
        QTest::newRow("other folder, same last name") << "b/x" << "b%2Fx.png";
        // "%" is encoded too, so "a%2Fx" and "a/x" give different names.
        QTest::newRow("percent") << "a%2Fx" << "a%252Fx.png";
        QTest::newRow("nul") << QStringLiteral("a") + QChar(u'\0') + u'b' << "a%00b.png";
    }

    void thumbnailFileName()
    {
        QFETCH(QString, fileId);
        QFETCH(QString, expected);
        QCOMPARE(Halvane::thumbnailFileName(fileId), expected);
    }
};

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
