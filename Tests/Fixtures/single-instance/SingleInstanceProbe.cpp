// A small program on the application's single-instance code, for the tests and the benchmark:
//   single-instance-probe DATA_FOLDER [URL...]
// The first start for a folder prints "listening", then one line per message it receives
// ("open URL", "reopen") and runs until it is killed. A later start forwards its URLs (or a
// reopen) and exits 0, or 1 when the running instance could not be reached.
#include "DaxelUI/AppKit/SingleInstance.hpp"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: single-instance-probe DATA_FOLDER [URL...]\n");
        return 2;
    }
    daxel::ui::SingleInstance instance(argv[1]);
    std::vector<std::string> urls(argv + 2, argv + argc);
    if (!instance.isFirst()) return instance.forward(urls) ? 0 : 1;
    if (!instance.listen([](const daxel::ui::InstanceMessage& message) {
            if (message.kind == daxel::ui::InstanceMessage::Kind::open)
                std::printf("open %s\n", message.url.c_str());
            else
                std::printf("reopen\n");
            std::fflush(stdout);
        }))
        return 1;
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
