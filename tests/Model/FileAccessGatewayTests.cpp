/*
 * Runs the local file gateway against real files in scratch folders: listing, reading, atomic
 * writing, copying, deleting and moving to the Trash. Results are mostly checked by other means
 * than the gateway, and failures through thrownBy, which hands back the FileError so that its code
 * and path can be compared. Hard links made before a write show whether a file was replaced or
 * rewritten in place. A global environment redirects the home and data folders before the first
 * test, which the Trash test depends on.
 */
#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/FileError.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "support/ScratchFolder.hpp"
#include "support/CountingFileGateway.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace tessary {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using testing::ScratchFolder;

// The desktop Trash lives in the data folder, which GIO reads once: point it into
// a scratch folder on the same file system as the test files before any GIO call,
// so no test touches the real Trash.
class TrashSandbox : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = std::make_unique<ScratchFolder>();
        ::setenv("HOME", root_->folder("home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", root_->folder("home/.local/share").c_str(), 1);
    }
    void TearDown() override { root_.reset(); }
    // Valid only between SetUp and TearDown, as it dereferences the pointer without a check.
    static const ScratchFolder& root() { return *root_; }

private:
    static inline std::unique_ptr<ScratchFolder> root_;
};
// GoogleTest takes ownership of the environment, so it must not be deleted here. Registering it
// from a static initializer puts it in place before the tests run.
[[maybe_unused]] const auto* const trashSandbox = ::testing::AddGlobalTestEnvironment(new TrashSandbox);

// Reads with a plain stream so that the gateway is not checked against itself. A file that can't
// be opened gives an empty string, not an error.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A folder is listed in no fixed order, so names are sorted before comparison. The order is by
// byte: dots, then capitals, then small letters.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Catches only FileError, so an exception of another type escapes and fails the test. If nothing
// is thrown, the failure is recorded and a placeholder with error number 0 is returned, which lets
// the caller's comparisons go on.
template <typename F>
FileError thrownBy(F&& call) {
    try {
        call();
    } catch (const FileError& error) {
        return error;
    }
    ADD_FAILURE() << "no FileError was thrown";
    return FileError::fromErrno("nothing", "/", 0);
}

// GoogleTest builds a new fixture for each test, so no files carry over from one to the next.
class LocalFileAccessGatewayTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    LocalFileAccessGateway gateway;
};

TEST_F(LocalFileAccessGatewayTest, ListsNamesSubfoldersAndSizes) {
    scratch.write("Film/Poster.JPG", std::string(2048, 'x'));
    scratch.write("Film/.hidden.png", "12345");
    scratch.write("Film/Extras/Making Of.mkv");
    scratch.folder("Film/.actors");
    fs::create_symlink("Poster.JPG", scratch / "Film/link.jpg");
    const auto film = scratch / "Film";

    EXPECT_THAT(sorted(gateway.names(film).value()),
                ElementsAre(".actors", ".hidden.png", "Extras", "Poster.JPG", "link.jpg"));
    // The hidden folder .actors is left out here, although the list of names includes it.
    EXPECT_THAT(gateway.subfolders(film), ElementsAre(film / "Extras"));
    // Sizes are keyed by the name in small letters. Hidden files count, while folders and the
    // symbolic link have no entry.
    EXPECT_THAT(gateway.fileSizes(film).value(), ElementsAre(Pair(".hidden.png", 5u), Pair("poster.jpg", 2048u)));

    scratch.folder("Empty");
    // An empty folder gives an empty list, which callers can tell from the missing value of a
    // folder that could not be listed.
    EXPECT_THAT(gateway.names(scratch / "Empty"), ::testing::Optional(::testing::IsEmpty()));
    EXPECT_THAT(gateway.fileSizes(scratch / "Empty"), ::testing::Optional(::testing::IsEmpty()));

    // A missing folder, or a file, cannot be listed.
    for (const auto& unlisted : {scratch / "Missing", film / "Poster.JPG"}) {
        EXPECT_EQ(gateway.names(unlisted), std::nullopt) << unlisted;
        EXPECT_EQ(gateway.fileSizes(unlisted), std::nullopt) << unlisted;
        EXPECT_TRUE(gateway.subfolders(unlisted).empty()) << unlisted;
    }
}

