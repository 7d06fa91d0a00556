#pragma once
// Runs the event loop until `done` holds or `ms` pass; returns `done()`. Sleeps a millisecond
// between rounds so a waiting test leaves the core to the threads it waits for.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace k9test {

inline bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

}  // namespace k9test

namespace k9::test {
using k9test::WaitFor;
}  // namespace k9::test
