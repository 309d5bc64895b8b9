// The baseline of the launch benchmark: a bare Qt Widgets window of the main
// window's size and title, and nothing else.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tessary"));
    window.resize(1320, 860);
    window.show();
    return QApplication::exec();
}
