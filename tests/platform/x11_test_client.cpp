/*
 * Plays a second X client with its own connection and window, so that a test can tell which client
 * a key reaches. Key presses are faked through XTest and pass the server's key grabs like typed
 * ones; those delivered to the window are counted from its event queue. If the connection fails,
 * display stays null, so ok() must be checked before the other methods are used.
 */
#include "x11_test_client.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace katest {

namespace {
bool gRefused = false;
// Xlib's default handler ends the process on a protocol error. This one carries on and notes
// BadAccess, the answer to a combination that another client has grabbed.
int onError(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess)
        gRefused = true;
    return 0;
}
unsigned int xMask(int modifiers) {
    return ((modifiers & OtherXClient::CTRL) ? ControlMask : 0) |
           ((modifiers & OtherXClient::SHIFT) ? ShiftMask : 0) |
           ((modifiers & OtherXClient::ALT) ? Mod1Mask : 0);
}
} // namespace

struct OtherXClient::Impl {
    Display* display = nullptr;
    Window window = 0;
};

OtherXClient::OtherXClient() : impl(std::make_unique<Impl>()) {
    impl->display = XOpenDisplay(nullptr);
    if (!impl->display)
        return;
    Display* d = impl->display;
    impl->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0);
    XSelectInput(d, impl->window, KeyPressMask | KeyReleaseMask | ExposureMask);
    XMapRaised(d, impl->window);
    XSync(d, False);
}

OtherXClient::~OtherXClient() {
    if (impl->display)
        XCloseDisplay(impl->display);
}

bool OtherXClient::ok() const {
    return impl->display != nullptr;
}

void OtherXClient::focus() {
    XSetInputFocus(impl->display, impl->window, RevertToParent, CurrentTime);
    XSync(impl->display, False);
}

bool OtherXClient::hasFocus() {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(impl->display, &focused, &revert);
    return focused == impl->window;
}

void OtherXClient::press(const char* key, int modifiers) {
    Display* d = impl->display;
    const KeySym mods[] = {XK_Control_L, XK_Shift_L, XK_Alt_L};
    const int flags[] = {CTRL, SHIFT, ALT};
    for (int i = 0; i < 3; ++i)
        if (modifiers & flags[i])
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, mods[i]), True, 0);
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key));
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    // Modifiers are released in reverse order: Ctrl, Shift and F12 go down, then F12, Shift and
    // Ctrl come up. One left down would change the presses that follow.
    for (int i = 2; i >= 0; --i)
        if (modifiers & flags[i])
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, mods[i]), False, 0);
    XSync(d, False);
}

bool OtherXClient::grab(const char* key, int modifiers) {
    Display* d = impl->display;
    gRefused = false;
    XErrorHandler previous = XSetErrorHandler(&onError);
    XGrabKey(d, XKeysymToKeycode(d, XStringToKeysym(key)), xMask(modifiers), DefaultRootWindow(d),
             False, GrabModeAsync, GrabModeAsync);
    // XGrabKey only queues its request. The sync brings a refusal to onError before the previous
    // handler is put back and gRefused is read.
    XSync(d, False);
    XSetErrorHandler(previous);
    return !gRefused;
}

void OtherXClient::ungrab(const char* key, int modifiers) {
    Display* d = impl->display;
    XUngrabKey(d, XKeysymToKeycode(d, XStringToKeysym(key)), xMask(modifiers),
               DefaultRootWindow(d));
    XSync(d, False);
}

// Takes the presses out of the queue without waiting, so the next call counts only newer ones.
int OtherXClient::keyPressesReceived() {
    int n = 0;
    XEvent event;
    while (XCheckWindowEvent(impl->display, impl->window, KeyPressMask, &event))
        ++n;
    return n;
}

} // namespace katest
