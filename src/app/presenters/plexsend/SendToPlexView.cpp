/*
 * Derives what the Plex sending view shows from the send model and the app model: the header's
 * pickers, the owner column, the item rows and the detail pane. Both models are taken by const
 * reference, and each call builds a fresh value, so a changed model shows only once the functions
 * are called again. The server is resolved first and the library then chosen among that server's
 * libraries; the placeholder texts and the detail pane take that library as an argument.
 */
#include "presenters/plexsend/SendToPlexView.hpp"

#include "model/TessaryModel.hpp"
#include "presenters/ViewText.hpp"

#include "Platform/Text.hpp"

#include <algorithm>

namespace tessary::SendToPlexView {

namespace {

std::string counted(std::size_t count, const char* one, const char* many) {
    return count == 1 ? std::string("1 ") + one : std::to_string(count) + " " + many;
}

// The first character upper-cased, the rest unchanged.
std::string capitalisedFirst(const std::string& text) {
    // A character can span several bytes, so the rest of the text starts after the first
    // character's own size: two bytes for a UTF-8 "é". Cutting at one byte would split it.
    const auto characters = Text::characters(text);
    // front() needs at least one character, so empty text goes back as it is.
    if (characters.empty()) {
        return text;
    }
    return Text::uppercased(characters.front()) + text.substr(characters.front().size());
}

// No library counts as not film, so the placeholders then speak of a show.
bool isFilm(const std::optional<PlexSendModel::Library>& library) { return library && library->isFilmLibrary(); }

} // namespace

std::string loadKey(const std::optional<std::string>& serverID, const std::optional<std::string>& libraryKey,
                    std::size_t serverCount) {
    // The key changes when the server, the library or the number of servers does: server "a",
    // library "1" and 2 servers give "a|1|2". The separators keep a missing part in its place.
    return serverID.value_or("") + "|" + libraryKey.value_or("") + "|" + std::to_string(serverCount);
}

std::string countsLine(const std::vector<PlexSendItem>& items) {
    const auto episodes = static_cast<std::size_t>(
        std::ranges::count(items, PlexSendItem::Kind::episode, &PlexSendItem::kind));
    // Every item that is not an episode counts as an extra. Neither subtraction here can wrap
    // below zero, since a count over the items never exceeds their number.
    const std::size_t extras = items.size() - episodes;
    const auto pictures = static_cast<std::size_t>(
        std::ranges::count_if(items, [](const PlexSendItem& item) { return item.picture.has_value(); }));
    const std::size_t without = items.size() - pictures;
    std::vector<std::string> parts;
    // Parts that are zero are left out. With 12 items, 10 of them episodes and 9 with a picture,
    // the parts are "10 episodes", "2 extras" and "3 without a picture".
    if (episodes > 0) parts.push_back(counted(episodes, "episode", "episodes"));
    if (extras > 0) parts.push_back(counted(extras, "extra", "extras"));
    if (without > 0) parts.push_back(std::to_string(without) + " without a picture");
    return ViewText::joinedParts(parts);
}

std::string searchPlaceholder(const std::optional<PlexSendModel::Library>& library) {
    return isFilm(library) ? "Find a film" : "Find a show";
}

std::string detailPlaceholder(const std::optional<PlexSendModel::Library>& library) {
    return isFilm(library) ? "Choose a film" : "Choose a show";
}

// The states are tested in order: loading, failure, loaded with nothing to show, and otherwise the
// list. A listing that is in none of the first three states also gets the list, even when
// shownCount is 0.
OwnerColumn ownerColumn(const PlexSendModel::Listing& listing, const std::string& search, std::size_t shownCount) {
    if (listing.isLoading()) {
        return {.shows = OwnerColumn::Shows::spinner};
    }
    if (const auto* failure = listing.failure()) {
        return {.shows = OwnerColumn::Shows::failure, .text = *failure};
    }
    if (listing.isLoaded() && shownCount == 0) {
        // A search of nothing but spaces counts as no search, so the text blames the library and
        // not the query.
        const std::string trimmed = Text::trimmingWhitespace(search);
        return {.shows = OwnerColumn::Shows::message,
                .text = trimmed.empty() ? std::string("Nothing in this library.")
                                        : "No matches for \u201c" + trimmed + "\u201d."};
    }
    return {.shows = OwnerColumn::Shows::list};
}

OwnerRow ownerRow(const PlexItem& owner, const std::optional<std::string>& selectedKey) {
    // A missing title reads "Untitled", while a missing year leaves its text empty.
    return {.title = owner.title.value_or("Untitled"),
            .year = owner.year ? std::to_string(*owner.year) : std::string(),
            .selected = selectedKey == owner.ratingKey};
}

ItemRow itemRow(const PlexSendItem& item) {
    using Token = design::Token;
    ItemRow row{.name = item.name(),
                .nameColour = item.outcome.isNoPicture() ? Token::text3 : Token::text,
                .kindLabel = item.kind == PlexSendItem::Kind::episode ? "Background" : "Picture"};
    // The two outcomes that carry their own text are read straight from the variant; the pointers
    // reach into the item, and the row copies what it needs. Waiting and sent rows leave the
    // message unset.
    const auto& value = item.outcome.value;
    if (const auto* notInPlex = std::get_if<PlexSendItem::Outcome::NotInPlex>(&value)) {
        row.symbol = "schedule-fill";
        row.symbolColour = Token::warnDot;
        row.message = capitalisedFirst(notInPlex->reason);
    } else if (const auto* failed = std::get_if<PlexSendItem::Outcome::Failed>(&value)) {
        row.symbol = "warning-fill";
        row.symbolColour = Token::bad;
        row.message = failed->message;
    } else if (item.outcome.isWaiting()) {
        row.symbol = "circle";
        row.symbolColour = Token::text4;
    } else if (item.outcome.isSent()) {
        row.symbol = "check_circle-fill";
        row.symbolColour = Token::okDot;
    } else {
        // Reached by an outcome that is none of the four tested above.
        row.symbol = "image";
        row.symbolColour = Token::text4;
        row.message = "No picture beside it";
    }
    return row;
}

std::optional<PlexSendModel::Library> currentLibrary(const PlexSendModel& send, const TessaryModel& model) {
    return send.currentLibrary(PlexSendModel::libraries(send.server(model)));
}

Header header(const PlexSendModel& send, const TessaryModel& model) {
    Header result;
    const auto& servers = model.settings().plexServers();
    for (const auto& server : servers) {
        result.servers.emplace_back(server.id, server.name);
    }
    const auto current = send.server(model);
    result.currentServerID = current ? current->id : std::string();
    result.libraries = PlexSendModel::libraries(current);
    // Looked up in the list just stored for the picker, so the libraries shown and the current key
    // come from the same server.
    const auto library = send.currentLibrary(result.libraries);
    result.currentLibraryKey = library ? library->key : std::string();
    // One server leaves nothing to choose between, so its picker appears from two on; a single
    // library is enough for the other.
    result.showsServerPicker = servers.size() >= 2;
    result.showsLibraryPicker = !result.libraries.empty();
    result.pickersEnabled = !send.isSending();
    return result;
}

Detail detail(const PlexSendModel& send, const std::optional<PlexSendModel::Library>& library) {
    Detail result;
    // Set before the early return below, so the owner rows are disabled during a send even when
    // none is selected.
    result.ownerRowsEnabled = !send.isSending();
    if (!send.selectedKey()) {
        result.placeholder = detailPlaceholder(library);
        return result;
    }
    result.chosen = true;
    result.title = send.ownerTitle();
    result.showsStop = send.isSending();
    // Sending needs at least one item with a picture and a finished reading. This flag does not
    // look at isSending; showsStop carries that.
    result.sendEnabled = send.withPicture() > 0 && !send.isReading();
    if (send.localFolder()) {
        result.folderLine = send.localFolder()->string();
    }
    if (!send.items().empty()) {
        result.countsLine = countsLine(send.items());
    }
    // The total counts only items with a picture, so 3 finished of 9 gives the pair 3 and 9, and
    // the total is never zero.
    if (send.isSending() && send.withPicture() > 0) {
        result.progress = std::pair{send.finished(), send.withPicture()};
    }
    result.status = send.status();
    result.reading = send.isReading();
    return result;
}

} // namespace tessary::SendToPlexView
