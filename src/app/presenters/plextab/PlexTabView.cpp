/*
 * Builds plain view values for the Plex tab from the model's state, with no widgets involved. The
 * add-server card is filled from a small bundle of inputs, which one overload gathers from the
 * model, so the rules can run without a model. A server card combines the stored configuration
 * with two maps keyed by server id, one of token drafts and one of check results, and passes its
 * parts on to the status-line and folder-row builders.
 */
#include "presenters/plextab/PlexTabView.hpp"

#include "model/TessaryModel.hpp"

#include "Platform/Text.hpp"

namespace tessary::plextab {

std::string tokenPlaceholder(std::size_t configuredServers) {
    return configuredServers > 0 ? "Plex token (empty: use the one already given)" : "Plex token";
}

AddServerCardView addServerCardView(const AddServerInputs& inputs) {
    // The problem input is a pointer to an optional, so a null pointer and an empty optional both
    // end as no problem text. An address draft of two spaces trims to nothing and keeps Add
    // disabled.
    AddServerCardView view{
        .tokenPlaceholder = tokenPlaceholder(inputs.configuredServers),
        // Spaces and tabs only: the model trims the rest when it adds.
        .add = {.enabled = !inputs.isAdding && !Text::trimmingWhitespace(inputs.addressDraft).empty(),
                .busy = inputs.isAdding},
        .find = {.enabled = !inputs.isFinding, .busy = inputs.isFinding},
        .problem = inputs.problem ? *inputs.problem : std::nullopt,
    };
    if (inputs.found) {
        for (const auto& server : *inputs.found) {
            // A running add disables the button on these rows too, while a running search leaves
            // them usable.
            view.found.push_back({.id = server.machineIdentifier,
                                  .name = server.name,
                                  .address = server.address,
                                  .addLabel = "Add " + server.name,
                                  .addEnabled = !inputs.isAdding});
        }
    }
    return view;
}

AddServerCardView addServerCardView(const TessaryModel& model) {
    // The inputs only borrow from the model for the length of this call; the view holds its own
    // strings.
    return addServerCardView({.addressDraft = model.plexAddressDraft(),
                              .configuredServers = model.settings().plexServers().size(),
                              .isAdding = model.isAddingPlex(),
                              .isFinding = model.isFindingPlex(),
                              .found = &model.plexFoundServers(),
                              .problem = &model.plexProblem()});
}

StatusLineView statusLine(const std::string& text) {
    if (text == connectedText) {
        return {.symbol = "checkmark.circle.fill", .text = text, .colour = design::Token::ok};
    }
    if (text == checkingText) {
        return {.symbol = "clock", .text = text, .colour = design::Token::text3};
    }
    // The comparisons above match the whole text, so "Connected" with anything added ends up here.
    return {.symbol = "xmark.circle.fill", .text = text, .colour = design::Token::bad};
}

FolderRowView folderRow(const PlexFolderLink& link) {
    // An empty stored folder is no folder.
    const bool hasLocal = link.localPath && !link.localPath->empty();
    // Any library type other than "movie" gets the "tv" symbol.
    return {.id = link.id(),
            .librarySymbol = link.libraryType == "movie" ? "film" : "tv",
            .libraryTitle = link.libraryTitle,
            .serverPath = link.serverPath,
            .localText = hasLocal ? *link.localPath : std::string(chooseFolderText),
            .hasLocalFolder = hasLocal,
            .chooseHelp = "Choose the folder on this computer that Plex calls " + link.serverPath};
}

ServerCardView serverCardView(const PlexServerConfig& server, const std::map<std::string, std::string>& tokenDrafts,
                              const std::map<std::string, std::string>& checkResults) {
    const auto token = tokenDrafts.find(server.id);
    const auto result = checkResults.find(server.id);
    // Busy is read from the result text itself, so the stored text must equal checkingText exactly
    // for the button to show its spinner.
    const bool checking = result != checkResults.end() && result->second == checkingText;
    ServerCardView view{
        .id = server.id,
        .title = server.name,
        .address = server.address,
        .token = token != tokenDrafts.end() ? token->second : std::string(),
        .check = {.enabled = !checking, .busy = checking},
        .removeHelp = "Remove " + server.name,
        .status = result != checkResults.end() ? std::optional(statusLine(result->second)) : std::nullopt,
        .showsNoLibraries = server.folders.empty(),
    };
    for (const auto& link : server.folders) {
        view.folders.push_back(folderRow(link));
    }
    return view;
}

} // namespace tessary::plextab
