/*
 * Events.cpp - event 1 and the library's one event thread.
 *
 * The thread is started by the first enabling ZorvanSetEvent and runs
 * until a reset or the end of the process, which join it. It sleeps until
 * the next pulse or period of an enabled event is due and calls the
 * callback without holding the state lock, so that a callback may call
 * the driver. Disabling an event drops its pending occurrences and pulses
 * and waits for a running callback to return: once the disabling call has
 * returned, nothing of the event is seen any more.
 */
#include "SimModel.h"

namespace zsim
{

static bool IsSelfRaising(const SimState &st, const Board &board)
{
    return g_aModels[board.nModel].bBypass && st.chassis.nEventPeriodMs > 0;
}

/* When the board's next event is due; max when none is. */
static Clock::time_point NextDue(const SimState &st, const Board &board)
{
    Clock::time_point tDue = Clock::time_point::max();
    if (!board.bEventEnabled)
        return tDue;
    if (!board.dqPulses.empty())
        tDue = board.dqPulses.front();
    if (IsSelfRaising(st, board) && board.tNextPeriodic < tDue)
        tDue = board.tNextPeriodic;
    return tDue;
}

static void TakeDue(const SimState &st, Board &board, Clock::time_point tNow)
{
    if (!board.dqPulses.empty() && board.dqPulses.front() <= tNow)
    {
        board.dqPulses.pop_front();
        return;
    }
    std::chrono::milliseconds period(st.chassis.nEventPeriodMs);
    board.tNextPeriodic += period;
    /* A callback that overran does not make the periods bunch up. */
    if (board.tNextPeriodic <= tNow)
        board.tNextPeriodic = tNow + period;
}

static void Deliver(std::unique_lock<std::mutex> &lk, SimState &st, Board &board)
{
    uint64_t qwDisables = board.qwDisables;
    if (board.pfnCallback)
    {
        ZORVAN_EVENT_CALLBACK pfnCallback = board.pfnCallback;
        int nHandle = board.nHandle, nParam = board.nParam;
        st.idInCallback = std::this_thread::get_id();
        lk.unlock();
        pfnCallback(nHandle, 1, nParam);
        lk.lock();
        st.idInCallback = std::thread::id();
    }
    /* Disabled while the callback ran: the occurrence went with it. */
    if (board.qwDisables == qwDisables)
        board.nPending++;
    st.cvWaiters.notify_all();
}

static void EventThreadMain(uint64_t qwThread)
{
    SimState &st = State();
    std::unique_lock<std::mutex> lk(st.mtx);
    while (st.qwEventThread == qwThread)
    {
        Clock::time_point tNow = Clock::now();
        Clock::time_point tNext = Clock::time_point::max();
        Board *pDue = nullptr;
        for (const std::unique_ptr<Board> &pBoard : st.vpBoards)
        {
            Clock::time_point tDue = NextDue(st, *pBoard);
            if (tDue <= tNow)
            {
                pDue = pBoard.get();
                break;
            }
            if (tDue < tNext)
                tNext = tDue;
        }
        if (pDue)
        {
            TakeDue(st, *pDue, tNow);
            Deliver(lk, st, *pDue);
        }
        else if (tNext == Clock::time_point::max())
            st.cvEventThread.wait(lk);
        else
            st.cvEventThread.wait_until(lk, tNext);
    }
}

/* A pulse raised while the event is disabled is dropped. */
void SchedulePulse(SimState &st, Board &board)
{
    if (!board.bEventEnabled)
        return;
    board.dqPulses.push_back(Clock::now() + std::chrono::milliseconds(st.chassis.nPulseDelayMs));
    st.cvEventThread.notify_all();
}

short EnableEvent(SimState &st, Board &board, ZORVAN_EVENT_CALLBACK pfnCallback, int nParam)
{
    if (!st.thrEvents.joinable())
    {
        try
        {
            st.thrEvents = std::thread(EventThreadMain, st.qwEventThread);
        }
        catch (const std::system_error &e)
        {
            return Fail(ZV_NO_RESOURCES, FormatText("Cannot start the event thread: %s", e.what()));
        }
    }
    if (!board.bEventEnabled)
        board.tNextPeriodic = Clock::now() + std::chrono::milliseconds(st.chassis.nEventPeriodMs);
    board.bEventEnabled = true;
    board.pfnCallback = pfnCallback;
    board.nParam = nParam;
    st.cvEventThread.notify_all();
    return ZV_OK;
}

/* A callback may disable the event itself: it does not wait for itself. */
void DisableEvent(std::unique_lock<std::mutex> &lk, SimState &st, Board &board)
{
    board.bEventEnabled = false;
    board.pfnCallback = nullptr;
    board.nParam = 0;
    board.nPending = 0;
    board.dqPulses.clear();
    board.qwDisables++;
    std::thread::id idSelf = std::this_thread::get_id();
    st.cvWaiters.wait(lk,
                      [&st, idSelf] {
                          return st.idInCallback == std::thread::id() || st.idInCallback == idSelf;
                      });
}

/* Whether an occurrence may still reach a wait on the board by tEnd: a
   callback is running (its occurrence follows it), or a pulse or period
   of the enabled event is due by then. */
static bool OccurrenceComing(const SimState &st, const Board &board, Clock::time_point tEnd)
{
    return st.idInCallback != std::thread::id() || NextDue(st, board) <= tEnd;
}

short WaitForEvent(std::unique_lock<std::mutex> &lk, SimState &st, Board &board, int nTimeoutMs,
                   bool bEndWhenNoneComing)
{
    Clock::time_point tEnd = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    st.cvWaiters.wait_until(lk, tEnd,
                            [&] {
                                return board.nPending > 0 ||
                                       (bEndWhenNoneComing && !OccurrenceComing(st, board, tEnd));
                            });
    if (board.nPending == 0)
        return EventTimeout(nTimeoutMs);
    board.nPending--;
    return ZV_OK;
}

short EventTimeout(int nTimeoutMs)
{
    return Fail(ZV_TIMEOUT, FormatText("No event 1 within %d ms", nTimeoutMs));
}

/* A callback that ends the process runs this at exit on the event thread
   itself, which then cannot be joined: it is the thread that is ending
   the process. */
void StopEventThread()
{
    SimState &st = State();
    std::unique_lock<std::mutex> lk(st.mtx);
    if (!st.thrEvents.joinable())
        return;
    std::thread thr = std::move(st.thrEvents);
    st.qwEventThread++;
    st.cvEventThread.notify_all();
    lk.unlock();
    if (thr.get_id() == std::this_thread::get_id())
        thr.detach();
    else
        thr.join();
}

} // namespace zsim
