/*
 * Installs a dispatcher that queues each function on the application's event loop; without an
 * application the function is dropped.
 */
#include "platform/qt/main_thread_qt.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/main_thread.h"

namespace kes {

void install_qt_main_dispatcher() {
    set_main_dispatcher([](std::function<void()> fn) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    });
}

}  // namespace kes
