#pragma once

#include "model/TessaryModel.hpp"

#include <QDialog>

#include <algorithm>
#include <functional>

namespace tessary {

// Opens a window-modal sheet about one queued file, made by `make` from the
// file's current item. A file no longer queued opens nothing and is dismissed
// at once; otherwise `dismissed` runs when the sheet finishes, and the sheet
// deletes itself on closing.
template <class Sheet, class Make>
Sheet* openSheetForFile(TessaryModel& model, const UUID& fileID, std::function<void()> dismissed, Make make) {
    const auto& items = model.items();
    const auto found = std::ranges::find(items, fileID, &QueuedFileItem::id);
    if (found == items.end()) {
        if (dismissed) {
            dismissed();
        }
        return nullptr;
    }
    Sheet* sheet = make(*found);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (dismissed) {
        QObject::connect(sheet, &QDialog::finished, sheet, [dismissed = std::move(dismissed)] { dismissed(); });
    }
    sheet->QDialog::open();
    return sheet;
}

} // namespace tessary
