/*
 * Binds key combinations to numbers through passive grabs on the X root window and turns the
 * resulting key events back into those numbers. create opens a display connection of its own,
 * which the grabber then owns and closes. grab translates toolkit codes into X key codes and masks
 * and records the result in grabs_, and takePressed compares incoming events with these records. X
 * reports a refused grab asynchronously through a process-wide error handler, so grab brackets its
 * requests with XSync.
 */
#include "platform/global_hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Set by the error handler while a grab is being checked.
bool gGrabRefused = false;

// Runs inside Xlib while a reply or error is being read, so it only sets the flag that grab looks
// at after its XSync. BadAccess is the server's answer when another client holds the combination.
// Xlib ignores the return value.
int onGrabError(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess || error->error_code == BadValue)
        gGrabRefused = true;
    return 0;
}

/// The X keysym of a toolkit key code; 0 when there is none.
KeySym toKeySym(int code) {
    // The codes and the keysyms both run without gaps, so the offset carries over: 342 gives XK_F1
    // + 2, which is XK_F3.
    if (code >= 340 && code <= 363) // F1 .. F24
        return XK_F1 + (code - 340);
    if (code >= 324 && code <= 333) // keypad digits
        return XK_KP_0 + (code - 324);
    // Control codes such as 8 or 27, and 127, lie outside the printable range tested at the end,
    // so they need their own cases.
    switch (code) {
    case 8:
        return XK_BackSpace;
    case 9:
        return XK_Tab;
    case 13:
        return XK_Return;
    case 27:
        return XK_Escape;
    case 32:
        return XK_space;
    case 127:
        return XK_Delete;
    case 312:
        return XK_End;
    case 313:
        return XK_Home;
    case 314:
        return XK_Left;
    case 315:
        return XK_Up;
    case 316:
        return XK_Right;
    case 317:
        return XK_Down;
    case 322:
        return XK_Insert;
    case 366:
        return XK_Page_Up;
    case 367:
        return XK_Page_Down;
    case 369:
        return XK_KP_Tab;
    case 370:
        return XK_KP_Enter;
    case 376:
        return XK_KP_Left;
    case 377:
        return XK_KP_Up;
    case 378:
        return XK_KP_Right;
    case 379:
        return XK_KP_Down;
    case 334:
    case 387:
        return XK_KP_Multiply;
    case 335:
    case 388:
        return XK_KP_Add;
    case 337:
    case 390:
        return XK_KP_Subtract;
    case 339:
    case 392:
        return XK_KP_Divide;
    default:
        break;
    }
    if (code > 32 && code < 127) // printable ASCII: Latin-1 keysyms equal the character
        return static_cast<KeySym>(code);
    return 0;
}

// Translates the flags bit by bit: 3 (Alt and Control) becomes Mod1Mask | ControlMask. Bits other
// than 1, 2 and 4 are ignored. takePressed masks events with the same three X bits, so a modifier
// added here must be added there too.
unsigned int toXModifiers(int modifiers) {
    unsigned int mask = 0;
    if (modifiers & 1)
        mask |= Mod1Mask;
    if (modifiers & 2)
        mask |= ControlMask;
    if (modifiers & 4)
        mask |= ShiftMask;
    return mask;
}

