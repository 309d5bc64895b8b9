/*
 * Checks how settings are read, defaulted and saved, and what is derived from them. The fixture
 * seeds an INI file, opens it through a new QSettings object and builds the settings object on
 * top, so values make the round trip through the file format. Defaults come from the system locale
 * passed in, which lets a test pick any language and region. Assignments save and signal a change,
 * and the write switches are turned into write options and a short summary. The remaining tests
 * take the settings tabs and the language menu without a file.
 */
#include "ModelTestSupport.hpp"

#include "model/MetadataLanguageOption.hpp"
#include "model/TessarySettings.hpp"
#include "support/Printers.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <set>

// The preferences over a real INI file, the metadata-language menu and its
// default, and what the write switches make of a write.
namespace tessary {
namespace {

using testing::ScratchFolder;

// Neither value has a direct match: the menu has no Austrian German and there is no rating table
// for Austria, so both defaults have to fall back.
const SystemLocale germanAustria{.preferredLanguages = {"de-AT", "de"}, .region = "AT", .collationTag = "de"};

// Entries made here differ in id and name alone, and one folder link is filled in so that links
// take part in the comparisons.
PlexServerConfig server(std::string id, std::string name) {
    return PlexServerConfig{.id = std::move(id),
                            .name = std::move(name),
                            .address = "192.168.1.20",
                            .folders = {PlexFolderLink{.libraryKey = "1",
                                                       .libraryTitle = "Films",
                                                       .libraryType = "movie",
                                                       .serverPath = "/data/films",
                                                       .localPath = "/media/films"}}};
}

// A preferences file in a config folder of the test's own, opened afresh for
// every read as the application does at start.
class PreferencesFile : public ::testing::Test {
protected:
    // The model looks for its preferences at this same place below its own folder.
    [[nodiscard]] std::filesystem::path path() const { return folder / "config" / "Tessary.conf"; }
    // The format is given explicitly, so the values are kept as INI text on every platform.
    [[nodiscard]] std::unique_ptr<QSettings> open() const {
        return std::make_unique<QSettings>(QString::fromStdString(path().string()), QSettings::IniFormat);
    }
    // Writes the values as QSettings keeps them on disk, where their types are lost.
    void seed(const std::map<std::string, QVariant>& values) const {
        const auto store = open();
        for (const auto& [key, value] : values) {
            store->setValue(QString::fromStdString(key), value);
        }
        // Puts the values on disk before the readers open the file. With no values given, no file
        // appears.
        store->sync();
    }
    [[nodiscard]] std::set<std::string> storedKeys() const {
        // A set, so comparisons do not depend on the order in which QSettings lists its keys.
        std::set<std::string> keys;
        for (const QString& key : open()->allKeys()) {
            keys.insert(key.toStdString());
        }
        return keys;
    }

