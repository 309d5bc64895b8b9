#pragma once

#include "widgets/platform/Dialogs.hpp"

#include "model/FilePicker.hpp"

#include <QPointer>
#include <QWidget>

namespace tessary {

// The model's open panels, shown through the windows' dialogs over a window.
class DialogsFilePicker final : public FilePicker {
public:
    DialogsFilePicker(Dialogs& dialogs, QWidget* window) : dialogs_(dialogs), window_(window) {}
    void pick(const FilePickerRequest& request, Answer answer) override;

private:
    Dialogs& dialogs_;
    QPointer<QWidget> window_;
};

} // namespace tessary
