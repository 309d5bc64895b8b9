/*
 * Shows open panels and alerts as Qt dialogs, and hands folders and addresses to the desktop. Both
 * dialog calls return as soon as the dialog is open; the result comes later through the answer
 * callback, run from the dialog's own signals. Each dialog deletes itself when it closes, so the
 * handlers take what they need from it before that. An alert's buttons carry their index in their
 * object name, which links makeAlertBox to the handler in alert.
 */
#include "widgets/shell/StandInPlatform.hpp"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace tessary {

// Accepting answers with the chosen paths, and any other ending answers with an empty list, so a
// caller tells a cancel by emptiness.
void StandInDialogs::openPanel(QWidget* parent, const OpenPanelRequest& request, PathsAnswer answer) {
    auto* dialog = new QFileDialog(parent, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Set after the file modes so that a request for folders overrides `multiple`.
    if (request.choose == OpenPanelRequest::Choose::folders) {
        dialog->setFileMode(QFileDialog::Directory);
    }
    if (!request.prompt.isEmpty()) {
        dialog->setLabelText(QFileDialog::Accept, request.prompt);
    }
    if (!request.extensions.isEmpty()) {
        QStringList patterns;
        // Extensions come without their dot: "jpg" and "png" become the single filter "*.jpg
        // *.png".
        for (const QString& extension : request.extensions) {
            patterns << QStringLiteral("*.") + extension;
        }
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    // The dialog is also the connection's context, so the handler and the answer it holds go when
    // the dialog does.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        std::vector<std::filesystem::path> paths;
        if (result == QDialog::Accepted) {
            for (const QString& file : dialog->selectedFiles()) {
                paths.emplace_back(QFile::encodeName(file).toStdString());
            }
        }
        answer(std::move(paths));
    });
    dialog->open();
}

QWidget* makeAlertBox(QWidget* parent, const AlertRequest& request) {
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("alert"));
    box->setText(request.title);
    box->setInformativeText(request.message);
    box->setIcon(request.style == AlertRequest::Style::informational ? QMessageBox::Information
                                                                     : QMessageBox::Warning);
    for (int i = 0; i < request.buttons.size(); ++i) {
        QPushButton* button = box->addButton(request.buttons[i], QMessageBox::ActionRole);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->setAccessibleName(request.buttons[i]);
        if (i == 0) {
            box->setDefaultButton(button);
        }
    }
    return box;
}

void StandInDialogs::alert(QWidget* parent, const AlertRequest& request, AlertAnswer answer) {
    // The cast holds only because makeAlertBox creates a QMessageBox; changing the type there
    // breaks this line.
    auto* box = static_cast<QMessageBox*>(makeAlertBox(parent, request));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    // Buttons are told apart by object, not by position; Escape answers as
    // dismissed, which callers read as "Cancel".
    auto answered = std::make_shared<bool>(false);
    // A click also finishes the box, so both handlers share one flag and the answer is given once.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [answer, answered](QAbstractButton* clicked) {
        const QString name = clicked->objectName();
        if (!*answered && name.startsWith(QStringLiteral("alertButton"))) {
            *answered = true;
            // "alertButton" is 11 characters long, so "alertButton2" answers 2.
            answer(name.mid(11).toInt());
        }
    });
    QObject::connect(box, &QDialog::finished, box, [answer, answered](int) {
        if (!*answered) {
            *answered = true;
            answer(std::nullopt);
        }
    });
    box->open();
}

void StandInDesktop::reveal(const std::filesystem::path& file) {
    // Opens the folder that holds the file, not the file itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(file.parent_path().c_str())));
}

void StandInDesktop::openAddress(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

} // namespace tessary
