// controls_gallery: shows every custom control; `--screenshot FILE` writes a PNG and exits.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "GalleryWindow.h"
#include "ui/controls/Theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("controls_gallery"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Write a PNG and exit."),
                                        QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.process(app);

    if (!ui::Theme::Apply(app)) std::fprintf(stderr, "theme style sheet missing\n");
    GalleryWindow window;
    window.move(40, 40);
    window.show();
    if (!parser.isSet(screenshot)) return app.exec();

    const QString file = parser.value(screenshot);
    int rc = 0;
    // Let the layout settle and the demo timer run a few frames, open the tips, then capture.
    QTimer::singleShot(500, &window, [&window] { window.ShowTransientDemos(); });
    QTimer::singleShot(900, &window, [&] {
        if (!window.Render().save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            rc = 1;
        }
        app.quit();
    });
    app.exec();
    return rc;
}
