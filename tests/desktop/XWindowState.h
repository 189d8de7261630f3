#pragma once
// What the X server and the window manager say about a window, read with xwininfo and xprop
// as a person inspecting the desktop would, in the screen's own (device) pixels.
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvane::test {

struct XWindowState {
    QRect client;           // the window's own area, on the screen
    QRect frame;            // with the title bar and border the window manager put around it
    QStringList wmState;    // _NET_WM_STATE atoms
    QStringList allowed;    // _NET_WM_ALLOWED_ACTIONS atoms
    std::optional<QSize> minimumSize, maximumSize; // WM_NORMAL_HINTS
};

// The state of the window with this X id, or nothing when the tools cannot tell.
std::optional<XWindowState> readXWindowState(quint64 windowId);
// The work area the window manager announces (_NET_WORKAREA), else the whole root window.
QRect xWorkArea();

} // namespace corvane::test
