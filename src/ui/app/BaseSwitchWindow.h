#pragma once
// The switcher's adapter for a window class T. T is constructed from a factory, must offer
// OnInitDialog() (run right after construction, before it is shown) and OnDestroy() (its destroy
// path, run before it is deleted). UI thread only.

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/app/ISwitchWindow.h"

namespace k9 {

template <class T>
class CBaseSwitchWindow : public ISwitchWindow {
  public:
    using Factory = std::function<std::unique_ptr<T>()>;
    explicit CBaseSwitchWindow(Factory factory) : m_factory(std::move(factory)) {}
    ~CBaseSwitchWindow() override { DestroyWnd(); }

    bool Init() override { return true; }

    void Prepare() override {
        if (m_wnd || m_prepared) return;
        std::unique_ptr<T> wnd = m_factory ? m_factory() : nullptr;
        if (!wnd) return;
        wnd->OnInitDialog();
        m_prepared = wnd.release();
    }

    QWidget* Create() override {
        if (m_prepared) {
            m_wnd = m_prepared;
            m_prepared = nullptr;
        } else {
            std::unique_ptr<T> wnd = m_factory ? m_factory() : nullptr;
            if (!wnd) return nullptr;
            m_wnd = wnd.release();
            m_wnd->OnInitDialog();
        }
        Centre(m_wnd);
        m_wnd->showNormal();
        return m_wnd;
    }

    void DestroyWnd() override {
        for (QPointer<T>* slot : {&m_prepared, &m_wnd}) {
            if (!*slot) continue;
            T* wnd = *slot;
            *slot = nullptr;
            wnd->OnDestroy();
            delete wnd;
        }
    }

    QWidget* GetHostWnd() const override { return m_wnd; }
    T* Window() const { return m_wnd; }

  private:
    static void Centre(QWidget* w) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
    }

    Factory m_factory;
    QPointer<T> m_wnd;
    QPointer<T> m_prepared;  // built by Prepare(), not shown yet
};

}  // namespace k9
