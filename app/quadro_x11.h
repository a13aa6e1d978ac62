#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

class QWidget;

// Under X11 the frame that a window manager draws can change with no move
// and no resize of the window: openbox takes the bottom handle away while it
// maximises, and gives it back after. The layout follows the outer size, so
// `mudou` runs (queued, once the toolkit knows the new frame) whenever the
// window manager says the frame changed. Elsewhere it does nothing.
class QuadroX11 final : public QAbstractNativeEventFilter {
public:
    QuadroX11(QWidget& janela, std::function<void()> mudou);
    ~QuadroX11() override;
    QuadroX11(const QuadroX11&) = delete;
    QuadroX11& operator=(const QuadroX11&) = delete;

    bool nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr* resultado) override;

private:
    QWidget& janela_;
    std::function<void()> mudou_;
    std::uint32_t extensoes_ = 0;  // the atom _NET_FRAME_EXTENTS; 0 when not on X11
};