class X11HotkeyGrabber : public GlobalHotkeyGrabber {
public:
    explicit X11HotkeyGrabber(Display* display)
        : display_(display), root_(DefaultRootWindow(display)), numLockMask_(findNumLockMask()) {
        // Report key releases of grabbed keys only when the key really goes up (no auto-repeat
        // release/press pairs).
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display_, True, &supported);
    }
    ~X11HotkeyGrabber() override {
        // The grabs go before the connection does, since the requests need an open display.
        for (const auto& [number, grab] : grabs_)
            ungrabAll(grab);
        XCloseDisplay(display_);
    }

    bool grab(int number, int modifiers, int keyCode) override {
        // The old binding goes first, so a call that fails further down leaves the number unbound.
        ungrab(number);
        KeySym sym = toKeySym(keyCode);
        if (sym == 0)
            return false;
        KeyCode code = XKeysymToKeycode(display_, sym);
        if (code == 0)
            return false;
        Grab grab{code, toXModifiers(modifiers)};
        // Delivers errors of earlier requests to the handler installed until now, so that they are
        // not taken for a refusal of this grab.
        XSync(display_, False);
        gGrabRefused = false;
        XErrorHandler previous = XSetErrorHandler(onGrabError);
        for (unsigned int variant : lockVariants())
            XGrabKey(display_, code, grab.modifiers | variant, root_, False, GrabModeAsync,
                     GrabModeAsync);
        // XGrabKey only queues a request. This waits until the server has answered all variants,
        // so their errors arrive while onGrabError is still installed.
        XSync(display_, False);
        XSetErrorHandler(previous);
        if (gGrabRefused) {
            // Another client holds at least one variant: take back the ones we got.
            previous = XSetErrorHandler(onGrabError);
            // Ungrabbing a variant that was never obtained does no harm, so there is no need to
            // know which ones were refused.
            ungrabAll(grab);
            XSync(display_, False);
            XSetErrorHandler(previous);
            gGrabRefused = false;
            return false;
        }
        grabs_[number] = grab;
        return true;
    }

    bool ungrab(int number) override {
        auto it = grabs_.find(number);
        if (it == grabs_.end())
            return false;
        ungrabAll(it->second);
        XSync(display_, False); // released when this returns, for every other client

        grabs_.erase(it);
        return true;
    }

    std::vector<int> takePressed() override {
        std::vector<int> pressed;
        // Empties the queue completely: events Xlib has already read into memory would not make
        // the descriptor readable again. XNextEvent cannot block here because XPending has just
        // counted at least one event.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress)
                continue;
            // Drops Caps Lock, Num Lock and mouse button bits, so a press matches its record
            // whichever lock variant caught it.
            unsigned int state = event.xkey.state & (ControlMask | ShiftMask | Mod1Mask);
            for (const auto& [number, grab] : grabs_)
                if (grab.keyCode == event.xkey.keycode && grab.modifiers == state)
                    pressed.push_back(number);
        }
        return pressed;
    }

    int fileDescriptor() const override { return ConnectionNumber(display_); }

private:
    struct Grab {
        KeyCode keyCode = 0;
        unsigned int modifiers = 0;
    };

    // A passive grab matches the modifier state exactly, so each state of the lock keys needs a
    // grab of its own. With Num Lock on mask 16 the variants are 0, 2, 16 and 18; without a Num
    // Lock modifier just 0 and 2. The result must stay the same for the object's life, or
    // ungrabAll would miss some.
    std::vector<unsigned int> lockVariants() const {
        std::vector<unsigned int> variants{0, LockMask};
        if (numLockMask_) {
            variants.push_back(numLockMask_);
            variants.push_back(numLockMask_ | LockMask);
        }
        return variants;
    }

    void ungrabAll(const Grab& grab) {
        for (unsigned int variant : lockVariants())
            XUngrabKey(display_, grab.keyCode, grab.modifiers | variant, root_);
    }

    // Finds which of the eight modifiers Num Lock is assigned to, as this depends on the keyboard
    // setup. The map holds max_keypermod key codes per modifier, row after row; a hit in row 4
    // gives 1 << 4 = 16. Returns 0 when there is none.
    unsigned int findNumLockMask() const {
        unsigned int mask = 0;
        KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
        XModifierKeymap* map = XGetModifierMapping(display_);
        if (!map)
            return 0;
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (numLock != 0 && map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                    mask = 1u << modifier;
        XFreeModifiermap(map);
        return mask;
    }

    // Must stay declared before numLockMask_: members are initialised in this order, and
    // findNumLockMask already uses the display.
    Display* display_;
    Window root_;
    unsigned int numLockMask_;
    std::map<int, Grab> grabs_;
};

// True when WAYLAND_DISPLAY is set and GDK_BACKEND does not begin with "x11". So "x11,wayland"
// counts as an X client, "wayland,x11" does not.
bool isWaylandSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* backend = std::getenv("GDK_BACKEND");
    if (!wayland || !*wayland)
        return false;
    // The toolkit runs as an X client when told so; then X grabs reach it.
    return !(backend && std::strncmp(backend, "x11", 3) == 0);
}

} // namespace

std::unique_ptr<GlobalHotkeyGrabber> GlobalHotkeyGrabber::create() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name || isWaylandSession())
        return nullptr;
    Display* display = XOpenDisplay(name);
    if (!display)
        return nullptr;
    return std::make_unique<X11HotkeyGrabber>(display);
}
