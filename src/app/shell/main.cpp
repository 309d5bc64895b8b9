// The program's entry: one model, made before any window, and the main window.
#include "model/TessaryModel.hpp"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    tessary::TessaryModel model;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tessary"));
    window.resize(1320, 860);
    window.setMinimumSize(1020, 640);
    window.show();
    return QApplication::exec();
}
