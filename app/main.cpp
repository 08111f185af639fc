#include <QApplication>
#include <QMainWindow>

#include <clocale>

#include "platform/qt/main_thread_qt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt adopts the user's locale; numbers in our files must not.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Kestrune");
    QApplication::setApplicationDisplayName("Kestrune");
    kes::install_qt_main_dispatcher();

    QMainWindow window;
    window.setWindowTitle("Kestrune:[NONAME.KES]");
    window.showMaximized();
    return app.exec();
}
