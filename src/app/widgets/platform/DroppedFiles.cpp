/*
 * Reads local file paths out of a drag's URI list; the single-file form takes the first path of
 * the same result, or nullopt when there is none.
 */
#include "widgets/platform/DroppedFiles.hpp"

#include "presenters/main/DroppedPaths.hpp"

#include <QMimeData>

#include <string_view>

namespace tessary {

std::vector<std::filesystem::path> droppedLocalFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(QStringLiteral("text/uri-list"))) {
        return {};
    }
    const QByteArray bytes = data->data(QStringLiteral("text/uri-list"));
    // The view borrows from bytes, which therefore has to outlive the parsing.
    return localPathsFromURIList(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::optional<std::filesystem::path> firstDroppedLocalFile(const QMimeData* data) {
    auto files = droppedLocalFiles(data);
    if (files.empty()) {
        return std::nullopt;
    }
    return std::move(files.front());
}

} // namespace tessary