TEST_F(LocalFileAccessGatewayTest, KeepsNamesThatDifferOnlyInCaseApartInListings) {
    scratch.write("Show/poster.jpg", "aa");
    // The two files have different sizes, 2 and 4 bytes, so the size that is reported tells which
    // of them won.
    scratch.write("Show/Poster.jpg", "bbbb");
    EXPECT_THAT(sorted(gateway.names(scratch / "Show").value()), ElementsAre("Poster.jpg", "poster.jpg"));
    // The size listing is keyed by the folded name; the same one wins every time.
    EXPECT_THAT(gateway.fileSizes(scratch / "Show").value(), ElementsAre(Pair("poster.jpg", 2u)));
}

TEST_F(LocalFileAccessGatewayTest, TellsWhetherItemsExist) {
    const auto file = scratch.write("a/file.nfo");
    fs::create_symlink(scratch / "nowhere", scratch / "dangling");
    EXPECT_TRUE(gateway.fileExists(file));
    EXPECT_TRUE(gateway.fileExists(scratch / "a"));
    EXPECT_FALSE(gateway.fileExists(scratch / "a/other.nfo"));
    // Existence is judged by the link's target, so a dangling link does not exist.
    EXPECT_FALSE(gateway.fileExists(scratch / "dangling"));
}

