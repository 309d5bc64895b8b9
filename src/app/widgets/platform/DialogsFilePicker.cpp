/*
 * Translates the model's file request into an open panel request, hands it to the dialogs over the
 * window, and reduces the paths that come back to a single optional path.
 */
#include "widgets/platform/DialogsFilePicker.hpp"

#include <QMimeDatabase>

namespace tessary {

void DialogsFilePicker::pick(const FilePickerRequest& request, Answer answer) {
    OpenPanelRequest panel{.title = QString::fromStdString(request.title),
                           .message = QString::fromStdString(request.message),
                           .prompt = request.prompt ? QString::fromStdString(*request.prompt) : QString(),
                           .choose = request.choose == FilePickerRequest::Choose::folder
                                         ? OpenPanelRequest::Choose::folders
                                         : OpenPanelRequest::Choose::files,
                           .startFolder = request.startFolder};
    // With other types allowed, no extensions are set here and the panel is asked for no filter.
    if (!request.otherTypesAllowed) {
        // Only the types asked for: their file name extensions.
        const QMimeDatabase database;
        for (const auto& name : request.mimeTypes) {
            // A name the MIME database does not know gives an invalid type without suffixes, so it
            // adds nothing.
            const QMimeType type = database.mimeTypeForName(QString::fromStdString(name));
            // The filter is named after the first type, as the desktop describes it.
            if (panel.filterName.isEmpty()) panel.filterName = type.comment();
            for (const QString& suffix : type.suffixes()) {
                // Types can share a suffix, and it is listed once.
                if (!panel.extensions.contains(suffix)) panel.extensions << suffix;
            }
        }
    }
    // An empty list becomes nullopt; otherwise the first path is the answer.
    dialogs_.openPanel(window_, panel, [answer = std::move(answer)](std::vector<std::filesystem::path> paths) {
        answer(paths.empty() ? std::nullopt : std::optional(std::move(paths.front())));
    });
}

} // namespace tessary
