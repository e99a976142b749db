#pragma once

#include <cstddef>
#include <functional>

/// Whether the GUI thread stands at the top of its main loop, and work that must start only
/// there: the document operations (load, save, new project, merge, import, exports, recovery)
/// and call-after work that may change the project or close the window.
///
/// The gate is closed while a nested wait runs on the GUI thread's stack: a modal dialog's loop,
/// a pseudo-modal wait, a drag, a yield. Those the program runs itself announce themselves with a
/// `NestedWait`; a toolkit loop nested in the main loop (a modal dialog's) and a yield of the main
/// loop close it too. Work handed to `runAtTop` never runs within that call: it is posted, and
/// when it comes up while the gate is closed it waits until the last nested wait has ended and
/// the loop is back at its top. GUI thread only.
class MainLoopGate {
public:
    /// Closes the gate while it exists. Nestable.
    class NestedWait {
    public:
        NestedWait();
        ~NestedWait();
        NestedWait(const NestedWait&) = delete;
        NestedWait& operator=(const NestedWait&) = delete;
    };

    /// True when no nested wait runs.
    static bool isOpen();
    /// The number of nested waits the program announced that are running now.
    static int nestedDepth();

    /// Runs `work` from the top of the main loop, in the order asked for. Without a running
    /// call-after dispatcher (before the main loop starts, after it ended) there is no loop to
    /// come back to: it runs at once when the gate is open, else when the last nested wait ends.
    /// An exception escaping `work` is logged.
    static void runAtTop(std::function<void()> work);
    /// The work waiting for the gate.
    static std::size_t waitingCount();
    /// Drops the waiting work without running it (the main window's end, tests).
    static void dropWaiting();
};
