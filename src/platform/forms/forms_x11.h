// Window states that Qt does not set by itself on X11.
#pragma once

class QWidget;

// Asks the window manager to give `window` a taskbar button only when
// `taskbar_button`, and to keep it above others when `stay_on_top`. Must
// run after the native window exists and before it is mapped, on every
// show: the window manager drops the states when the window is withdrawn.
// Does nothing off X11.
void MarkWindowStates(QWidget* window, bool taskbar_button, bool stay_on_top);
