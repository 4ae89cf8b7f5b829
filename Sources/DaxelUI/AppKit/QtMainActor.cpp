#include "DaxelUI/AppKit/QtMainActor.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <stdexcept>

namespace daxel::ui {

QtMainActor::QtMainActor() : context_(std::make_unique<QObject>()) {
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        throw std::logic_error("QtMainActor is made on the GUI thread of a running application");
}

QtMainActor::~QtMainActor() { background_.joinAll(); }

void QtMainActor::post(std::function<void()> work) {
    // Queued on the context object: work still queued when the actor goes is dropped with it.
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

bool QtMainActor::isMain() const { return QThread::currentThread() == context_->thread(); }

}  // namespace daxel::ui