TEST_F(LocalFileAccessGatewayTest, ReadsWholeFilesAndPassesErrorsOn) {
    const std::string text(200'000, 'q');
    EXPECT_EQ(gateway.readData(scratch.write("big.bin", text)), bytes(text));
    EXPECT_EQ(gateway.readData(scratch.write("empty.bin")), Bytes{});
    EXPECT_EQ(thrownBy([&] { (void)gateway.readData(scratch / "missing.nfo"); }).code(),
              std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(thrownBy([&] { (void)gateway.readData(scratch.path()); }).code(),
              std::make_error_code(std::errc::is_a_directory));

    // A limited read gives nothing of a file beyond the limit, and fails as a whole read does.
    EXPECT_EQ(gateway.readDataLimited(scratch / "big.bin", 200'000), bytes(text));
    // The limit is inclusive: 200,000 bytes fit a limit of 200,000, but with 199,999 the result is
    // empty rather than cut short.
    EXPECT_EQ(gateway.readDataLimited(scratch / "big.bin", 199'999), std::nullopt);
    EXPECT_EQ(thrownBy([&] { (void)gateway.readDataLimited(scratch / "missing.nfo", 10); }).code(),
              std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST_F(LocalFileAccessGatewayTest, WritesAtomicallyCreatingTheFolderChain) {
    // None of the folders above the file exists yet, so the write has to create all three.
    const auto target = scratch / "Show/Season 1/.actors/Some_One.jpg";
    gateway.writeDataAtomically(bytes("first"), target);
    EXPECT_EQ(contents(target), "first");

    // Replacing keeps the file's permissions and leaves no temporary file behind;
    // the old contents stay whole under another link to them.
    ::chmod(target.c_str(), 0640);
    // Both names share one file on disk. Writing in place would change old.jpg too, while
    // replacing leaves it with "first".
    fs::create_hard_link(target, scratch / "old.jpg");
    gateway.writeDataAtomically(bytes("second, longer"), target);
    EXPECT_EQ(contents(target), "second, longer");
    EXPECT_EQ(contents(scratch / "old.jpg"), "first");
    // The replacement is a new file, so the 0640 set above survives only because it is carried
    // over.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_THAT(gateway.names(target.parent_path()).value(), ElementsAre("Some_One.jpg"));
}

TEST_F(LocalFileAccessGatewayTest, WriteFailsWithoutTouchingAnything) {
    scratch.write("blocker", "plain file");
    // A plain file stands where a folder is needed, so the chain can't be created.
    EXPECT_EQ(thrownBy([&] { gateway.writeDataAtomically(bytes("x"), scratch / "blocker/sub/file.nfo"); }).code(),
              std::make_error_code(std::errc::not_a_directory));
    scratch.folder("taken.nfo");
    EXPECT_EQ(thrownBy([&] { gateway.writeDataAtomically(bytes("x"), scratch / "taken.nfo"); }).code(),
              std::make_error_code(std::errc::is_a_directory));
    EXPECT_EQ(contents(scratch / "blocker"), "plain file");
    // Neither failure leaves a temporary file or a half-made folder behind.
    EXPECT_THAT(sorted(gateway.names(scratch.path()).value()), ElementsAre("blocker", "taken.nfo"));
}

TEST_F(LocalFileAccessGatewayTest, CopiesOntoAnExistingFileByReplacingIt) {
    const auto source = scratch.write("in/video.mkv", "new bytes");
    ::chmod(source.c_str(), 0600);
    // The old contents are longer than the new, so a copy written over them without truncation
    // would leave a visible tail.
    const auto destination = scratch.write("out/video.mkv", "old bytes that are longer");
    fs::create_hard_link(destination, scratch / "old-link.mkv");

    gateway.copyFile(source, destination);
    EXPECT_EQ(contents(destination), "new bytes");
    EXPECT_EQ(contents(source), "new bytes");
    // The old destination was never truncated or rewritten in place.
    EXPECT_EQ(contents(scratch / "old-link.mkv"), "old bytes that are longer");
    // The permissions are the source's 0600. This differs from writeDataAtomically, which keeps
    // those of the file it replaces.
    EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::last_write_time(destination), fs::last_write_time(source));
    EXPECT_THAT(gateway.names(scratch / "out").value(), ElementsAre("video.mkv"));

    gateway.copyFile(source, scratch / "new/chain/copy.mkv");
    EXPECT_EQ(contents(scratch / "new/chain/copy.mkv"), "new bytes");
}

// The hidden file a copy is made in is named before it is made and told of
// again before a byte is copied, and becomes the copy; an observer that
// refuses either ends the copy with nothing left.
TEST_F(LocalFileAccessGatewayTest, TellsOfTheHiddenFileACopyIsMadeIn) {
    const auto source = scratch.write("in/video.mkv", "the film");
    std::optional<FileAccessGateway::CopyStaging> named;
    // This flag and copiedWhenTold start with the opposite of what is expected, so a callback that
    // never runs can't pass unnoticed.
    bool existedWhenNamed = true;
    std::optional<FileAccessGateway::CopyStaging> told;
    std::uint64_t copiedWhenTold = 1;
    std::uint64_t copied = 0;
    gateway.copyFileObserved(source, scratch / "out/copy.mkv",
                             {.onCopied = [&](std::uint64_t soFar) { copied = soFar; },
                              .onStagingNamed = [&](const FileAccessGateway::CopyStaging& staging) {
                                  named = staging;
                                  existedWhenNamed = fs::exists(staging.path);
                              },
                              .onStaging = [&](const FileAccessGateway::CopyStaging& staging) {
                                  told = staging;
                                  copiedWhenTold = fs::file_size(staging.path);
                              }});
    ASSERT_TRUE(named);
    EXPECT_FALSE(existedWhenNamed);
    // When the name is announced there is no file yet, so its identity is still missing. Only the
    // second call can supply it.
    EXPECT_FALSE(named->file);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->path, named->path);
    EXPECT_EQ(copiedWhenTold, 0u);
    // The text "the film" is 8 bytes long, so the last progress report equals the whole size.
    EXPECT_EQ(copied, 8u);
    EXPECT_EQ(told->path.parent_path(), scratch / "out");
    EXPECT_TRUE(told->path.filename().string().starts_with(".tessary-"));
    ASSERT_TRUE(told->file);
    // The finished copy is the very file announced earlier, moved into place and not copied again.
    // An identity noted at that point still holds afterwards.
    EXPECT_TRUE(told->file->sameFile(FileSystemCalls::status(scratch / "out/copy.mkv")));
    EXPECT_TRUE(told->source.sameFile(FileSystemCalls::status(source)));
    EXPECT_TRUE(named->source.sameFile(FileSystemCalls::status(source)));
    EXPECT_EQ(told->source.modified, FileSystemCalls::status(scratch / "out/copy.mkv").modified);

    const auto refuse = [](const FileAccessGateway::CopyStaging&) {
        // The path "/journal" marks the observer's own error, so the check below can tell that it
        // was passed on unchanged.
        throw FileError::fromErrno("record", "/journal", EACCES);
    };
    using Observer = FileAccessGateway::CopyObserver;
    for (const Observer& observer : {Observer{.onStagingNamed = refuse}, Observer{.onStaging = refuse}}) {
        EXPECT_EQ(thrownBy([&] { gateway.copyFileObserved(source, scratch / "out/again.mkv", observer); }).path(),
                  "/journal");
        // Only the earlier copy remains: no hidden file, and no again.mkv.
        EXPECT_THAT(gateway.names(scratch / "out").value(), ElementsAre("copy.mkv"));
    }
}

TEST_F(LocalFileAccessGatewayTest, RefusesToCopyAFileOntoItself) {
    const auto source = scratch.write("video.mkv", "precious");
    fs::create_symlink(source, scratch / "symlink.mkv");
    fs::create_hard_link(source, scratch / "hardlink.mkv");
    // The folder must exist for the path through "a/.." to resolve.
    scratch.folder("a");
    // Four paths lead to one file. Comparing their text would miss the links, and a copy carried
    // out anyway could destroy its own source.
    for (const auto& destination : {source, scratch / "symlink.mkv", scratch / "hardlink.mkv", scratch / "a/../video.mkv"}) {
        const auto error = thrownBy([&] { gateway.copyFile(source, destination); });
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::invalid_argument)) << destination;
        EXPECT_EQ(contents(source), "precious") << destination;
    }
    // Nor onto a folder, nor from a missing file.
    scratch.folder("folder.mkv/inside");
    EXPECT_EQ(thrownBy([&] { gateway.copyFile(source, scratch / "folder.mkv"); }).code(),
              std::make_error_code(std::errc::is_a_directory));
    // The folder and what it holds are untouched by the refused copy.
    EXPECT_TRUE(fs::is_directory(scratch / "folder.mkv/inside"));
    const auto missing = thrownBy([&] { gateway.copyFile(scratch / "missing.mkv", scratch / "video.mkv"); });
    EXPECT_EQ(missing.code(), std::make_error_code(std::errc::no_such_file_or_directory));
    // The error names the source, so a caller can tell which side of the copy was missing.
    EXPECT_EQ(missing.path(), scratch / "missing.mkv");
    EXPECT_EQ(contents(source), "precious");
}

TEST_F(LocalFileAccessGatewayTest, DeletesFilesAndFoldersWithTheirContents) {
    const auto file = scratch.write("poster.jpg");
    scratch.write(".actors/A.jpg");
    gateway.deleteFile(file);
    // A folder is removed together with its contents, in the same call that removes a file.
    gateway.deleteFile(scratch / ".actors");
    EXPECT_THAT(gateway.names(scratch.path()).value(), ::testing::IsEmpty());
    EXPECT_EQ(thrownBy([&] { gateway.deleteFile(file); }).code(),
              std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST_F(LocalFileAccessGatewayTest, MovesToTheSandboxedTrash) {
    // The files must sit on the sandbox's file system for the home Trash to take them.
    const auto& root = TrashSandbox::root();
    const auto file = root.write("work/Film/fanart.jpg", "picture");
    const auto folder = root.write("work/Film/.actors/A.jpg").parent_path();
    EXPECT_TRUE(gateway.hasTrash(file));

    gateway.trashFile(file);
    gateway.trashFile(folder);
    EXPECT_FALSE(gateway.fileExists(file));
    EXPECT_FALSE(gateway.fileExists(folder));
    // The Trash lies under the XDG_DATA_HOME set by the sandbox, with the items in "files" and a
    // record for each in "info".
    const auto trash = root / "home/.local/share/Trash";
    EXPECT_EQ(contents(trash / "files/fanart.jpg"), "picture");
    EXPECT_TRUE(fs::exists(trash / "files/.actors/A.jpg"));
    EXPECT_TRUE(fs::exists(trash / "info/fanart.jpg.trashinfo"));

    const auto missing = thrownBy([&] { gateway.trashFile(file); });
    EXPECT_EQ(missing.code(), std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST_F(LocalFileAccessGatewayTest, AnswersFalseWhereThereIsNoTrash) {
    EXPECT_FALSE(gateway.hasTrash(scratch / "missing.jpg"));
    // This file exists but its file system has no Trash, so the answer does not rest on the file
    // being missing as above.
    EXPECT_FALSE(gateway.hasTrash("/proc/self/status"));
}

TEST_F(LocalFileAccessGatewayTest, TellsFoldersAndLinksToThemFromEverythingElse) {
    scratch.write("Film/poster.jpg", "x");
    fs::create_symlink(scratch / "Film", scratch / "to-folder");
    fs::create_symlink(scratch / "Film/poster.jpg", scratch / "to-file");
    fs::create_symlink(scratch / "gone", scratch / "dangling");
    // The gateway's own answer, and the default every other gateway inherits.
    const testing::CountingFileGateway forwarding(std::make_shared<LocalFileAccessGateway>());
    const FileAccessGateway& base = forwarding;
    // The cast gives both entries the same pointer type, without which the braced list would not
    // compile.
    for (const FileAccessGateway* each : {static_cast<const FileAccessGateway*>(&gateway), &base}) {
        EXPECT_TRUE(each->isFolder(scratch / "Film"));
        EXPECT_TRUE(each->isFolder(scratch / "to-folder"));
        EXPECT_FALSE(each->isFolder(scratch / "Film/poster.jpg"));
        EXPECT_FALSE(each->isFolder(scratch / "to-file"));
        EXPECT_FALSE(each->isFolder(scratch / "dangling"));
        EXPECT_FALSE(each->isFolder(scratch / "absent"));
    }
}

} // namespace
} // namespace tessary
