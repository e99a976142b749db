/*
 * Asks the X server about windows, focus and tooltips, and changes the focus and the keyboard map,
 * over one connection of its own that the functions share. Questions walk the window tree from the
 * root and match windows by title, either through the whole tree or among the root's direct
 * children. Requests that have no reply are flushed or synced before a function returns, since
 * Xlib would otherwise hold them in its buffer. Without a display the functions return an empty or
 * false result, or do nothing.
 */
#include "common/focused_window.h"

#include <wx/utils.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstddef>

namespace katest {

namespace {

// Opened at the first call and kept for the rest of the process. A failed opening is kept too:
// later calls return null again without another try.
Display* display() {
    static Display* connection = XOpenDisplay(nullptr);
    return connection;
}

std::string titleOf(Display* d, Window w) {
    // The UTF-8 title first: the classic name cannot hold letters outside Latin-1 ("…").
    static const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes of the title.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        std::string title(reinterpret_cast<const char*>(data), count);
        XFree(data);
        // A property of another type, or an empty one, falls through to the classic name.
        if (type == utf8 && !title.empty())
            return title;
    }
    char* name = nullptr;
    if (!XFetchName(d, w, &name) || !name)
        return {};
    std::string title = name;
    XFree(name);
    return title;
}

} // namespace

std::string focusedWindowTitle() {
    Display* d = display();
    if (!d)
        return {};
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    const Window root = DefaultRootWindow(d);
    // With no focus at all (None) this is skipped, the loop below does not run, and the result is
    // empty.
    if (focus == PointerRoot) {
        // Keys go to the window under the pointer: the child of the root window it lies in.
        Window rootReturn = None, child = None;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (!XQueryPointer(d, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask))
            return {};
        focus = child;
    }
    // The focus may sit on a child of the top-level window: climb to the first one with a title.
    for (Window w = focus; w != None && w != PointerRoot && w != root;) {
        std::string title = titleOf(d, w);
        if (!title.empty())
            return title;
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &rootReturn, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        // The climb ends at the root, whose own name is never taken as a title. If the focus is on
        // an untitled field inside an untitled panel of the window "Save", the third step returns
        // "Save".
        w = parent;
    }
    return {};
}

namespace {

/// The first window with the title in the tree below the window, or None.
Window findTitled(Display* d, Window w, const std::string& title) {
    // The window itself is tested before its children, and children from the bottom of the stack
    // up, so the first match in that order wins.
    if (titleOf(d, w) == title)
        return w;
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &rootReturn, &parent, &children, &count))
        return None;
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i)
        found = findTitled(d, children[i], title);
    if (children)
        XFree(children);
    return found;
}

} // namespace

bool titledWindowViewable(const std::string& title) {
    Display* d = display();
    if (!d)
        return false;
    const Window w = findTitled(d, DefaultRootWindow(d), title);
    XWindowAttributes attributes;
    return w != None && XGetWindowAttributes(d, w, &attributes) &&
           attributes.map_state == IsViewable;
}

std::vector<wxRect> mappedTooltipWindows() {
    std::vector<wxRect> out;
    Display* d = display();
    if (!d)
        return out;
    static const Atom kind = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    static const Atom tooltip = XInternAtom(d, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    const Window root = DefaultRootWindow(d);
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, root, &rootReturn, &parent, &children, &count))
        return out;
    // Looks at the root's direct children alone, so the position read for each is already in
    // screen coordinates.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool isTooltip = false;
        if (XGetWindowProperty(d, children[i], kind, 0, 16, False, XA_ATOM, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            // Xlib hands out 32-bit property items as an array of longs, the size of Atom, so the
            // cast also holds where a long has 64 bits. A window may list several kinds; one match
            // among them is enough.
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            isTooltip = std::find(atoms, atoms + items, tooltip) != atoms + items;
            XFree(data);
        }
        if (isTooltip)
            out.emplace_back(attributes.x, attributes.y, attributes.width, attributes.height);
    }
    if (children)
        XFree(children);
    return out;
}

void letKeyboardFollowPointer() {
    if (Display* d = display()) {
        XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
        XFlush(d);
    }
}

