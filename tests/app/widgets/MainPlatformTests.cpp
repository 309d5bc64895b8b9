/*
 * Checks how dropped URI lists become local paths, how a path is revealed on the desktop, and how
 * alerts and the open panel report what was chosen. Two recording objects take the desktop's
 * place, one on the session bus and one as Qt's handler for file URLs, so the reveal test needs a
 * session bus connection. The dialog tests drive real widgets found by object name under a shown
 * parent. Answers arrive through callbacks into locals, and the tests turn the event loop with
 * waitUntil until they are there.
 */
#include "app/model/ModelTestSupport.hpp"

#include "widgets/platform/FreedesktopDesktop.hpp"
#include "widgets/platform/QtDialogs.hpp"

#include "presenters/main/DroppedPaths.hpp"

#include "support/ScratchFolder.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using ModelTestSupport::waitUntil;

// A file manager on the test's private session bus that records what it is asked to show.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    // The argument types make up the D-Bus signature, a string array and a string, so a call with
    // other types would not reach this slot.
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

// Where the desktop would have opened a folder instead.
class OpenedURLs final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Found by its name as a string when the URL handler is set, so renaming it fails at run time,
    // not at compile time.
    void open(const QUrl& url) { opened.push_back(url); }
};

TEST(DroppedURIList, ReadsLocalFileURLsByteForByte) {
    // Four of the entries name local files. The comment, the https URL and the file URL with
    // another host are dropped, while localhost counts as this machine and a bare line feed ends
    // an entry as CRLF does.
    const auto paths = localPathsFromURIList("# comment\r\nfile:///films/Caf%E9%20%231.mkv\r\n"
                                             "file://localhost/tv/Show\r\n"
                                             "https://example.invalid/x.mkv\r\nfile://elsewhere/x.mkv\r\n"
                                             "file:/short/form.mkv\nfile:///bad%zzescape.mkv\r\n");
    ASSERT_EQ(paths.size(), 4U);
    // %E9 becomes the single byte 0xE9, which is not valid UTF-8 here, so the path has to be kept
    // as bytes and not pass through Unicode text.
    EXPECT_EQ(paths[0].string(), "/films/Caf\xE9 #1.mkv");
    EXPECT_EQ(paths[1].string(), "/tv/Show");
    EXPECT_EQ(paths[2].string(), "/short/form.mkv");
    // %zz is no hex pair, so the percent sign stays as it was written.
    EXPECT_EQ(paths[3].string(), "/bad%zzescape.mkv");
    EXPECT_TRUE(localPathsFromURIList("hello world").empty());
    EXPECT_EQ(fileURL("/films/Caf\xE9 #1.mkv"), "file:///films/Caf%E9%20%231.mkv");
}

TEST(DesktopReveal, AsksTheFileManagerOnTheSessionBusElseOpensTheFolder) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "run under the test keyring's private bus";
    OpenedURLs fallback;
    // The handler holds for the whole process, so it is unset at the end, before the local object
    // it points to is gone.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &fallback, "open");
    FreedesktopDesktop desktop;

    // No file manager on the bus: the folder opens.
    desktop.reveal("/films/Caf\xE9.mkv");
    ASSERT_TRUE(waitUntil([&] { return !fallback.opened.isEmpty(); }));
    EXPECT_EQ(fallback.opened.front().toEncoded(), "file:///films");

    FakeFileManager manager;
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // ShowItems is not marked scriptable, so all slots have to be exported for the bus to reach
    // it.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
    desktop.reveal("/films/Caf\xE9.mkv");
    ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{"file:///films/Caf%E9.mkv"});
    // Still the one opening from the first reveal: once a file manager answers, the folder is not
    // opened as well.
    EXPECT_EQ(fallback.opened.size(), 1);

    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Ctrl+W answers as Escape does.
TEST(QtDialogsAlert, AnswersTheButtonChosenOrNoneOnEscape) {
    QtDialogs dialogs;
    QWidget parent;
    parent.show();
    // One list for all three alerts: its size shows that each answered once, and an empty optional
    // is an answer without a button.
    std::vector<std::optional<int>> answers;
    const AlertRequest request{.title = "Quit?", .message = "A file is being saved.", .buttons = {"Quit", "Cancel"}};

    dialogs.alert(&parent, request, [&](std::optional<int> answer) { answers.push_back(answer); });
    auto* box = parent.findChild<QMessageBox*>("alert");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // Wide enough to read the message as a paragraph, with the design's symbol.
    ASSERT_TRUE(waitUntil([&] { return box->isVisible(); }));
    EXPECT_GE(box->width(), alertTextWidth + alertSymbolSize);
    EXPECT_LE(box->width(), 640);
    // Measured in device-independent pixels, so the check holds at any screen scale.
    EXPECT_EQ(box->iconPixmap().deviceIndependentSize(), QSizeF(alertSymbolSize, alertSymbolSize));
    // Buttons are numbered from zero in the order requested, so alertButton1 is Cancel and the
    // answer is 1.
    box->findChild<QAbstractButton*>("alertButton1")->click();
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], 1);

    // A single button is still not chosen by Escape.
    dialogs.alert(&parent, {.title = "Done", .buttons = {"OK"}},
                  [&](std::optional<int> answer) { answers.push_back(answer); });
    // The answered box may still be a child of the parent under the same object name, so the new
    // one is picked by being another box and visible.
    QMessageBox* second = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* candidate : parent.findChildren<QMessageBox*>("alert")) {
            if (candidate != box && candidate->isVisible()) second = candidate;
        }
        return second != nullptr;
    }));
    // QMessageBox by itself takes a lone button as its escape button, which would answer 0 here.
    QTest::keyClick(second, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], std::nullopt);

    dialogs.alert(&parent, {.title = "Quit?", .buttons = {"Quit", "Cancel"}},
                  [&](std::optional<int> answer) { answers.push_back(answer); });
    QMessageBox* third = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* candidate : parent.findChildren<QMessageBox*>("alert")) {
            if (candidate->isVisible()) third = candidate; // the answered ones are closed
        }
        return third != nullptr;
    }));
    QTest::keyClick(third, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers[2], std::nullopt);
}

