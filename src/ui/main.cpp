// k9panel entry point. The application object arrives with the program shell.
#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::fprintf(stderr, "k9panel: the main window is not built yet\n");
    return 0;
}