    ScratchFolder folder;
};

TEST_F(PreferencesFile, StoredValuesReadByTheirTypeRules) {
    // The same encoded list is stored once as text and once as bytes, and only the bytes are
    // accepted. A list with an incomplete entry, like the one below without an address, reads as
    // empty.
    const QByteArray oneServer = QByteArray::fromStdString(PlexServerConfig::encodeList({server("a", "Den")}));
    const QByteArray noAddress = R"([{"id":"a","name":"Den","folders":[]}])";
    using Check = std::function<void(const TessarySettings&)>;
    // The rows look at different settings, so each brings its own check instead of an expected
    // value.
    struct Row {
        std::string name;
        std::map<std::string, QVariant> stored;
        SystemLocale system;
        Check check;
    };
    const std::vector<Row> rows{
        {"empty store", {}, germanAustria,
         [](const TessarySettings& s) {
             // Six switches are on by default and the four below are off. With the save mode,
             // language, country and server list they make up the fourteen stored keys.
             EXPECT_TRUE(s.writeEmbeddedTags() && s.writeEmbeddedArtwork() && s.writeSidecarNFO() &&
                         s.writeSidecarArtwork() && s.lookupOnAdd() && s.lookUpSkipMarkers());
             EXPECT_FALSE(s.writeOptionalFolderAndSquareArt() || s.overwriteExistingSidecars() ||
                          s.nameFilmSidecarsAfterVideo() || s.useOwnTMDBKey());
             EXPECT_EQ(s.saveMode(), SaveMode::inPlace);
             // The region part of de-AT is given up and the menu's entry for German is taken.
             EXPECT_EQ(s.metadataLanguage(), "de-DE");
             EXPECT_EQ(s.ratingCountry(), "GB"); // Austria has no rating table
             EXPECT_TRUE(s.plexServers().empty());
         }},
        {"region with a table", {}, SystemLocale{.preferredLanguages = {"fr-FR"}, .region = "FR"},
         [](const TessarySettings& s) { EXPECT_EQ(s.ratingCountry(), "FR"); }},
        {"no region", {}, SystemLocale{}, [](const TessarySettings& s) {
             // Without a region or a preferred language both defaults are British.
             EXPECT_EQ(s.ratingCountry(), "GB");
             EXPECT_EQ(s.metadataLanguage(), "en-GB");
         }},
        {"exactly newCopy", {{"tessary.saveMode", QString("newCopy")}}, germanAustria,
         [](const TessarySettings& s) { EXPECT_EQ(s.saveMode(), SaveMode::newCopy); }},
        {"NewCopy", {{"tessary.saveMode", QString("NewCopy")}}, germanAustria,
         [](const TessarySettings& s) { EXPECT_EQ(s.saveMode(), SaveMode::inPlace); }},
        {"Booleans stored as texts other than true and false",
         {{"tessary.lookupOnAdd", QString("no")},
          {"tessary.writeEmbeddedTags", QString("0")},
          {"tessary.useOwnTMDBKey", QString("yes")},
          {"tessary.overwriteExistingSidecars", QString("1")},
          {"tessary.writeSidecarNFO", QByteArray("false")},
          {"tessary.lookUpSkipMarkers", QString("False")}},
         germanAustria,
         [](const TessarySettings& s) {
             // A text that is not exactly "true" or "false" is ignored and the default stands:
             // "no" leaves a switch on that starts on, and "yes" leaves one off that starts off.
             // Digits, a different case such as "False", and bytes instead of text are ignored as
             // well.
             EXPECT_TRUE(s.lookupOnAdd());
             EXPECT_TRUE(s.writeEmbeddedTags());
             EXPECT_FALSE(s.useOwnTMDBKey());
             EXPECT_FALSE(s.overwriteExistingSidecars());
             EXPECT_TRUE(s.writeSidecarNFO());
             EXPECT_TRUE(s.lookUpSkipMarkers());
         }},
        {"Booleans stored as Booleans",
         {{"tessary.lookupOnAdd", false}, {"tessary.useOwnTMDBKey", true}}, germanAustria,
         [](const TessarySettings& s) {
             // A stored Boolean comes back from the file as "true" or "false" and is accepted.
             // Both values here are the opposite of their defaults.
             EXPECT_FALSE(s.lookupOnAdd());
             EXPECT_TRUE(s.useOwnTMDBKey());
         }},
        {"empty language and an unknown stored country",
         {{"tessary.metadataLanguage", QString("")}, {"ratingCountry", QString("xx")}}, germanAustria,
         [](const TessarySettings& s) {
             // An empty language that was stored is a value of its own and does not bring back the
             // default. A stored country is returned as it is, without a look at the rating
             // tables.
             EXPECT_EQ(s.metadataLanguage(), "");
             EXPECT_EQ(s.ratingCountry(), "xx");
         }},
        {"servers as a text", {{"tessary.plexServers", QString::fromUtf8(oneServer)}}, germanAustria,
         [](const TessarySettings& s) { EXPECT_TRUE(s.plexServers().empty()); }},
        {"a server lacking its address", {{"tessary.plexServers", noAddress}}, germanAustria,
         [](const TessarySettings& s) { EXPECT_TRUE(s.plexServers().empty()); }},
        {"servers as bytes", {{"tessary.plexServers", oneServer}}, germanAustria,
         [](const TessarySettings& s) { EXPECT_EQ(s.plexServers(), std::vector{server("a", "Den")}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Keys left by the row before would otherwise mix with this row's.
        std::filesystem::remove(path());
        seed(row.stored);
        const auto keysBefore = storedKeys();
        {
            // The settings work on this store, so it is declared first and outlives them. The
            // block ends both before the keys are read again.
            const auto store = open();
            const TessarySettings settings(*store, row.system);
            row.check(settings);
        }
        // Reading writes nothing back.
        EXPECT_EQ(storedKeys(), keysBefore);
        if (row.stored.empty()) {
            // Reading defaults must not even create the file.
            EXPECT_FALSE(std::filesystem::exists(path()));
        }
    }
}

TEST_F(PreferencesFile, EveryAssignmentSavesAllFourteenKeysAndAChangeSignalsOnce) {
    const auto store = open();
    TessarySettings settings(*store, germanAustria);
    // The spy counts signals from here on.
    QSignalSpy changes(&settings, &TessarySettings::changed);

    // Assigning the value already held sends no signal but still saves. The defaults are written
    // out too, so from then on the stored language and country are used whatever the system says.
    settings.setLookupOnAdd(true); // the current value
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(storedKeys(), (std::set<std::string>{
                                "ratingCountry", "tessary.lookUpSkipMarkers", "tessary.lookupOnAdd",
                                "tessary.metadataLanguage", "tessary.nameFilmSidecarsAfterVideo",
                                "tessary.overwriteExistingSidecars", "tessary.plexServers", "tessary.saveMode",
                                "tessary.useOwnTMDBKey", "tessary.writeEmbeddedArtwork", "tessary.writeEmbeddedTags",
                                "tessary.writeOptionalFolderAndSquareArt", "tessary.writeSidecarArtwork",
                                "tessary.writeSidecarNFO"}));

    settings.setLookupOnAdd(false);
    EXPECT_EQ(changes.count(), 1);
    settings.setPlexServers({server("a", "Den")});
    // An equal list is no change, so only the first of these two calls adds to the count.
    settings.setPlexServers({server("a", "Den")});
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(PreferencesFile, AReopenedStoreReadsEveryValueBack) {
    // The second name has a letter outside ASCII, properly encoded as UTF-8, which must survive
    // the file.
    const std::vector<PlexServerConfig> servers{server("a", "Den"), server("b", "Caf\u00E9")};
    {
        const auto store = open();
        TessarySettings settings(*store, germanAustria);
        // Each value assigned here differs from its default, so a key that was not saved or not
        // read back would show up below.
        settings.setWriteEmbeddedTags(false);
        settings.setWriteEmbeddedArtwork(false);
        settings.setWriteSidecarNFO(false);
        settings.setWriteSidecarArtwork(false);
        settings.setWriteOptionalFolderAndSquareArt(true);
        settings.setSaveMode(SaveMode::newCopy);
        settings.setOverwriteExistingSidecars(true);
        settings.setNameFilmSidecarsAfterVideo(true);
        settings.setUseOwnTMDBKey(true);
        settings.setMetadataLanguage("");
        settings.setLookupOnAdd(false);
        settings.setRatingCountry("NZ");
        settings.setLookUpSkipMarkers(false);
        settings.setPlexServers(servers);
    }
    const auto store = open();
    // A system other than the one used for writing, so a default taken from the locale cannot pass
    // for a stored value.
    const TessarySettings settings(*store, SystemLocale{.preferredLanguages = {"ja-JP"}, .region = "JP"});
    EXPECT_FALSE(settings.writeEmbeddedTags() || settings.writeEmbeddedArtwork() || settings.writeSidecarNFO() ||
                 settings.writeSidecarArtwork() || settings.lookupOnAdd() || settings.lookUpSkipMarkers());
    EXPECT_TRUE(settings.writeOptionalFolderAndSquareArt() && settings.overwriteExistingSidecars() &&
                settings.nameFilmSidecarsAfterVideo() && settings.useOwnTMDBKey());
    EXPECT_EQ(settings.saveMode(), SaveMode::newCopy);
    EXPECT_EQ(settings.metadataLanguage(), "");
    EXPECT_EQ(settings.ratingCountry(), "NZ");
    EXPECT_EQ(settings.plexServers(), servers);
}

// One failed save must not erase every configured server on disk.
TEST_F(PreferencesFile, AServerListThatCannotBeEncodedKeepsTheStoredOne) {
    const auto store = open();
    TessarySettings settings(*store, germanAustria);
    settings.setPlexServers({server("a", "Den")});
    QSignalSpy changes(&settings, &TessarySettings::changed);
    // The byte FF never occurs in UTF-8, so this name cannot be encoded.
    const std::vector<PlexServerConfig> unencodable{server("b", "Bad \xFF name")};
    settings.setPlexServers(unencodable);
    // A later save happens while the list still cannot be encoded. It has to store its own value
    // and leave the stored list alone.
    settings.setLookupOnAdd(false);
    // The spy began after the first list was set, so these are the failed list and the switch.
    EXPECT_EQ(changes.count(), 2);
    // In memory the new list is in force and was signalled; only the file keeps the older one.
    EXPECT_EQ(settings.plexServers(), unencodable);

    const auto reopened = open();
    const TessarySettings stored(*reopened, germanAustria);
    EXPECT_EQ(stored.plexServers(), std::vector{server("a", "Den")});
    EXPECT_FALSE(stored.lookupOnAdd());
}

TEST_F(PreferencesFile, TheWriteSwitchesMakeTheWriteOptionsAndTheSummary) {
    const auto store = open();
    TessarySettings settings(*store, germanAustria);
    struct Row {
        // The order of the fields is the order of the parts in the summary: details and art share
        // the "In file" part, then come NFO and sidecar art.
        bool tags, art, nfo, sidecarArt;
        std::string summary;
    };
    const std::vector<Row> rows{
        {false, false, false, false, "Nothing selected"},
        {true, false, false, false, "In file (details)"},
        {false, true, false, false, "In file (art)"},
        {true, true, false, false, "In file (details & art)"},
        {false, false, true, false, "NFO"},
        {false, false, false, true, "Sidecar art"},
        {false, false, true, true, "NFO \u00B7 Sidecar art"},
        {true, false, true, false, "In file (details) \u00B7 NFO"},
        {false, true, false, true, "In file (art) \u00B7 Sidecar art"},
        {true, true, true, true, "In file (details & art) \u00B7 NFO \u00B7 Sidecar art"},
    };
    // The settings object is carried from row to row, so the four switches are set each time and
    // no row leans on the one before.
    for (const auto& row : rows) {
        settings.setWriteEmbeddedTags(row.tags);
        settings.setWriteEmbeddedArtwork(row.art);
        settings.setWriteSidecarNFO(row.nfo);
        settings.setWriteSidecarArtwork(row.sidecarArt);
        EXPECT_EQ(settings.writingSummary(), row.summary);
        const TagWriteOptions options = settings.writeOptions();
        EXPECT_EQ(options.writeEmbeddedTags, row.tags) << row.summary;
        // The Kodi attachment has no switch of its own and follows the embedded tags.
        EXPECT_EQ(options.writeKodiMetadataAttachment, row.tags) << row.summary;
        EXPECT_EQ(options.writeEmbeddedArtwork, row.art) << row.summary;
        EXPECT_EQ(options.writeSidecarNFO, row.nfo) << row.summary;
        EXPECT_EQ(options.writeSidecarArtwork, row.sidecarArt) << row.summary;
    }
    // The other switches pass through; none of them enters the summary.
    settings.setWriteOptionalFolderAndSquareArt(true);
    // The last row left all four write switches on, which is why they are expected to be true
    // below.
    settings.setSaveMode(SaveMode::newCopy);
    settings.setOverwriteExistingSidecars(true);
    settings.setLookUpSkipMarkers(false);
    settings.setNameFilmSidecarsAfterVideo(true);
    // Two options are derived under other names: the skip-marker lookup switch, now off, decides
    // writeSkipMarkers, and the film switch picks between naming sidecars after the video and
    // after the folder.
    EXPECT_EQ(settings.writeOptions(), (TagWriteOptions{.writeEmbeddedTags = true,
                                                        .writeEmbeddedArtwork = true,
                                                        .writeKodiMetadataAttachment = true,
                                                        .writeSidecarNFO = true,
                                                        .writeSidecarArtwork = true,
                                                        .writeOptionalFolderAndSquareArt = true,
                                                        .saveMode = SaveMode::newCopy,
                                                        .overwriteExistingSidecars = true,
                                                        .filmSidecarNaming = FilmSidecarNaming::video,
                                                        .writeSkipMarkers = false}));
    settings.setNameFilmSidecarsAfterVideo(false);
    EXPECT_EQ(settings.writeOptions().filmSidecarNaming, FilmSidecarNaming::folder);
    // Still the text of the last row, although five other switches have been changed since.
    EXPECT_EQ(settings.writingSummary(), "In file (details & art) \u00B7 NFO \u00B7 Sidecar art");
}

TEST(ModelPreferences, TheModelReadsItsConfigFolderWithTheSystemItIsGiven) {
    ScratchFolder folder;
    TessaryModelSetup setup = ModelTestSupport::setupIn(folder);
    // French has one menu entry, so fr-CA becomes fr-FR, while Canada does have a rating table and
    // keeps its own code.
    setup.systemLocale = SystemLocale{.preferredLanguages = {"fr-CA"}, .region = "CA"};
    {
        TessaryModel model(setup);
        EXPECT_EQ(model.settings().metadataLanguage(), "fr-FR");
        EXPECT_EQ(model.settings().ratingCountry(), "CA");
        // Lets the work begun at construction finish before the model is destroyed.
        EXPECT_TRUE(ModelTestSupport::settled(model));
    }
    // A model that lived and ended without an assignment leaves no preferences file.
    EXPECT_FALSE(std::filesystem::exists(folder / "config" / "Tessary.conf"));
}

TEST(SettingsTabs, AreNamedByTheirTitles) {
    std::vector<std::string> titles;
    // Goes there and back for each tab: the title must lead to the same tab again, so no two tabs
    // can share one.
    for (const SettingsTab tab : allCases<SettingsTab>()) {
        titles.emplace_back(rawValue(tab));
        EXPECT_EQ(fromRaw<SettingsTab>(rawValue(tab)), tab);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Writing", "Sources", "Plex"}));
    // Titles are matched with their case, so the lower-case form finds nothing.
    EXPECT_EQ(fromRaw<SettingsTab>("writing"), std::nullopt);
}

TEST(MetadataLanguages, TheMenuHoldsTwentySevenLanguagesEachOnce) {
    const auto& pinned = MetadataLanguageOption::pinned();
    // Stops here on another size, since the next lines index into the list.
    ASSERT_EQ(pinned.size(), 2u);
    EXPECT_EQ(pinned[0], (MetadataLanguageOption{"en-GB", "English (UK)"}));
    EXPECT_EQ(pinned[1], (MetadataLanguageOption{"en-US", "English (US)"}));
    EXPECT_EQ(MetadataLanguageOption::others().size(), 25u);
    std::set<std::string> codes;
    // The codes of both lists go into one set, where a repeated code would count once. Two pinned
    // and twenty-five others reach twenty-seven only if none occurs twice, within a list or across
    // them.
    for (const auto* list : {&pinned, &MetadataLanguageOption::others()}) {
        for (const auto& entry : *list) {
            codes.insert(entry.code);
        }
    }
    EXPECT_EQ(codes.size(), 27u);
}

TEST(MetadataLanguages, OthersSortByNameInTheGivenLocale) {
    // Gives the names in their sorted order. Only the order depends on the locale; the names
    // themselves stay English.
    const auto names = [](std::string_view locale) {
        std::vector<std::string> result;
        for (const auto& entry : MetadataLanguageOption::sortedOthers(locale)) {
            result.push_back(entry.name);
        }
        return result;
    };
    const auto english = names("en");
    EXPECT_EQ(english, (std::vector<std::string>{
                           "Arabic", "Chinese (Simplified)", "Chinese (Traditional)", "Czech", "Danish", "Dutch",
                           "Finnish", "French", "German", "Greek", "Hebrew", "Hindi", "Hungarian", "Italian",
                           "Japanese", "Korean", "Norwegian", "Polish", "Portuguese (Brazil)",
                           "Portuguese (Portugal)", "Russian", "Spanish", "Swedish", "Turkish", "Ukrainian"}));
    // Czech sorts "ch" after "h".
    const auto czech = names("cs");
    // A name's position in the Czech order. A name that is missing would give the length of the
    // list.
    const auto at = [&](const std::string& name) { return std::ranges::find(czech, name) - czech.begin(); };
    // Under "en" Chinese comes second, right after Arabic. Under "cs" it moves between Hungarian
    // and Italian.
    EXPECT_GT(at("Chinese (Simplified)"), at("Hungarian"));
    EXPECT_LT(at("Chinese (Simplified)"), at("Italian"));
}

TEST(MetadataLanguages, TheDefaultComesFromTheFirstPreferredLanguage) {
    struct Row {
        std::vector<std::string> preferred;
        std::optional<std::string> region;
        std::string code;
    };
    // Only the first preferred language counts: de-AT before en-US gives de-DE. Case, outer spaces
    // and an underscore for the hyphen are ignored, so " sv_se " gives sv-SE. An exact menu entry
    // wins over the region: en_US stays en-US in GB. Other English follows the region, so en-AU is
    // en-US in the US and en-GB in Australia. The region does not sway other languages: pt in PT
    // is still pt-BR. A language the menu lacks, such as "no", ends at en-GB.
    const std::vector<Row> rows{
        {{}, std::nullopt, "en-GB"},
        {{}, "US", "en-GB"},
        {{"en_US"}, "GB", "en-US"},
        {{"EN-gb"}, "US", "en-GB"},
        {{"en"}, "US", "en-US"},
        {{"en"}, "us", "en-US"},
        {{"en"}, "FR", "en-GB"},
        {{"en"}, std::nullopt, "en-GB"},
        {{"en-AU"}, "US", "en-US"},
        {{"en-AU"}, "AU", "en-GB"},
        {{"de-AT", "en-US"}, "AT", "de-DE"},
        {{"fr-CA"}, "CA", "fr-FR"},
        {{"nb"}, "NO", "nb-NO"},
        {{"pt"}, "PT", "pt-BR"},
        {{"zh-Hant-TW"}, "TW", "zh-CN"},
        {{"no"}, "NO", "en-GB"},
        {{" sv_se "}, "SE", "sv-SE"},
    };
    for (const auto& row : rows) {
        // Used for the failure message, since the first row and the second have no preferred
        // language to name.
        const std::string first = row.preferred.empty() ? "none" : row.preferred.front();
        EXPECT_EQ(MetadataLanguageOption::systemDefaultCode(
                      SystemLocale{.preferredLanguages = row.preferred, .region = row.region}),
                  row.code)
            << first << " in " << row.region.value_or("no region");
    }
}

} // namespace
} // namespace tessary