// The add command's panel over the folder: MKV files and folders, several at once;
// what is chosen lands in `chosen`.
QFileDialog* openAddPanel(QtDialogs& dialogs, QWidget& parent, const std::filesystem::path& folder,
                          std::optional<std::vector<std::filesystem::path>>& chosen) {
    // The callback writes through a reference, so the caller's optional must outlive the panel. It
    // stays empty until the panel answers, which sets no answer apart from an empty choice.
    dialogs.openPanel(&parent,
                      {.prompt = "Add", .choose = OpenPanelRequest::Choose::filesAndFolders, .multiple = true,
                       .extensions = {"mkv"}, .filterName = "MKV files", .startFolder = folder},
                      [&chosen](std::vector<std::filesystem::path> paths) { chosen = std::move(paths); });
    return parent.findChild<QFileDialog*>("openPanel");
}

TEST(QtDialogsOpenPanel, TakesFilesAndFoldersTogetherWithMKVInAnyCase) {
    testing::ScratchFolder folder;
    const auto show = folder.folder("Show");
    const auto film = folder.write("Film.MKV", "x");
    // Each letter becomes a bracket pair, so Film.MKV passes even where name matching is
    // case-sensitive.
    EXPECT_EQ(anyCasePattern("mkv"), "*.[mM][kK][vV]");

    QtDialogs dialogs;
    QWidget parent;
    parent.show();
    std::optional<std::vector<std::filesystem::path>> chosen;
    QFileDialog* panel = openAddPanel(dialogs, parent, folder.path(), chosen);
    ASSERT_NE(panel, nullptr);
    // Only Qt's own dialog has the child widgets that these tests look up and type into.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Add");
    EXPECT_EQ(panel->nameFilters(), QStringList{"MKV files (*.[mM][kK][vV])"});
    // The person choosing reads the filter's name, not its any-case pattern.
    auto* types = panel->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), "MKV files");
    EXPECT_EQ(nameFilter("Images", {"jpg", "avif"}), "Images (*.[jJ][pP][gG] *.[aA][vV][iI][fF])");
    // Quoted names separated by a space are how the name field holds several choices.
    panel->selectFile(QStringLiteral("\"Show\" \"Film.MKV\""));
    // QFileDialog makes accept protected, so it is invoked by name.
    QMetaObject::invokeMethod(panel, "accept");
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    // Sorted because the order of the choice is not under test; Film.MKV then comes before Show.
    std::vector<std::filesystem::path> sorted = *chosen;
    std::ranges::sort(sorted);
    EXPECT_EQ(sorted, (std::vector<std::filesystem::path>{film, show}));
}

// Typing a path selects, in the list, the folders it passes through; the path
// typed is what is added, relative or absolute.
TEST(QtDialogsOpenPanel, TakesThePathTypedInTheNameField) {
    testing::ScratchFolder folder;
    const auto shows = folder.folder("Shows");
    const auto season = folder.folder("Shows/Season 1");
    struct Case {
        QString typed;
        std::filesystem::path expected;
    };
    for (const Case& c : {Case{QString::fromStdString(season.string()), season},
                          Case{QStringLiteral("Shows/Season 1"), season}, Case{QStringLiteral("Shows"), shows}}) {
        SCOPED_TRACE(c.typed.toStdString());
        QtDialogs dialogs;
        QWidget parent;
        parent.show();
        std::optional<std::vector<std::filesystem::path>> chosen;
        QFileDialog* panel = openAddPanel(dialogs, parent, folder.path(), chosen);
        ASSERT_NE(panel, nullptr);
        auto* field = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // One key at a time with the event loop turned between, so the list can react to each
        // prefix, such as selecting Shows on the way to Shows/Season 1.
        for (const QChar character : c.typed) {
            QTest::keyClicks(field, QString(character));
            ASSERT_TRUE(ModelTestSupport::laterTurnsDone());
        }
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
        // Exactly one path: a folder selected along the way must not be added with it or in its
        // place.
        EXPECT_EQ(*chosen, std::vector<std::filesystem::path>{c.expected});
    }
}

} // namespace
} // namespace tessary

#include "MainPlatformTests.moc"