bool windowManagerRoundTrip(std::chrono::milliseconds timeout) {
    Display* d = display();
    if (!d)
        return false;
    // The toolkit's connection first: what it asked of the server is handled there, and the
    // window manager has the events that came of it, before the request below is sent.
    Display* toolkit = wxGetX11Display();
    if (toolkit)
        XSync(toolkit, False);
    static const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    static const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    const Window root = DefaultRootWindow(d);
    const Window probe = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    // Chosen before the request goes out: an answer set earlier than this would send no event, and
    // the wait would run to its time-out.
    XSelectInput(d, probe, PropertyChangeMask);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = probe;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    // The redirect mask on the root addresses the client that manages the windows. The probe is
    // never mapped; it just gives the answer a window to be written on.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(d);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        while (!answered && XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            // Other events on this connection are taken off the queue and dropped; a change of
            // another property of the probe does not end the wait.
            answered = event.type == PropertyNotify && event.xproperty.window == probe &&
                       event.xproperty.atom == extents;
        }
        if (!answered) {
            // Polled only once Xlib's queue is empty, as events already read from the socket would
            // not wake the poll. The slice of 10 ms lets the loop look at the deadline again.
            pollfd connection{ConnectionNumber(d), POLLIN, 0};
            ::poll(&connection, 1, 10);
        }
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    // What the window manager did before answering reached the toolkit's connection first.
    if (toolkit)
        XSync(toolkit, False);
    return answered;
}

bool giveKeyboardTo(const std::string& title) {
    Display* d = display();
    if (!d)
        return false;
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parent, &children, &count))
        return false;
    bool given = false;
    // Counts down from the top of the stack without going below zero: with 3 children it visits 2,
    // 1, 0, with none it does not run.
    for (unsigned i = count; i-- > 0 && !given;) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes) ||
            attributes.map_state != IsViewable || titleOf(d, children[i]) != title)
            continue;
        // The server refuses the focus to a window that is not viewable, hence the test above.
        // True means that the request was sent, not that the focus was seen to arrive.
        XSetInputFocus(d, children[i], RevertToPointerRoot, CurrentTime);
        XFlush(d);
        given = true;
    }
    if (children)
        XFree(children);
    return given;
}

std::optional<std::pair<int, int>> windowCentre(const std::string& title) {
    Display* d = display();
    if (!d)
        return std::nullopt;
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parent, &children, &count))
        return std::nullopt;
    std::optional<std::pair<int, int>> centre;
    // Topmost first: the list runs from the bottom of the stack to the top.
    for (unsigned i = count; i-- > 0 && !centre;) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes) ||
            attributes.map_state != IsViewable || titleOf(d, children[i]) != title)
            continue;
        // Whole-number halves: a window at x 100 with width 301 gives 100 + 150 = 250.
        centre = std::make_pair(attributes.x + attributes.width / 2,
                                attributes.y + attributes.height / 2);
    }
    if (children)
        XFree(children);
    return centre;
}

// Takes unused keycodes from the highest down, one for each keysym, and remembers them for the
// destructor. After an early return no keycode is held and complete() stays false.
SpareKeys::SpareKeys(const std::vector<unsigned long>& keysyms) {
    Display* d = display();
    if (!d)
        return;
    int low = 0, high = 0;
    XDisplayKeycodes(d, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perCode);
    if (!map)
        return;
    std::size_t next = 0;
    for (int code = high; code >= low && next < keysyms.size(); --code) {
        // The map is one flat array with perCode entries for each keycode: with low 8 and perCode
        // 7, keycode 10 starts at entry 14. A single symbol among its entries marks the keycode as
        // used.
        const KeySym* entry = map + static_cast<std::ptrdiff_t>(code - low) * perCode;
        if (std::any_of(entry, entry + perCode, [](KeySym s) { return s != NoSymbol; }))
            continue;
        // The same keysym without and with Shift.
        KeySym bound[2] = {keysyms[next], keysyms[next]};
        XChangeKeyboardMapping(d, code, 2, bound, 1);
        keycodes.push_back(code);
        ++next;
    }
    XFree(map);
    // Waits until the server has handled the new mappings, so keys sent after the constructor find
    // them.
    XSync(d, False);
    // False when the free keycodes ran out first; an empty list counts as complete.
    complete_ = next == keysyms.size();
}

SpareKeys::~SpareKeys() {
    Display* d = display();
    if (!d)
        return;
    // These keycodes carried no symbol before, so clearing them restores their earlier state.
    for (int code : keycodes) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(d, code, 2, none, 1);
    }
    XSync(d, False);
}

} // namespace katest
