#pragma once

#include "services/RequestStop.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class KaRestClient;
/// One account operation of the service client on a worker (`RynClient::startTask`): the
/// requests it makes can be stopped from the GUI thread, and the events it raises are held for
/// whoever waits for it. Shared between the worker, the GUI thread and the waiter.
///
/// While the body runs, every REST client the service client makes on the task's thread
/// belongs to the task; `cancel` stops them, and those made afterwards stop as they are made,
/// so the body ends within the transport's stop time. The client's events, recorded errors and
/// logout requests raised by the body are kept instead of queued: `release` queues them in
/// their order (the waiter calls it once its wait has ended, outside its modal loop); a
/// cancelled task drops its events with their recorded errors, never a logout request. A task
/// nobody waits for releases at its end by itself.
class RynTask {
public:
    /// Queues held events in their order, or drops them with their recorded errors (`drop`; a
    /// logout request is queued all the same): `RynClient::releaseTaskEvents`.
    using EventRelease =
        std::function<void(const std::vector<std::pair<int, int>>& events, bool drop)>;

    /// A task whose events wait for `release` when `holdEvents`, else go out as they are raised;
    /// `onEnd` runs at `finish`. Made by `RynClient::startTask`, whose `release` it is given.
    RynTask(EventRelease release, bool holdEvents, std::function<void()> onEnd);
    RynTask(const RynTask&) = delete;
    RynTask& operator=(const RynTask&) = delete;

    /// Stops the task's requests, those under way and those it makes from now on. Any thread.
    void cancel();
    bool isCancelled() const { return requests.stopped(); }
    /// Whether the body has returned (its events may still be held). Any thread.
    bool hasEnded() const { return ended.load(); }
    /// Whether the end was handled on the GUI thread (`onEnd` ran). GUI thread.
    bool isFinished() const { return finished; }
    /// Makes a client the task did not make stop with the task (the client of a refused login
    /// the body goes on with). Any thread.
    void watch(const std::shared_ptr<KaRestClient>& client);
    /// Queues the held events in their order, or drops them and their recorded errors when the
    /// task was cancelled; later ones go out at once. GUI thread, after the end.
    void release();

    /// The task whose body runs on this thread, or null.
    static RynTask* current();

    /// Keeps an event the body raised; false when it is to be queued at once. Any thread.
    bool hold(int type, int payload);
    /// Makes the task the one of this thread (null: none); the worker's first and last step.
    static void enter(RynTask* task);
    /// The body has returned (the worker's last step).
    void markEnded() { ended.store(true); }
    /// The end on the GUI thread: `onEnd` runs, then the events go out unless a waiter holds
    /// them (a cancelled task's are dropped whoever waits).
    void finish();

private:
    const EventRelease releaseEvents;
    /// The requests of the body, stopped by `cancel`.
    RequestStop requests;
    std::atomic<bool> ended{false};
    bool finished = false;
    bool holding;
    /// Guards `holding` and `held`.
    std::mutex mutex;
    std::vector<std::pair<int, int>> held;
    std::function<void()> onEnd;
};
